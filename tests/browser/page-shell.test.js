// The page shell under the host's policy: start-up, navigation by fragment, the render cycle,
// commit and the status line, the editor framework, the action table, the toast and the period
// selector.
//
// Most cases run the real controller with a small set of probe screens, bundled here and served
// in place of app.js, so they do not depend on what the real screens draw; the first cases run
// the page exactly as built.

import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { build } from "esbuild";
import { repoRoot, useBrowser } from "./harness.js";

const browser = useBrowser();

/** The colour of a 1 × 1 PNG screenshot, as [red, green, blue]. */
function pixelOf(png) {
  let offset = 8;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString("latin1", offset + 4, offset + 8);
    if (type === "IDAT") data.push(png.subarray(offset + 8, offset + 8 + length));
    offset += 12 + length;
  }
  const row = inflateSync(Buffer.concat(data));
  return [...row.subarray(1, 4)];
}
const ROOT = "quintara-comercial-v1";
const NOW = new Date("2024-03-15T10:07:00-03:00");
const BLOCKED =
  "O aplicativo não conseguiu carregar os dados salvos. Exporte um backup e restaure um arquivo válido antes de continuar.";

// Probe screens: each shows its area and a render counter; actions commit, fail or open editors.
const probeEntry = `
import { startPage } from "./controller.js";
import { createStorageAdapter } from "../store/storage-adapter.js";
import { button, html } from "./builders.js";
import { contextMembers } from "./context.js";

let renders = 0;
const probe = (name) => ({
  render(ctx) {
    renders += 1;
    const missing = contextMembers.filter((member) => !(member in ctx)).join(" ");
    return html\`<h1 id="probe" data-renders="\${renders}" data-missing="\${missing}">\${name}</h1>\
<p id="business">\${ctx.state.settings.business}</p>\${[
        (name === "dashboard" || name === "sales") && ctx.periodHTML(),
        button("Renomear", "rename", true, "edit", "Padaria"),
        button("Quieto", "rename-quiet", false, "check", "Quieta"),
        button("Editar", "edit-name"), button("Falhar", "fail"), button("Nada", "unknown-action"),
        button("Outro", "open-new", false, "plus", "<b>x</b> A&B"),
      ]}\`;
  },
});
const renamed = (ctx, name) => ({ ...ctx.state, settings: { ...ctx.state.settings, business: name } });

startPage({
  document,
  window,
  storage: createStorageAdapter(globalThis),
  rules: globalThis.Quintara,
  profile: globalThis.QuintaraProfile,
  screens: {
    screens: { dashboard: probe("dashboard"), products: probe("products"), sales: probe("sales") },
    actions: {
      rename: (ctx, id) => ctx.commit(renamed(ctx, id), "Nome salvo."),
      "rename-quiet": (ctx, id) => ctx.commit(renamed(ctx, id)),
      fail() { throw new Error("A operação falhou."); },
      "open-new": (ctx, id) => ctx.useBusiness(ctx.businessStore.create(id)),
      "edit-name"(ctx) {
        ctx.show("Nome do negócio",
          html\`<form class="form-grid">\${ctx.field("Nome", "business", ctx.state.settings.business, "text", "required maxlength=\\"100\\"")}\
\${ctx.formFoot("Salvar nome")}</form>\${button("Falhar aqui", "fail")}\`);
        ctx.onSubmit((form) => {
          ctx.commit(renamed(ctx, form.elements.business.value), "Nome salvo.");
          ctx.closeDialog();
        });
      },
    },
  },
});
`;

let probeBundle = "";
before(async () => {
  const result = await build({
    stdin: { contents: probeEntry, resolveDir: path.join(repoRoot, "frontend", "app"), loader: "js" },
    bundle: true,
    format: "iife",
    target: "es2022",
    write: false,
    logLevel: "error",
  });
  probeBundle = result.outputFiles[0].text;
});

/** Opens the page with the probe screens, the clock fixed at NOW, and the given fragment. */
async function openProbe({ fragment = "", storage, width } = {}) {
  const opened = await browser.openPage({ path: null, storage, width });
  const { page } = opened;
  await page.clock.install({ time: NOW });
  await page.route("**/app.js", (route) =>
    route.fulfill({ status: 200, contentType: "text/javascript; charset=utf-8", body: probeBundle }),
  );
  await page.goto(browser.url(`index.html${fragment}`));
  await page.locator("#probe").waitFor();
  return opened;
}

const renders = (page) => page.locator("#probe").getAttribute("data-renders");
const navCurrent = (page) => page.locator("#navigation [aria-current='page']").innerText();
const statusLine = (page) =>
  page
    .locator("#storage-status")
    .evaluate((el) => ({ text: el.textContent, error: el.classList.contains("storage-error") }));
const toast = (page) =>
  page.locator("#toast").evaluate((el) => ({ text: el.textContent, hidden: el.hidden, className: el.className }));

// The icons the screens name, and every icon drawn at the moment: each must be painted through
// an outline of its own (an icon without its rule would draw a plain square).
const ICONS = ["users", "home", "tag", "file", "cart", "income", "outgoing", "wallet", "box", "settings"];
ICONS.push("plus", "download", "edit", "search", "check", "close", "info", "trash");
const unpaintedIcons = (page) =>
  page.evaluate((names) => {
    const probes = names.map((name) => Object.assign(document.createElement("span"), { className: `icon i-${name}` }));
    document.body.append(...probes);
    const unpainted = [...document.querySelectorAll("span.icon")]
      .filter((icon) => !getComputedStyle(icon).maskImage.startsWith('url("data:image/svg+xml,'))
      .map((icon) => icon.className);
    for (const probe of probes) probe.remove();
    return unpainted;
  }, ICONS);

describe("the page as built", () => {
  test("starts on the dashboard with eight areas, the idle status line and no policy violation", async () => {
    const { page, errors, violations } = await browser.openPage();
    await page.locator("#navigation a").first().waitFor();
    const links = await page
      .locator("#navigation a")
      .evaluateAll((all) => all.map((a) => [a.getAttribute("href"), a.textContent.trim()]));
    assert.deepEqual(links, [
      ["#dashboard", "Painel"],
      ["#products", "Produtos"],
      ["#sales", "Vendas"],
      ["#customers", "Clientes"],
      ["#cash", "Caixa diário"],
      ["#recipes", "Fichas"],
      ["#materials", "Materiais"],
      ["#settings", "Custos"],
    ]);
    assert.equal(await navCurrent(page), "Painel");
    assert.deepEqual(await statusLine(page), {
      text: "Salvamento neste aplicativo · exporte backups para guardar seus dados",
      error: false,
    });
    assert.equal(await page.locator("#main").getAttribute("tabindex"), "-1");
    assert.deepEqual(await unpaintedIcons(page), [], "every icon is painted through its outline");
    assert.equal(await page.locator("[style]").count(), 0, "no style attribute in the markup");
    assert.deepEqual(errors, []);
    assert.deepEqual(violations, []);
  });

  test("a damaged stored business starts with the error status line", async () => {
    const { page } = await browser.openPage({ storage: { [ROOT]: "{not json" } });
    await page.locator("#navigation a").first().waitFor();
    assert.deepEqual(await statusLine(page), { text: "Não foi possível carregar o armazenamento local", error: true });
    assert.equal(await page.evaluate(() => localStorage.getItem("quintara-comercial-v1")), "{not json");
  });
});

describe("navigation", () => {
  test("a fragment naming no area shows the dashboard and stays as typed", async () => {
    const { page } = await openProbe({ fragment: "#relatorios" });
    assert.equal(await page.locator("#probe").innerText(), "dashboard");
    assert.equal(await navCurrent(page), "Painel");
    assert.equal(await page.evaluate(() => location.hash), "#relatorios");
  });

  test("a fragment naming an area opens it at start, with every documented member in the screens' context", async () => {
    const { page } = await openProbe({ fragment: "#products" });
    assert.equal(await page.locator("#probe").getAttribute("data-missing"), "");
    assert.equal(await page.locator("#probe").innerText(), "products");
    assert.equal(await navCurrent(page), "Produtos");
  });

  test("choosing an area redraws it, focuses the main area and scrolls to the top", async () => {
    const { page } = await openProbe({ width: 1366 });
    await page.evaluate(() => window.scrollTo(0, 200));
    await page.locator("#navigation a[href='#products']").click();
    await page.waitForFunction(() => document.querySelector("#probe")?.textContent === "products");
    assert.equal(await navCurrent(page), "Produtos");
    assert.equal(await page.evaluate(() => document.activeElement.id), "main");
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.goBack();
    await page.waitForFunction(() => document.querySelector("#probe")?.textContent === "dashboard");
  });

  test("an area without a screen shows an empty main area", async () => {
    const { page } = await openProbe();
    await page.locator("#navigation a[href='#customers']").click();
    await page.waitForFunction(() => location.hash === "#customers");
    assert.equal(await navCurrent(page), "Clientes");
    assert.equal(await page.locator("#main").innerHTML(), "");
  });

  test("the link of the area already shown neither redraws nor moves the focus", async () => {
    const { page } = await openProbe();
    const link = page.locator("#navigation a[href='#dashboard']");
    await link.focus();
    const before = await renders(page);
    await link.click();
    await page.keyboard.press("Enter");
    assert.equal(await renders(page), before);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("href")), "#dashboard");
    assert.equal(await page.evaluate(() => location.hash), "");
  });
});

describe("commit and the status line", () => {
  test("a commit with a message saves, redraws, shows the time and the toast", async () => {
    const { page } = await openProbe();
    const before = Number(await renders(page));
    await page.getByRole("button", { name: "Renomear" }).click();
    assert.equal(await page.locator("#business").innerText(), "Padaria");
    assert.equal(Number(await renders(page)), before + 1);
    assert.deepEqual(await statusLine(page), { text: "Salvo neste aplicativo às 10:07", error: false });
    assert.deepEqual(await toast(page), { text: "Nome salvo.", hidden: false, className: "" });
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("quintara-comercial-v1")));
    assert.equal(stored.settings.business, "Padaria");
  });

  test("a commit without a message redraws and updates the status line but shows no toast", async () => {
    const { page } = await openProbe();
    await page.clock.setFixedTime(new Date("2024-03-15T09:05:00-03:00"));
    await page.getByRole("button", { name: "Quieto" }).click();
    assert.equal(await page.locator("#business").innerText(), "Quieta");
    assert.deepEqual(await statusLine(page), { text: "Salvo neste aplicativo às 09:05", error: false });
    assert.equal((await toast(page)).hidden, true);
  });

  test("after a failed load every commit is refused and the status line keeps its error", async () => {
    const { page } = await openProbe({ storage: { [ROOT]: "{not json" } });
    await page.getByRole("button", { name: "Editar" }).click();
    await page.locator("#f-business").fill("Nova");
    await page.getByRole("button", { name: "Salvar nome" }).click();
    await page.locator("#form-error").filter({ hasText: BLOCKED }).waitFor();
    assert.equal(await page.locator("#editor").evaluate((d) => d.open), true);
    assert.equal(await page.locator("#f-business").inputValue(), "Nova");
    assert.deepEqual(await statusLine(page), { text: "Não foi possível carregar o armazenamento local", error: true });
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Renomear" }).click();
    assert.deepEqual(await toast(page), { text: BLOCKED, hidden: false, className: "error" });
    assert.equal(await page.evaluate(() => localStorage.getItem("quintara-comercial-v1")), "{not json");
  });

  test("a failed commit leaves the state and the status line's time as they were", async () => {
    const { page } = await openProbe();
    await page.getByRole("button", { name: "Renomear" }).click();
    // Another window changes the same business: the store refuses to overwrite it.
    await page.evaluate(() => {
      const key = "quintara-comercial-v1";
      const other = JSON.parse(localStorage.getItem(key));
      other.settings.business = "Outra janela";
      localStorage.setItem(key, JSON.stringify(other));
    });
    await page.clock.setFixedTime(new Date("2024-03-15T11:30:00-03:00"));
    await page.getByRole("button", { name: "Quieto" }).click();
    const shown = await toast(page);
    assert.equal(shown.className, "error");
    assert.match(shown.text, /alterado em outra janela/);
    assert.equal(await page.locator("#business").innerText(), "Padaria");
    assert.deepEqual(await statusLine(page), { text: "Salvo neste aplicativo às 10:07", error: false });
  });
});

describe("editor dialog, action table and toast", () => {
  test("show fills the dialog with the default kicker; onSubmit commits and the editor closes itself", async () => {
    const { page } = await openProbe();
    await page.getByRole("button", { name: "Editar" }).click();
    assert.equal(await page.locator("#dialog-kicker").innerText(), "CADASTRO");
    assert.equal(await page.locator("#dialog-title").innerText(), "Nome do negócio");
    assert.equal(await page.locator("#form-error").evaluate((el) => el.getBoundingClientRect().height), 0);
    await page.locator("#f-business").fill("A&B <b>x</b>");
    await page.getByRole("button", { name: "Salvar nome" }).click();
    await page.waitForFunction(() => !document.querySelector("#editor").open);
    assert.equal(await page.locator("#business").innerText(), "A&B <b>x</b>");
    assert.equal(await page.locator("#main b").count(), 0);
  });

  test("the web view's own checks stop an empty required field before the callback", async () => {
    const { page } = await openProbe();
    await page.getByRole("button", { name: "Editar" }).click();
    await page.locator("#f-business").fill("");
    await page.getByRole("button", { name: "Salvar nome" }).click();
    assert.equal(await page.locator("#editor").evaluate((d) => d.open), true);
    assert.equal(await page.locator("#form-error").innerText(), "");
  });

  test("Cancelar, the close button and Escape close the dialog and keep its content", async () => {
    const { page } = await openProbe();
    const isOpen = () => page.locator("#editor").evaluate((d) => d.open);
    for (const close of [
      () => page.getByRole("button", { name: "Cancelar" }).click(),
      () => page.getByRole("button", { name: "Fechar janela" }).click(),
      () => page.keyboard.press("Escape"),
    ]) {
      await page.getByRole("button", { name: "Editar" }).click();
      assert.equal(await isOpen(), true);
      await close();
      assert.equal(await isOpen(), false);
      assert.equal(await page.locator("#f-business").count(), 1);
    }
  });

  test("a click on the icon inside a button runs the button's action", async () => {
    const { page } = await openProbe();
    await page.locator("[data-action='rename'] .icon").dispatchEvent("click", { bubbles: true });
    assert.equal(await page.locator("#business").innerText(), "Padaria");
  });

  test("an action that fails shows its message as an error toast; an unknown action does nothing", async () => {
    const { page } = await openProbe();
    const before = await renders(page);
    await page.getByRole("button", { name: "Nada" }).click();
    assert.equal((await toast(page)).hidden, true);
    assert.equal(await renders(page), before);
    await page.getByRole("button", { name: "Falhar" }).click();
    assert.deepEqual(await toast(page), { text: "A operação falhou.", hidden: false, className: "error" });
  });

  test("a toast raised from inside the editor dialog shows above it", async () => {
    const { page } = await openProbe();
    await page.getByRole("button", { name: "Editar" }).click();
    await page.getByRole("button", { name: "Falhar aqui" }).click();
    // The backdrop takes the hit tests of the page behind the dialog, so look at the pixels:
    // the toast's own ground shows in its padding, not the dialog's dimmed backdrop.
    const box = await page.locator("#toast").boundingBox();
    const spot = { x: Math.round(box.x + 12), y: Math.round(box.y + 4) };
    const png = await page.screenshot({ clip: { ...spot, width: 1, height: 1 } });
    assert.deepEqual(pixelOf(png), [0x8d, 0x46, 0x39], "the error toast's ground");
    assert.equal(await page.locator("#editor").evaluate((d) => d.open), true);
  });

  test("a toast shown before the editor opens is taken down as it opens, not left over its buttons", async () => {
    const { page } = await openProbe();
    await page.getByRole("button", { name: "Falhar" }).click();
    assert.equal((await toast(page)).hidden, false);
    await page.getByRole("button", { name: "Editar" }).click();
    assert.equal((await toast(page)).hidden, true);
    assert.equal(await page.locator("#toast").evaluate((el) => el.matches(":popover-open")), false);
  });

  test("a second toast within five seconds replaces the first and stays five full seconds", async () => {
    const { page } = await openProbe();
    // Frozen time: only runFor moves the toast's timer.
    await page.clock.pauseAt(new Date(NOW.getTime() + 3_600_000));
    await page.getByRole("button", { name: "Falhar" }).click();
    await page.clock.runFor(3000);
    await page.getByRole("button", { name: "Renomear" }).click();
    assert.deepEqual(await toast(page), { text: "Nome salvo.", hidden: false, className: "" });
    await page.clock.runFor(4900);
    assert.equal((await toast(page)).hidden, false, "still shown 4.9 s after the second toast");
    await page.clock.runFor(200);
    assert.equal((await toast(page)).hidden, true);
  });

  test("opening another business shows its name literally, resets the area and the status", async () => {
    const { page } = await openProbe({ fragment: "#products" });
    await page.getByRole("button", { name: "Quieto" }).click();
    await page.getByRole("button", { name: "Outro" }).click();
    await page.waitForFunction(() => location.hash === "#dashboard");
    assert.equal(await page.locator("#probe").innerText(), "dashboard");
    assert.equal(await page.locator("#business").innerText(), "<b>x</b> A&B");
    assert.equal(await page.locator("#main b, #toast b").count(), 0);
    assert.deepEqual(await toast(page), { text: "Negócio aberto: <b>x</b> A&B.", hidden: false, className: "" });
    assert.deepEqual(await statusLine(page), {
      text: "Salvamento neste aplicativo · exporte backups para guardar seus dados",
      error: false,
    });
  });
});

describe("the period selector", () => {
  const title = (page) => page.locator(".period-title").innerText();
  const choose = (page, mode) => page.locator("#period-mode").selectOption(mode);
  // Types into a date input the way a change reaches the page: a new value, then "change".
  const setDate = (page, side, value) =>
    page.locator(`#period-${side}`).evaluate((input, v) => {
      input.value = v;
      input.dispatchEvent(new Event("change", { bubbles: true }));
    }, value);

  test("starts with the last seven days and follows each preset", async () => {
    const { page } = await openProbe();
    assert.equal(await title(page), "09/03/2024 a 15/03/2024");
    const cases = [
      ["today", "15/03/2024 a 15/03/2024"],
      ["month", "01/03/2024 a 15/03/2024"],
      ["all", "Todas as movimentações"],
      ["week", "09/03/2024 a 15/03/2024"],
    ];
    for (const [mode, expected] of cases) {
      await choose(page, mode);
      assert.equal(await title(page), expected, mode);
      assert.equal(await page.locator("#period-start").count(), 0);
    }
  });

  test("Personalizado from Todo o período gives the last seven days; from Este mês it keeps the month", async () => {
    const { page } = await openProbe();
    await choose(page, "all");
    await choose(page, "custom");
    assert.equal(await page.locator("#period-start").inputValue(), "2024-03-09");
    assert.equal(await page.locator("#period-end").inputValue(), "2024-03-15");
    await choose(page, "month");
    await choose(page, "custom");
    assert.equal(await title(page), "01/03/2024 a 15/03/2024");
  });

  test("a custom range accepts a start equal to its end", async () => {
    const { page } = await openProbe();
    await choose(page, "custom");
    await setDate(page, "start", "2024-03-15");
    assert.equal(await title(page), "15/03/2024 a 15/03/2024");
    assert.equal((await toast(page)).hidden, true);
  });

  test("an emptied date keeps the period and says so", async () => {
    const { page } = await openProbe();
    await choose(page, "custom");
    const before = await renders(page);
    await setDate(page, "end", "");
    assert.deepEqual(await toast(page), { text: "Informe uma data válida.", hidden: false, className: "error" });
    assert.equal(await renders(page), before);
    assert.equal(await page.locator("#period-end").inputValue(), "");
    assert.equal(await title(page), "09/03/2024 a 15/03/2024");
  });

  test("a start after the end is refused and the input gets its previous value back", async () => {
    const { page } = await openProbe();
    await choose(page, "custom");
    await setDate(page, "start", "2024-03-20");
    assert.deepEqual(await toast(page), {
      text: "A data inicial deve ser anterior à data final.",
      hidden: false,
      className: "error",
    });
    assert.equal(await page.locator("#period-start").inputValue(), "2024-03-09");
    await setDate(page, "end", "2024-03-01");
    assert.equal(await page.locator("#period-end").inputValue(), "2024-03-15");
    assert.equal(await title(page), "09/03/2024 a 15/03/2024");
  });

  test("navigation keeps the period", async () => {
    const { page } = await openProbe();
    await choose(page, "month");
    await page.locator("#navigation a[href='#sales']").click();
    await page.waitForFunction(() => document.querySelector("#probe")?.textContent === "sales");
    assert.equal(await title(page), "01/03/2024 a 15/03/2024");
  });
});

describe("layout by window width", () => {
  test("the dashboard's KPI row and panels follow the width breakpoints", async () => {
    const { page } = await browser.openPage({ width: 1366 });
    await page.locator(".kpis").waitFor();
    const columns = (selector) =>
      page.locator(selector).evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);
    const cases = [
      [1366, 5, 2],
      [1200, 3, 2],
      [1100, 3, 1],
      [761, 3, 1],
      [760, 2, 1],
    ];
    for (const [width, kpis, panels] of cases) {
      await page.setViewportSize({ width, height: 900 });
      assert.equal(await columns(".kpis"), kpis, `KPI columns at ${width}`);
      assert.equal(await columns(".dashboard-grid"), panels, `panel columns at ${width}`);
      assert.equal(
        await page.evaluate(() => document.documentElement.scrollWidth),
        width,
        `no sideways scroll at ${width}`,
      );
    }
  });
});
