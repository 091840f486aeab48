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
import { makeOrder, makeState, openWith, showAllPeriod } from "../fixtures/screens-page.js";
import { rules } from "../unit/screens-fixtures.js";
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
 * A business with something in every list a form works on: a material, a resale product with
 * stock to sell, and a customer who owes.
 */
function formsState() {
  const state = makeState({
    materials: [{ id: "material-1", name: "Farinha", quantity: 1, unit: "kg", total: 10 }],
    products: [
      { id: "product-1", name: "Bolo", type: "direct", price: 10, cost: 5, stock: 1000, shelf: 0, recipe: [], additionalCosts: [] },
    ],
    customers: [{ id: "customer-1", name: "José", phone: "", note: "" }],
  });
  return rules.bookOrder(state, {
    items: [{ productId: "product-1", quantity: 1, origin: "stock" }],
    date: "2024-03-01",
    total: 100,
    isCredit: true,
    customerId: "customer-1",
    paymentMethod: "",
    delivery: false,
    deliveryFee: 0,
    customerName: "",
  });
}

const go = (area) => ["go", `#${area}`];
const newSale = [go("sales"), ["click", "#main .page-heading [data-action='sale']"]];
const tickProduct = ["click", ".sale-product-row[data-product-id='product-1'] .sale-tick"];

/**
 * Every text field of every form: `open` are the steps that show the form with its other
 * fields filled with plain valid values, `field` is the input the text goes into, `submit` the
 * button that saves it (the form's own by default), `after` the steps that lead to where a
 * saved text is shown. Steps run in the page: ["go", "#area"] (and wait for its screen),
 * ["click", selector], ["clickAll", selector], ["value", selector, text] (as typed). `limit`
 * is the field's length limit when it is not a name's 100 characters. `perPage` restarts the
 * page after that many texts (a form whose acceptances add up against a limit).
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
    open: [go("settings"), ["click", "[data-action='settings-edit']"]],
    field: "#settings-form [name='business']",
  },
  {
    name: "expense name, in Custos",
    open: [
      go("settings"),
      ["click", "[data-action='settings-edit']"],
      ["value", "#f-revenue", "10000"],
      ["clickAll", ".expense-remove"],
      ["click", "#expense-add"],
      ["value", ".expense-row:last-child [name='expense-value']", "10"],
    ],
    field: ".expense-row:last-child [name='expense-name']",
  },
];

/** The forms of the catalogue and of selling, which share one page (none of them adds up against a limit). */
const listFields = [
  {
    name: "material name",
    open: [go("materials"), ["click", "#main [data-action='material']"]],
    field: "#material-form [name='name']",
  },
  {
    name: "product name",
    open: [go("products"), ["click", "#main [data-action='product']"], ["value", "#product-form [name='price']", "10"]],
    field: "#product-form [name='name']",
  },
  {
    name: "name of a new product in a restock",
    open: [
      go("products"),
      ["click", "#main [data-action='restock']"],
      ["click", "#restock-new"],
      ["value", "#restock-rows [data-field='quantity']", "1"],
      ["value", "#restock-rows [data-field='total']", "5"],
      ["value", "#restock-rows [data-field='price']", "10"],
    ],
    field: "#restock-rows [data-field='name']",
  },
  {
    name: "payment note of a restock",
    open: [
      go("products"),
      ["click", "#main [data-action='restock']"],
      ["click", "[data-action='restock-choose'][data-id='product-1']"],
      ["value", "#restock-rows [data-field='quantity']", "1"],
      ["value", "#restock-rows [data-field='total']", "5"],
      ["click", "#restock-paid-now"],
    ],
    field: "#restock-payment-note",
    limit: 160,
    after: [go("cash"), ["click", "#main [data-action='cash-day']"]],
  },
  {
    name: "description of a sale without products",
    open: [...newSale, ["click", "#sale-manual"], ["value", "#f-total", "10"]],
    field: "#sale-description",
    limit: 300,
  },
  {
    name: "customer name of a sale",
    open: [...newSale, tickProduct],
    field: "#f-customerName",
  },
  {
    name: "description of a sale's extra",
    open: [...newSale, tickProduct],
    field: "#extra-description-1",
    limit: 300,
  },
  {
    name: "new customer added from a sale",
    open: [...newSale, ["click", "#sale-credit"]],
    field: "#f-creditNewName",
    submit: "#sale-create-customer",
  },
  {
    name: "customer name",
    open: [go("customers"), ["click", "#main [data-action='customer-new']"]],
    field: "#customer-form [name='name']",
  },
  ...["phone", "note"].map((name) => ({
    name: `customer ${name}`,
    open: [go("customers"), ["click", "[data-action='customer-edit'][data-id='customer-1']"]],
    field: `#customer-form [name='${name}']`,
    limit: { phone: 30, note: 300 }[name],
    after: [["click", "[data-action='customer-ledger'][data-id='customer-1']"]],
  })),
  {
    name: "note of a credit payment",
    open: [
      go("customers"),
      ["click", "[data-action='customer-ledger'][data-id='customer-1']"],
      ["click", "[data-action='credit-receive']"],
      ["value", "#f-amount", "0.01"],
      ["value", "#f-method", "pix"],
    ],
    field: "#credit-payment-form [name='note']",
    limit: 200,
  },
  {
    name: "entrepreneur's name, in the fiscal data",
    open: [go("settings"), ["click", "#main [data-action='accountant-settings']"]],
    field: "#accountant-settings-form [name='entrepreneur']",
  },
  // The Pix data are all three or none: the other two hold plain valid values.
  ...[
    ["key", "pixKey", [["value", "#f-pixName", "Maria"], ["value", "#f-pixCity", "Recife"]]],
    ["receiver's name", "pixName", [["value", "#f-pixKey", "+5581998765432"], ["value", "#f-pixCity", "Recife"]]],
    ["receiver's city", "pixCity", [["value", "#f-pixKey", "+5581998765432"], ["value", "#f-pixName", "Maria"]]],
  ].map(([label, name, others]) => ({
    name: `Pix ${label}, in the fiscal data`,
    open: [go("settings"), ["click", "#main [data-action='accountant-settings']"], ...others],
    field: `#accountant-settings-form [name='${name}']`,
  })),
  {
    name: "CNPJ, in the fiscal data",
    open: [go("settings"), ["click", "#main [data-action='accountant-settings']"]],
    field: "#accountant-settings-form [name='cnpj']",
  },
  {
    name: "note of a cash entry",
    open: [go("cash"), ["click", "#main [data-action='cash-entry']"], ["value", "#f-income", "10"]],
    field: "#cash-form [name='note']",
    limit: 200,
    after: [["click", "#main [data-action='cash-day']"]],
  },
];

/**
 * In the page, in one call (the machine may be busy): opens the form, puts corpus text `index`
 * into the field as typing would, submits, and reports the refusal (null when accepted), whether
 * the storage changed, whether the text is stored whole and shown literally, and whether
 * anything ran or was styled.
 */
async function tryText({ open, field, submit, after, index, mark, injected }) {
  const sleep = () => new Promise((resolve) => setTimeout(resolve, 20));
  async function until(condition) {
    for (let tries = 0; tries < 500; tries += 1) {
      const value = condition();
      if (value) return value;
      await sleep();
    }
    throw new Error(`timed out in the page: ${condition}`);
  }
  async function run(steps) {
    for (const [kind, selector, value] of steps) {
      if (kind === "clickAll") {
        document.querySelectorAll(selector).forEach((each) => each.click());
        continue;
      }
      if (kind === "go") {
        document.querySelector(`a.nav-item[href='${selector}']`).click();
        await until(() => document.querySelector(`a.nav-item[aria-current='page'][href='${selector}']`));
        continue;
      }
      const element = await until(() => document.querySelector(selector));
      if (kind === "click") element.click();
      else {
        element.value = value;
        element.dispatchEvent(new Event("input", { bubbles: true }));
      }
    }
  }
  const snapshot = () => JSON.stringify(Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)]));
  const editor = document.getElementById("editor");
  if (editor.open) editor.querySelector("[data-action='close']").click();
  await run(open);
  const text = globalThis.__hostileTexts[index];
  const input = await until(() => editor.open && editor.querySelector(field));
  const before = snapshot();
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  editor.querySelector(submit ?? "button[type='submit']").click();
  // Saved: the dialog closed, or went on to another view, or the form emptied the field for the next one.
  const saved = () => !editor.open || !input.isConnected || input.value === "";
  // A form may have an error line beside a field as well as its own: the refusal is the one written.
  const written = () => [...editor.querySelectorAll(".form-error")].find((line) => line.textContent)?.textContent;
  const refusal = await until(() => (saved() ? { text: null } : written() && { text: written() }));
  if (refusal.text === null && after) await run(after);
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
    stored: forms.some((form) => leaves.some((leaf) => leaf.includes(form))),
    shown: shown.some((form) => document.body.textContent.includes(form)),
    ran: globalThis[mark] !== undefined,
    injected: document.querySelectorAll(injected).length,
  };
}

/** Puts corpus text `index` through `entry` on the open page and checks what became of it. */
async function checkText(opened, entry, index) {
  const context = `${entry.name}: ${hostileTexts[index].label}`;
  const { open, field, submit, after } = entry;
  const found = await opened.page.evaluate(tryText, { open, field, submit, after, index, mark: HOSTILE_MARK, injected: injectedMarkupSelector });
  assert.deepEqual([found.ran, found.injected], [false, 0], `${context}: ran or styled`);
  if (found.refusal === null) {
    assert.ok(hostileTexts[index].text.length <= (entry.limit ?? 100), `${context}: accepted over the limit`);
    assert.deepEqual([found.changed, found.stored, found.shown], [true, true, true], `${context}: changed, stored whole, shown literally`);
  } else {
    assert.match(found.refusal, /^[A-ZÁÉÍÓÚÂÊÔÃÕÇ].*\.$/, `${context}: refused without a sentence: ${found.refusal}`);
    assert.equal(found.changed, false, `${context}: refused but stored`);
  }
  assert.deepEqual(opened.errors, [], context);
  assert.deepEqual(opened.violations, [], context);
}

for (const entry of fields) {
  test(`every hostile text in the ${entry.name} is shown literally or refused with its sentence`, async () => {
    let opened = null;
    for (const index of hostileTexts.keys()) {
      if (!opened || (entry.perPage && index % entry.perPage === 0)) {
        opened = await openWith(browser, [formsState()], { initScript: corpusScript });
      }
      await checkText(opened, entry, index);
    }
  });
}

test("every hostile text in every form of the catalogue and of selling is shown literally or refused with its sentence", async () => {
  const opened = await openWith(browser, [formsState()], { initScript: corpusScript });
  for (const entry of listFields) {
    for (const index of hostileTexts.keys()) await checkText(opened, entry, index);
  }

  // Search boxes keep nothing, but each redraws or filters its list from what is typed.
  const { page } = opened;
  await page.evaluate(() => document.getElementById("editor").open && document.querySelector("#editor [data-action='close']").click());
  for (const area of ["products", "recipes", "materials", "customers"]) {
    await press(page, `.nav-item[href='#${area}']`);
    await page.waitForSelector(`a.nav-item[aria-current='page'][href='#${area}']`);
    for (const box of await page.$$("#main input[type='search']")) {
      const injected = await box.evaluate((element, selector) => {
        let found = 0;
        for (const text of globalThis.__hostileTexts) {
          element.value = text;
          element.dispatchEvent(new Event("input", { bubbles: true }));
          found += document.querySelectorAll(selector).length;
        }
        return found;
      }, injectedMarkupSelector);
      assert.equal(injected, 0, `a search box of ${area}`);
    }
    assert.deepEqual(await inspect(page), [false, 0], area);
  }
  assert.deepEqual(opened.errors, []);
  assert.deepEqual(opened.violations, []);
});

/** Every name a state can carry: one record of each kind per hostile text of `indexes`. */
function hostileState(indexes, name) {
  const each = (make) => indexes.map((index, n) => make(texts[index].trim(), n + 1));
  return makeState({
    settings: { business: name, revenue: 10000, expenses: texts.filter((t) => t.length <= 100).map((t) => ({ name: t.trim(), value: 1 })) },
    materials: each((text, n) => ({ id: `material-${n}`, name: text, quantity: 1, unit: "kg", total: 10 })),
    products: each((text, n) => ({
      id: `product-${n}`,
      name: text,
      type: "direct",
      price: 10,
      cost: 5,
      stock: 5,
      shelf: 0,
      recipe: [],
      additionalCosts: [],
    })),
    customers: each((text, n) => ({ id: `customer-${n}`, name: text, phone: "", note: text })),
    sales: each((text, n) =>
      makeOrder({
        id: `order-${n}`,
        items: [{ productId: `product-${n}`, name: text, quantity: 1, origin: "stock", unitPrice: 10, unitCost: 5 }],
        customerName: text,
        extras: { description: text, amount: 1, items: [{ description: text, amount: 1 }] },
        total: 11,
      }),
    ),
    cash: each((text, n) => ({ id: `cash-${n}`, date: "2024-03-01", income: 10, outflow: 0, note: text, paymentMethod: "" })),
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
    state: hostileState(n === 0 ? accepted : [index], texts[index].trim()),
  }));
  validateBusinessBackup({ kind: "quintara-multi-backup", version: 1, activeId: "primary", businesses });
  assert.ok(coreRules.validateState(businesses[0].state));

  const opened = await openWith(browser, [makeState()], { initScript: corpusScript + confirmingShell });
  const { page } = opened;
  assert.match(await restore(page, backupFile(businesses)), /^Backup completo restaurado: 20 negócios\.$/);
  assert.deepEqual(await inspect(page), [false, 0], "after the restore");

  // Every screen the sidebar leads to draws the restored business without running or styling it.
  const screens = await page.$$eval(".nav-item", (links) => links.map((link) => link.getAttribute("href")));
  for (const href of screens) {
    await press(page, `.nav-item[href='${href}']`);
    await page.waitForFunction((h) => location.hash === h, href);
    assert.deepEqual(await inspect(page), [false, 0], `screen ${href}`);
  }

  // Where each kind of name is drawn, it is drawn literally: lists over the whole period, the
  // account of a customer, the entries of a day of the cash book.
  await press(page, ".nav-item[href='#sales']");
  await showAllPeriod(page);
  const shownOn = [
    ["the businesses list", [".business-customize", "#editor[open] .business-list"], accepted.slice(0, 20)],
    ["the Custos screen", [".nav-item[href='#settings']", ".split-layout"], accepted],
    ["the Produtos screen", [".nav-item[href='#products']", "#products-table"], accepted],
    ["the Materiais screen", [".nav-item[href='#materials']", "tr[data-material-name]"], accepted],
    ["the Vendas screen", [".nav-item[href='#sales']", ".sales-table"], accepted],
    ["the Clientes screen", [".nav-item[href='#customers']", "[data-action='customer-ledger']"], accepted],
    ["a customer's account", ["[data-action='customer-ledger'][data-id='customer-1']", "#editor[open] .account"], accepted.slice(0, 1)],
    ["a day of the cash book", [".nav-item[href='#cash']", "[data-action='cash-day'][data-id='2024-03-01']"], []],
    ["the entries of a day", ["[data-action='cash-day'][data-id='2024-03-01']", "#editor[open] .cash-day"], accepted],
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
  const state = hostileState([0], "Padaria");
  state.settings.business = texts[tooLong];
  const businesses = [{ id: "primary", state }];
  assert.equal(await restore(page, backupFile(businesses)), "O arquivo não é um backup válido desta versão do Quintara.");
  assert.deepEqual(await storageSnapshot(page), before);
  assert.deepEqual(await inspect(page), [false, 0], "refused restore");
  assert.equal(await page.textContent(".commerce-name"), "Padaria");
  assert.deepEqual(opened.errors, []);
});
