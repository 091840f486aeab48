// The hostile-text corpus through every text field of the page and through every name a backup
// can carry: each text is shown literally or refused with a sentence, nothing runs, nothing is
// styled, and a refusal leaves the storage exactly as it was.
//
// A new form joins by one entry in `fields`; a new screen that draws stored names is visited by
// the restore test through its navigation link, and joins `shownOn` to prove it draws them
// literally.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { makeOrder, makeState, openWith } from "../fixtures/screens-page.js";
import { HOSTILE_MARK, hostileTexts, injectedMarkupSelector } from "../fixtures/hostile-texts.js";
import { coreRules } from "../../frontend/domain/core-rules.js";
import { validateBusinessBackup } from "../../frontend/store/backup.js";

const browser = useBrowser();

// The corpus reaches the page as JSON, so lone surrogates and NULs arrive exactly as written.
const corpusScript = `globalThis.__hostileTexts = ${JSON.stringify(hostileTexts.map((entry) => entry.text))};`;
const texts = hostileTexts.map((entry) => entry.text);
const tooLong = texts.findIndex((text) => text.length > 100);

// Clicks through the page's own handlers: what is tested is where the texts go, and a toast
// left over the button from the previous text must not make every step wait.
async function press(page, selector) {
  await page.waitForSelector(selector);
  await page.$eval(selector, (element) => element.click());
}

/** In the page: whether anything ran or was styled. */
const inspect = (page) =>
  page.evaluate(([mark, selector]) => [globalThis[mark] !== undefined, document.querySelectorAll(selector).length], [HOSTILE_MARK, injectedMarkupSelector]);

/** In the page: the corpus texts among `indexes` that the page does not show literally (trimmed, as stored). */
const notShown = (page, indexes) =>
  page.evaluate(
    (wanted) => wanted.filter((i) => !document.body.textContent.includes(globalThis.__hostileTexts[i].trim().replaceAll("\0", "\uFFFD"))),
    indexes,
  );

const storageSnapshot = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)])));

/**
 * Every text field of every form: `open` are the steps that show the form with its other
 * fields filled with plain valid values, `field` is the input the text goes into. Steps run in
 * the page: ["click", selector], ["clickAll", selector], ["value", selector, text]. `perPage`
 * restarts the page after that many texts (a form whose acceptances add up against a limit).
 */
const fields = [
  {
    name: "name of a new business",
    open: [["click", ".business-customize"], ["click", "[data-action='business-new']"]],
    field: "#business-new-form [name='business']",
    perPage: 10,
  },
  {
    name: "business name, in Personalizar",
    open: [["click", ".business-customize"], ["click", "[data-action='business-edit']"]],
    field: "#business-form [name='business']",
  },
  {
    name: "business name, in Custos",
    open: [["click", ".nav-item[href='#settings']"], ["click", "[data-action='settings-edit']"]],
    field: "#settings-form [name='business']",
  },
  {
    name: "expense name, in Custos",
    open: [
      ["click", ".nav-item[href='#settings']"],
      ["click", "[data-action='settings-edit']"],
      ["value", "#f-revenue", "10000"],
      ["clickAll", ".expense-remove"],
      ["click", "#expense-add"],
      ["value", ".expense-row:last-child [name='expense-value']", "10"],
    ],
    field: ".expense-row:last-child [name='expense-name']",
  },
];

/**
 * In the page, in one call (the machine may be busy): opens the form, puts corpus text `index`
 * into the field as typing would, submits, and reports the refusal (null when accepted), whether
 * the storage changed, whether the text is stored whole and shown literally, and whether
 * anything ran or was styled.
 */
async function tryText({ open, field, index, mark, injected }) {
  const sleep = () => new Promise((resolve) => setTimeout(resolve, 20));
  async function until(condition) {
    for (let tries = 0; tries < 500; tries += 1) {
      const value = condition();
      if (value) return value;
      await sleep();
    }
    throw new Error(`timed out in the page: ${condition}`);
  }
  const snapshot = () => JSON.stringify(Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)]));
  const editor = document.getElementById("editor");
  if (editor.open) editor.querySelector("[data-action='close']").click();
  for (const [kind, selector, value] of open) {
    if (kind === "clickAll") {
      document.querySelectorAll(selector).forEach((each) => each.click());
      continue;
    }
    const element = await until(() => document.querySelector(selector));
    if (kind === "click") element.click();
    else element.value = value;
  }
  const text = globalThis.__hostileTexts[index];
  const input = await until(() => editor.open && editor.querySelector(field));
  const before = snapshot();
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  editor.querySelector("button[type='submit']").click();
  const refusal = await until(() => (!editor.open ? { text: null } : editor.querySelector(".form-error")?.textContent && { text: editor.querySelector(".form-error").textContent }));
  // A form's data holds scalar values only: the page reads a lone surrogate as U+FFFD.
  const forms = [text, text.trim()].flatMap((form) => [form, form.toWellFormed()]);
  const leaves = [];
  const collect = (value) => {
    if (typeof value === "string") leaves.push(value);
    else if (value && typeof value === "object") Object.values(value).forEach(collect);
  };
  for (const key of Object.keys(localStorage)) {
    try {
      collect(JSON.parse(localStorage.getItem(key)));
    } catch {
      leaves.push(localStorage.getItem(key));
    }
  }
  // Markup cannot hold a NUL; the page shows it as U+FFFD.
  const shown = [...forms, ...forms.map((form) => form.replaceAll("\0", "\uFFFD"))];
  return {
    refusal: refusal.text,
    changed: snapshot() !== before,
    stored: forms.some((form) => leaves.includes(form)),
    shown: shown.some((form) => document.body.textContent.includes(form)),
    ran: globalThis[mark] !== undefined,
    injected: document.querySelectorAll(injected).length,
  };
}

for (const entry of fields) {
  test(`every hostile text in the ${entry.name} is shown literally or refused with its sentence`, async () => {
    let opened = null;
    for (const [index, { label }] of hostileTexts.entries()) {
      if (!opened || (entry.perPage && index % entry.perPage === 0)) {
        opened = await openWith(browser, [makeState()], { initScript: corpusScript });
      }
      const context = `${entry.name}: ${label}`;
      const found = await opened.page.evaluate(tryText, { open: entry.open, field: entry.field, index, mark: HOSTILE_MARK, injected: injectedMarkupSelector });
      assert.deepEqual([found.ran, found.injected], [false, 0], `${context}: ran or styled`);
      if (found.refusal === null) {
        assert.notEqual(index, tooLong, `${context}: accepted over 100 characters`);
        assert.deepEqual([found.changed, found.stored, found.shown], [true, true, true], `${context}: changed, stored whole, shown literally`);
      } else {
        assert.match(found.refusal, /^[A-ZÁÉÍÓÚÂÊÔÃÕÇ].*\.$/, `${context}: refused without a sentence: ${found.refusal}`);
        assert.equal(found.changed, false, `${context}: refused but stored`);
      }
      assert.deepEqual(opened.errors, [], context);
      assert.deepEqual(opened.violations, [], context);
    }
  });
}

/** Every name a state can carry, set to hostile text `index`. */
function hostileState(index, name) {
  const text = texts[index].trim();
  return makeState({
    settings: { business: name, revenue: 10000, expenses: texts.filter((t) => t.length <= 100).map((t) => ({ name: t.trim(), value: 1 })) },
    materials: [{ id: "material-1", name: text, quantity: 1, unit: "kg", total: 10 }],
    products: [
      { id: "product-1", name: text, type: "direct", price: 10, cost: 5, stock: 5, shelf: 0, recipe: [], additionalCosts: [] },
    ],
    sales: [
      makeOrder({
        items: [{ productId: "product-1", name: text, quantity: 1, origin: "stock", unitPrice: 10, unitCost: 5 }],
        customerName: text,
        extras: { description: text, amount: 1, items: [{ description: text, amount: 1 }] },
        total: 11,
      }),
    ],
    cash: [{ id: "cash-1", date: "2024-03-01", income: 10, outflow: 0, note: text, paymentMethod: "" }],
  });
}

function backupFile(businesses) {
  const backup = { kind: "quintara-multi-backup", version: 1, exportedAt: "2024-03-01T12:00:00.000Z", activeId: "primary", businesses };
  return { name: "backup.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(backup), "utf8") };
}

// The shell's invocation function, answering the restore question with yes.
const confirmingShell = `globalThis.quintaraShell = { invoke: (command) => command === "confirm_restore" ? Promise.resolve(true) : Promise.reject("Comando desconhecido.") };`;

async function restore(page, file) {
  await page.setInputFiles("#import-file", file);
  const accept = page.locator("#desktop-restore-accept");
  await Promise.race([accept.waitFor(), page.waitForSelector("#toast:not([hidden])")]);
  if (await accept.isVisible()) await press(page, "#desktop-restore-accept");
  await page.waitForSelector("#toast:not([hidden])");
  return page.textContent("#toast");
}

test("a backup whose every name is hostile restores and shows each name literally on every screen", async () => {
  const accepted = texts.map((_, index) => index).filter((index) => index !== tooLong);
  const businesses = accepted.slice(0, 20).map((index, n) => ({
    id: n === 0 ? "primary" : `business-${n + 1}`,
    state: hostileState(index, texts[index].trim()),
  }));
  validateBusinessBackup({ kind: "quintara-multi-backup", version: 1, activeId: "primary", businesses });
  assert.ok(coreRules.validateState(businesses[0].state));

  const opened = await openWith(browser, [makeState()], { initScript: corpusScript + confirmingShell });
  const { page } = opened;
  assert.match(await restore(page, backupFile(businesses)), /^Backup completo restaurado: 20 negócio\(s\)\.$/);
  assert.deepEqual(await inspect(page), [false, 0], "after the restore");

  // Every screen the sidebar leads to draws the restored business without running or styling it.
  const screens = await page.$$eval(".nav-item", (links) => links.map((link) => link.getAttribute("href")));
  for (const href of screens) {
    await press(page, `.nav-item[href='${href}']`);
    await page.waitForFunction((h) => location.hash === h, href);
    assert.deepEqual(await inspect(page), [false, 0], `screen ${href}`);
  }

  // Where each kind of name is drawn, it is drawn literally.
  const shownOn = [
    ["the businesses list", [".business-customize", "#editor[open] .business-list"], accepted.slice(0, 20)],
    ["the Custos screen", [".nav-item[href='#settings']", ".split-layout"], accepted],
  ];
  for (const [where, [link, drawn], indexes] of shownOn) {
    await page.evaluate(() => document.getElementById("editor").open && document.querySelector("#editor [data-action='close']").click());
    await press(page, link);
    await page.waitForSelector(drawn);
    assert.deepEqual(await notShown(page, indexes), [], where);
    assert.deepEqual(await inspect(page), [false, 0], where);
  }
  assert.deepEqual(opened.errors, []);
  assert.deepEqual(opened.violations, []);
});

test("a backup with a name over the limit is refused with its sentence and changes nothing", async () => {
  const opened = await openWith(browser, [makeState()], { initScript: corpusScript + confirmingShell });
  const { page } = opened;
  const before = await storageSnapshot(page);
  const state = hostileState(0, "Padaria");
  state.settings.business = texts[tooLong];
  const businesses = [{ id: "primary", state }];
  assert.equal(await restore(page, backupFile(businesses)), "O arquivo não é um backup válido desta versão do Quintara.");
  assert.deepEqual(await storageSnapshot(page), before);
  assert.deepEqual(await inspect(page), [false, 0], "refused restore");
  assert.equal(await page.textContent(".commerce-name"), "Padaria");
  assert.deepEqual(opened.errors, []);
});
