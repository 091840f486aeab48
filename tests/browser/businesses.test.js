// The businesses side of the page: identity button, list, adding, switching and the name and
// logo editor with real PNG, JPEG and WebP files.

import { after, before, test } from "node:test";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import assert from "node:assert/strict";
import path from "node:path";
import { build } from "esbuild";
import { repoRoot, useBrowser } from "./harness.js";
import { ROOT, makeState, openWith, toastText } from "../fixtures/screens-page.js";

const browser = useBrowser();
const fixtures = path.join(repoRoot, "tests", "fixtures");
let logoModule = "";
let scratch = "";

before(async () => {
  const bundled = await build({
    entryPoints: [path.join(repoRoot, "frontend/app/screens/logo.js")],
    bundle: true,
    format: "iife",
    globalName: "LogoModule",
    write: false,
    logLevel: "error",
  });
  logoModule = `(() => { ${bundled.outputFiles[0].text}; globalThis.LogoModule = LogoModule; })()`;
  // Files of the size limit are written once to disk: handing the browser a path is quick.
  scratch = await mkdtemp(path.join(os.tmpdir(), "quintara-logos-"));
  await writeFile(path.join(scratch, "limite.jpg"), Buffer.alloc(5 * 1024 * 1024));
  await writeFile(path.join(scratch, "grande.jpg"), Buffer.alloc(5 * 1024 * 1024 + 1));
});

after(() => rm(scratch, { recursive: true, force: true }));

const storedState = (page, key = ROOT) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);

async function openList(page) {
  await page.click(".business-customize");
  await page.waitForSelector("#editor[open] .business-list");
}

async function openCustomiser(page) {
  await openList(page);
  await page.click("[data-action='business-edit']");
  await page.waitForSelector("#business-form");
}

async function chooseLogo(page, file) {
  await page.setInputFiles("#business-logo-file", file);
  await page.waitForFunction(() => {
    const status = document.getElementById("business-logo-status").textContent;
    return status !== "" && status !== "Preparando logo…";
  });
  return page.textContent("#business-logo-status");
}

test("business names are shown literally in the header, the list, the editors and the toast", async () => {
  const logo = `data:image/jpeg;base64,${(await readFile(path.join(fixtures, "logo-100x40.jpg"))).toString("base64")}`;
  const first = makeState({ settings: { business: "<b>x</b>", businessLogo: logo } });
  const second = makeState({ settings: { business: "A&B" } });
  const { page, violations } = await openWith(browser, [first, second]);
  const pill = page.locator(".business-customize");
  assert.equal(await pill.locator(".commerce-name").textContent(), "<b>x</b>");
  assert.equal(await pill.getAttribute("aria-label"), "Meus negócios: <b>x</b>");
  assert.equal(await page.title(), "Quintara · <b>x</b>");
  assert.equal(await pill.locator("img.commerce-logo").getAttribute("alt"), "Logo de <b>x</b>");
  assert.equal(await page.locator("header b, #editor b").count(), 0);

  await openList(page);
  assert.deepEqual(await page.$$eval(".business-entry strong", (names) => names.map((n) => n.textContent)), ["<b>x</b>", "A&B"]);
  await page.click("[data-action='business-new']");
  assert.match(await page.textContent("#business-new-form .form-tip"), /Os dados de <b>x<\/b> serão mantidos\./);
  await page.click("[data-action='close']");
  await openCustomiser(page);
  assert.equal(await page.inputValue("#f-business"), "<b>x</b>");
  await page.click("[data-action='close']");

  await openList(page);
  await page.click("[data-action='business-use']");
  assert.equal(await toastText(page), "Negócio aberto: A&B.");
  assert.equal(await pill.locator(".commerce-name").textContent(), "A&B");
  assert.equal(await page.title(), "Quintara · A&B");
  await page.goto(page.url().replace(/#.*$/, "") + "#settings");
  await page.click("[data-action='settings-edit']");
  assert.equal(await page.inputValue("#f-business"), "A&B");
  assert.deepEqual(violations, []);
});

test("the list marks the current business; opening another shows its dashboard for the last seven days", async () => {
  const { page } = await openWith(browser, [makeState({ settings: { business: "Padaria" } }), makeState({ settings: { business: "Doceria" } })]);
  await page.selectOption("#period-mode", "all");
  await page.click(".nav-item[href='#settings']");
  await page.waitForSelector(".split-layout");
  await openList(page);
  const entries = await page.$$eval(".business-entry", (found) =>
    found.map((entry) => [entry.className, entry.querySelector("small").textContent, entry.querySelector(".badge, button").textContent]),
  );
  assert.deepEqual(entries, [
    ["business-entry current", "Em uso nesta janela", "Atual"],
    ["business-entry", "Cadastro separado", "Abrir"],
  ]);
  await page.click("[data-action='business-use']");
  assert.equal(await toastText(page), "Negócio aberto: Doceria.");
  assert.equal(await page.$eval("#editor", (dialog) => dialog.open), false);
  await page.waitForFunction(() => location.hash === "#dashboard");
  assert.equal(await page.inputValue("#period-mode"), "week");
  assert.equal(await page.evaluate(() => scrollY), 0);
  assert.match(await page.textContent(".welcome-notice"), /Este negócio tem cadastros próprios\./);
  await openList(page);
  assert.deepEqual(await page.$$eval(".business-entry.current strong", (n) => n.map((e) => e.textContent)), ["Doceria"]);
});

test("adding a business opens it empty and without logo; a name taken up to case and accents is refused", async () => {
  const { page } = await openWith(browser, [makeState({ settings: { business: "Padaria" } })]);
  await openList(page);
  await page.click("[data-action='business-new']");
  await page.fill("#f-business", "padária");
  await page.click("#editor button[type='submit']");
  assert.equal(await page.textContent("#editor .form-error"), "Já existe um negócio com esse nome. Use um nome diferente.");
  await page.fill("#f-business", "  Doceria  ");
  await page.click("#editor button[type='submit']");
  assert.equal(await toastText(page), "Negócio aberto: Doceria.");
  assert.equal(await page.locator(".business-customize img").count(), 0);
  const registry = await storedState(page, `${ROOT}:businesses-v1`);
  assert.equal(registry.activeId, registry.entries[1].id);
  const created = await storedState(page, registry.entries[1].key);
  assert.deepEqual([created.settings.business, created.settings.businessLogo], ["Doceria", ""]);
  await openList(page);
  assert.deepEqual(await page.$$eval(".business-entry strong", (names) => names.map((n) => n.textContent)), ["Padaria", "Doceria"]);
});

test("with 20 businesses a 21st is refused and nothing is created", async () => {
  const states = Array.from({ length: 20 }, (_, i) => makeState({ settings: { business: `Negócio ${i + 1}` } }));
  const { page } = await openWith(browser, states);
  await openList(page);
  await page.click("[data-action='business-new']");
  await page.fill("#f-business", "Mais um");
  await page.click("#editor button[type='submit']");
  assert.equal(await page.textContent("#editor .form-error"), "Você pode cadastrar até 20 negócios neste aplicativo.");
  assert.equal((await storedState(page, `${ROOT}:businesses-v1`)).entries.length, 20);
});

test("while the stored business cannot be read, adding another is refused", async () => {
  const { page } = await browser.openPage({ storage: { [ROOT]: "{not json" } });
  await page.waitForSelector("#main .page-heading");
  await openList(page);
  await page.click("[data-action='business-new']");
  await page.fill("#f-business", "Outro");
  await page.click("#editor button[type='submit']");
  assert.equal(await page.textContent("#editor .form-error"), "Recupere os dados do negócio atual antes de criar outro.");
});

test("real PNG, JPEG and WebP files become PNG logos with the longer side at most 256 pixels", async () => {
  const { page } = await openWith(browser, [makeState()]);
  const cases = [
    ["logo-1000x500.png", [256, 128]],
    ["logo-100x40.jpg", [100, 40]],
    ["logo-300x600.webp", [128, 256]],
  ];
  for (const [file, size] of cases) {
    await openCustomiser(page);
    assert.equal(await chooseLogo(page, path.join(fixtures, file)), "Logo pronta. Clique em Salvar personalização para aplicar.", file);
    await page.click("#editor button[type='submit']");
    assert.equal(await toastText(page), "Personalização salva neste aplicativo.");
    const logo = (await storedState(page)).settings.businessLogo;
    assert.match(logo, /^data:image\/png;base64,/, file);
    const drawn = await page.$eval(".business-customize img.commerce-logo", async (image) => {
      await image.decode();
      return [image.naturalWidth, image.naturalHeight, image.alt];
    });
    assert.deepEqual(drawn, [...size, "Logo de Padaria"], file);
  }
});

test("a file over 5 MB or a GIF is refused and the previous logo is kept", async () => {
  const { page } = await openWith(browser, [makeState()]);
  await openCustomiser(page);
  const cases = [
    path.join(scratch, "grande.jpg"),
    path.join(fixtures, "logo.gif"),
  ];
  for (const file of cases) {
    assert.equal(await chooseLogo(page, file), "A logo anterior foi mantida.");
    assert.equal(await page.textContent("#editor .form-error"), "Escolha uma imagem PNG, JPG ou WebP de até 5 MB.");
    assert.equal(await page.isEnabled("#editor button[type='submit']"), true);
  }
  assert.equal(await page.textContent("#business-logo-preview"), "Sem logo");
});

test("a file of exactly 5 MB passes the size check; an undecodable one is refused", async () => {
  const { page } = await openWith(browser, [makeState()]);
  await openCustomiser(page);
  assert.equal(await chooseLogo(page, path.join(scratch, "limite.jpg")), "A logo anterior foi mantida.");
  assert.equal(await page.textContent("#editor .form-error"), "Não foi possível abrir esta imagem. Escolha outro arquivo.");
});

test("without a logo the preview says so and Remover logo is disabled; removing stores empty text", async () => {
  const withLogo = makeState();
  const { page } = await openWith(browser, [withLogo]);
  await openCustomiser(page);
  assert.equal(await page.textContent("#business-logo-preview"), "Sem logo");
  assert.equal(await page.isDisabled("#business-logo-remove"), true);
  await chooseLogo(page, path.join(fixtures, "logo-100x40.jpg"));
  await page.click("#editor button[type='submit']");
  await openCustomiser(page);
  assert.equal(await page.getAttribute("#business-logo-preview img", "alt"), "Prévia da logo do comércio");
  await page.click("#business-logo-remove");
  assert.equal(await page.textContent("#business-logo-status"), "A logo será removida ao salvar.");
  assert.equal(await page.textContent("#business-logo-preview"), "Sem logo");
  await page.click("#editor button[type='submit']");
  assert.equal((await storedState(page)).settings.businessLogo, "");
  assert.equal(await page.locator(".business-customize img").count(), 0);
});

test("a blank name is refused in the form and the dialog stays open", async () => {
  const { page } = await openWith(browser, [makeState()]);
  await openCustomiser(page);
  await page.fill("#f-business", "   ");
  await page.click("#editor button[type='submit']");
  assert.equal(await page.textContent("#editor .form-error"), "Informe um nome de até 100 caracteres para o negócio.");
  assert.equal(await page.$eval("#editor", (dialog) => dialog.open), true);
});

// The sequence guard, with a decoder the test releases by hand.
async function guardedEditor(page) {
  await page.evaluate(logoModule);
  await page.evaluate(() => {
    document.body.insertAdjacentHTML(
      "beforeend",
      `<form id="business-form"><div id="business-logo-preview"></div><button type="button" id="business-logo-choose"></button>` +
        `<input type="file" id="business-logo-file"><button type="button" id="business-logo-remove"></button>` +
        `<p id="business-logo-status"></p><p class="form-error"></p><button type="submit">Salvar</button></form>`,
    );
    const pending = [];
    const images = {
      decode: (file) => new Promise((resolve) => pending.push({ file, resolve })),
      dimensions: () => ({ width: 10, height: 10 }),
      encodePNG: (image) => `data:image/png;base64,${image}`,
    };
    globalThis.release = (index, name) => pending[index].resolve(name);
    globalThis.editor = LogoModule.createLogoEditor({
      form: document.getElementById("business-form"),
      rules: { validBusinessLogo: () => true },
      chosen: "data:image/png;base64,OLD",
      defaultLogo: "",
      images,
    });
    globalThis.file = (type) => ({ type, size: 10 });
  });
  return {
    snapshot: () =>
      page.evaluate(() => ({
        chosen: editor.chosen,
        status: document.getElementById("business-logo-status").textContent,
        submitDisabled: document.querySelector("[type=submit]").disabled,
      })),
  };
}

test("Remover logo before a preparation ends drops its late result", async () => {
  const { page } = await browser.openPage({ path: "domain-and-store.js" });
  const { snapshot } = await guardedEditor(page);
  await page.evaluate(() => {
    globalThis.done = editor.choose(file("image/png"));
  });
  assert.deepEqual(await snapshot(), { chosen: "data:image/png;base64,OLD", status: "Preparando logo…", submitDisabled: true });
  const refused = await page.evaluate(() => {
    try {
      editor.assertReady();
      return "";
    } catch (failure) {
      return failure.message;
    }
  });
  assert.equal(refused, "Aguarde a imagem terminar de carregar.");
  await page.evaluate(() => document.getElementById("business-logo-remove").click());
  await page.evaluate(async () => {
    release(0, "AAAA");
    await done;
  });
  assert.deepEqual(await snapshot(), { chosen: "", status: "A logo será removida ao salvar.", submitDisabled: false });
});

test("of two images chosen one after the other only the second is kept, even when the first ends later", async () => {
  const { page } = await browser.openPage({ path: "domain-and-store.js" });
  const { snapshot } = await guardedEditor(page);
  await page.evaluate(async () => {
    const first = editor.choose(file("image/png"));
    const second = editor.choose(file("image/webp"));
    release(1, "BBBB");
    await second;
    release(0, "AAAA");
    await first;
  });
  assert.deepEqual(await snapshot(), {
    chosen: "data:image/png;base64,BBBB",
    status: "Logo pronta. Clique em Salvar personalização para aplicar.",
    submitDisabled: false,
  });
});
