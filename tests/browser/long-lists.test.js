// Lists of ten thousand rows in the page: each shows its first page with a line saying how much
// of it is shown, lists the rest a page at a time by keyboard, counts the whole list in the
// figures above it, and searches the whole list. The product pickers of the sale and restock
// editors too, and a product chosen in the sale stays in the order wherever the list is.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { installation, makeDirectProduct, makeState, showAllPeriod, toastText } from "../fixtures/screens-page.js";
import { rules } from "../unit/screens-fixtures.js";
import { cash } from "../../frontend/app/builders.js";
import { generateState } from "../../bench/state-generator.js";

const browser = useBrowser();

/** Opens the page on a large state, with the longer limits its first load may need. */
async function openLarge(state, area) {
  const opened = await browser.openPage({ storage: installation([state]), path: null });
  const { page } = opened;
  page.setDefaultTimeout(60_000);
  page.setDefaultNavigationTimeout(60_000);
  await page.goto(browser.url());
  await page.waitForSelector("#main .page-heading");
  await page.click(`a.nav-item[href="#${area}"]`);
  await page.waitForSelector(`a.nav-item.active[href="#${area}"]`);
  return opened;
}

const rowCount = (page, selector) => page.$$eval(selector, (rows) => rows.length);
const focusedLabel = (page) =>
  page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent);
const focusedAction = (page) => page.evaluate(() => document.activeElement?.dataset.action);
const storedState = async (page) =>
  JSON.parse(await page.evaluate(() => localStorage.getItem("quintara-comercial-v1")));

/** Ten thousand resale products, "Produto 0" to "Produto 9999", each with stock and shelf. */
function productsState() {
  const products = Array.from({ length: 10_000 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: `Produto ${i}`, price: 10, stock: 50, shelf: 50 }),
  );
  return makeState({ products });
}

/** Ten thousand materials: 300 of flour, the rest of sugar, which sort first. */
function materialsState() {
  const materials = Array.from({ length: 10_000 }, (_, i) => ({
    id: `material-${i}`,
    name: i < 300 ? `Farinha ${i}` : `Açúcar ${i}`,
    quantity: 1,
    unit: "kg",
    useUnit: "g",
    total: 40,
  }));
  return makeState({ materials });
}

test("ten thousand materials: the first page, the next by keyboard, a search over the whole list", async () => {
  const { page, errors, violations } = await openLarge(materialsState(), "materials");
  const rows = () => rowCount(page, "#material-list tbody tr");
  assert.equal(await rows(), 200);
  assert.equal(await page.textContent("#material-count"), "10.000 materiais");
  assert.equal(await page.textContent("#material-more-status"), "Exibindo 200 de 10.000 materiais.");
  assert.equal(await page.textContent("[data-action=material-more]"), "Mostrar mais 200 materiais");

  await page.focus("[data-action=material-more]");
  await page.keyboard.press("Enter");
  assert.equal(await rows(), 400);
  assert.equal(await page.textContent("#material-more-status"), "Exibindo 400 de 10.000 materiais.");
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.action), "material-more");
  assert.equal(await page.textContent("#material-count"), "10.000 materiais");

  // A row far beyond the pages shown is found by the search.
  await page.fill("#material-search", "açucar 9999");
  assert.deepEqual(await page.$$eval("#material-list tbody tr", (all) => all.map((row) => row.dataset.materialName)), [
    "Açúcar 9999",
  ]);
  assert.equal(await page.textContent("#material-count"), "1 material");
  assert.equal(await page.$("#material-more"), null);

  // A search of 300 rows lists its first page; its last page is the 100 left, and the first of
  // them takes the focus of the button that goes away.
  await page.fill("#material-search", "farinha");
  assert.equal(await rows(), 200);
  assert.equal(await page.textContent("#material-more-status"), "Exibindo 200 de 300 materiais.");
  assert.equal(await page.textContent("[data-action=material-more]"), "Mostrar mais 100 materiais");
  await page.focus("[data-action=material-more]");
  await page.keyboard.press("Enter");
  assert.equal(await rows(), 300);
  assert.equal(await page.$("#material-more"), null);
  assert.equal(await focusedLabel(page), "Editar Farinha 200");

  await page.fill("#material-search", "");
  assert.equal(await rows(), 200);
  assert.equal(await page.textContent("#material-more-status"), "Exibindo 200 de 10.000 materiais.");
  assert.deepEqual([errors, violations], [[], []]);
});

test("ten thousand customers: the figures count them all, the pages follow, the search finds the last", async () => {
  const state = generateState(
    { materials: 0, products: 2, sales: 3000, cash: 0, customers: 10_000, creditShare: 0.5, maxPayments: 1000 },
    7,
  );
  const summary = rules.creditSummary(state);
  const { page, errors, violations } = await openLarge(state, "customers");
  const rows = () => rowCount(page, "#customer-table tbody tr");
  assert.equal(await rows(), 200);
  assert.deepEqual(await page.$$eval(".kpi-value", (all) => all.slice(0, 2).map((value) => value.textContent)), [
    cash(summary.outstanding),
    String(summary.debtors),
  ]);
  assert.equal(await page.textContent("#customer-more-status"), "Exibindo 200 de 10.000 clientes.");

  await page.focus("[data-action=customer-more]");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  assert.equal(await rows(), 600);
  assert.equal(await page.textContent("#customer-more-status"), "Exibindo 600 de 10.000 clientes.");
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.action), "customer-more");

  await page.fill("#customer-search", "Cliente 9999");
  assert.deepEqual(
    await page.$$eval("#customer-table tbody td:first-child strong", (all) => all.map((n) => n.textContent)),
    ["Cliente 9999"],
  );
  assert.equal(await page.$("#customer-more"), null);
  assert.deepEqual([errors, violations], [[], []]);
});

test("ten thousand products in the sale editor: pages by keyboard, a search over them all, a product chosen out of sight is sold", async () => {
  const { page, errors, violations } = await openLarge(productsState(), "sales");
  await page.click("#main .page-heading [data-action=sale]");
  await page.waitForSelector("#sale-form");
  const shown = () =>
    page.$$eval("#sale-product-list .sale-product-row:not([hidden]) strong", (all) => all.map((n) => n.textContent));
  assert.equal((await shown()).length, 200);
  assert.equal(await page.textContent("#sale-product-more-status"), "Exibindo 200 de 10.000 produtos.");
  assert.equal(await page.textContent("[data-action=sale-product-more]"), "Mostrar mais 200 produtos");
  await page.focus("[data-action=sale-product-more]");
  await page.keyboard.press("Enter");
  assert.equal((await shown()).length, 400);
  assert.equal(await page.textContent("#sale-product-more-status"), "Exibindo 400 de 10.000 produtos.");
  assert.equal(await focusedAction(page), "sale-product-more");

  // The last product is found by the search and chosen; with the search cleared it shows after
  // the first page, and "Só selecionados" shows it alone.
  await page.fill("#sale-search", "produto 9999");
  assert.deepEqual(await shown(), ["Produto 9999"]);
  assert.equal(await page.$("#sale-product-more"), null);
  await page.check('[aria-label="Selecionar Produto 9999"]');
  await page.fill('[aria-label="Quantidade de Produto 9999"]', "três");
  await page.selectOption('[aria-label="Origem de Produto 9999"]', "shelf");
  await page.fill("#sale-search", "");
  assert.deepEqual((await shown()).slice(198), ["Produto 198", "Produto 199", "Produto 9999"]);
  assert.equal(await page.textContent("#sale-product-more-status"), "Exibindo 201 de 10.000 produtos.");
  await page.click("#sale-show-selected");
  assert.deepEqual(await shown(), ["Produto 9999"]);
  await page.click("#sale-show-selected");

  // "produto 1" matches 1 111 products: the chosen one goes out of sight, the pages follow, and
  // with the last one the first product it listed takes the focus of the button.
  await page.fill("#sale-search", "produto 1");
  assert.equal(await page.textContent("#sale-product-more-status"), "Exibindo 200 de 1.111 produtos.");
  await page.focus("[data-action=sale-product-more]");
  for (let press = 0; press < 5; press += 1) await page.keyboard.press("Enter");
  assert.equal((await shown()).length, 1111);
  assert.equal(await page.$("#sale-product-more"), null);
  // In the list's order: 1, 10 to 19, 100 to 199, then 1000 on; the 1 001st is 1889.
  assert.equal(await focusedLabel(page), "Selecionar Produto 1889");
  assert.equal(await page.isHidden(".sale-product-row[data-product-id='product-9999']"), true);
  assert.equal(await page.textContent("#selected-count"), "1 selecionado");

  // Its quantity refused, the search gives way so the refusal shows beside it.
  await page.click("#sale-form button[type=submit]");
  assert.equal(await focusedLabel(page), "Quantidade de Produto 9999");
  assert.equal(await page.inputValue("#sale-search"), "");
  assert.equal(await page.isVisible("#form-error"), true);
  await page.fill('[aria-label="Quantidade de Produto 9999"]', "3");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda registrada.");
  const sale = (await storedState(page)).sales.at(-1);
  assert.deepEqual(
    sale.items.map(({ productId, quantity, origin }) => ({ productId, quantity, origin })),
    [{ productId: "product-9999", quantity: 3, origin: "shelf" }],
  );
  assert.equal(sale.total, 30);
  assert.deepEqual([errors, violations], [[], []]);
});

test("ten thousand products in a restock picker: pages by keyboard, each row's own, a search that finds the last", async () => {
  const { page, errors, violations } = await openLarge(productsState(), "products");
  await page.click("#main .page-heading [data-action=restock]");
  const results = (n) =>
    page.$$eval(`.restock-row[data-row='${n}'] .restock-results button`, (all) => all.map((b) => b.textContent));
  const first = await results(1);
  assert.deepEqual([first.length, first[0], first.at(-1)], [200, "Produto 0", "Produto 199"]);
  assert.equal(await page.textContent("#restock-results-1-more-status"), "Exibindo 200 de 10.000 produtos.");
  assert.equal(await page.textContent("#restock-results-1-more button"), "Mostrar mais 200 produtos");
  await page.focus("#restock-results-1-more button");
  await page.keyboard.press("Enter");
  assert.equal((await results(1)).at(-1), "Produto 399");
  assert.equal(await page.textContent("#restock-results-1-more-status"), "Exibindo 400 de 10.000 produtos.");
  assert.equal(await focusedAction(page), "restock-more");

  // Another row's picker starts at its own first page.
  await page.click("#restock-add");
  assert.equal((await results(2)).length, 200);
  assert.equal(await page.textContent("#restock-results-2-more-status"), "Exibindo 200 de 10.000 produtos.");
  await page.click(".restock-row:last-child [data-action='restock-remove']");

  await page.fill(".restock-row[data-row='1'] input[type='search']", "produto 9999");
  assert.deepEqual(await results(1), ["Produto 9999"]);
  assert.equal(await page.$("#restock-results-1-more"), null);
  await page.click("[data-action='restock-choose'][data-id='product-9999']");
  await page.fill("#restock-qty-1", "12");
  await page.fill("#restock-paid-1", "60");
  await page.click("#restock-form button[type='submit']");
  assert.equal(await toastText(page), "Reposição salva sem saída no caixa.");
  const stock = (await storedState(page)).products.find((product) => product.id === "product-9999").stock;
  assert.equal(stock, 62);
  assert.deepEqual([errors, violations], [[], []]);
});

test("editing a sale among ten thousand products: a product of the sale unticked stays unticked through a search", async () => {
  const state = rules.bookOrder(productsState(), {
    items: [
      { productId: "product-5000", quantity: 2, origin: "stock" },
      { productId: "product-7000", quantity: 1, origin: "stock" },
    ],
    date: "2024-03-05",
    total: 30,
    paymentMethod: "",
    delivery: false,
    deliveryFee: 0,
    customerName: "",
  });
  const sale = state.sales.at(-1);
  const { page, errors, violations } = await openLarge(state, "sales");
  await showAllPeriod(page);
  await page.click(`[data-action="edit-sale"][data-id="${sale.id}"]`);
  await page.waitForSelector("#sale-form");
  // The sale's products come first, ticked.
  assert.deepEqual(
    await page.$$eval("#sale-product-list .sale-product-row strong", (all) =>
      all.slice(0, 2).map((n) => n.textContent),
    ),
    ["Produto 5000", "Produto 7000"],
  );
  await page.uncheck('[aria-label="Selecionar Produto 5000"]');
  await page.fill("#sale-search", "produto 9999");
  await page.fill("#sale-search", "");
  assert.equal(await page.isChecked('[aria-label="Selecionar Produto 5000"]'), false);
  assert.equal(await page.isChecked('[aria-label="Selecionar Produto 7000"]'), true);
  await page.click("#reset-sale-total");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda atualizada.");
  const edited = (await storedState(page)).sales.find((entry) => entry.id === sale.id);
  assert.deepEqual(
    edited.items.map(({ productId, quantity }) => ({ productId, quantity })),
    [{ productId: "product-7000", quantity: 1 }],
  );
  assert.deepEqual([errors, violations], [[], []]);
});
