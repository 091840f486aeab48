// Lists of ten thousand rows in the page: each shows its first page with a line saying how much
// of it is shown, lists the rest a page at a time by keyboard, counts the whole list in the
// figures above it, and searches the whole list.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { installation, makeState } from "../fixtures/screens-page.js";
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
