// Screenshots of the catalogue screens and their three editors at the widths where the layout
// changes, written to build/screenshots/ for a person to look at. Nothing is compared; the test
// fails when the page cannot be drawn, breaks its policy or is wider than the window (and, at
// 1366 pixels, when a table has to scroll sideways).

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import { makeDirectProduct, makeState, openWith, overflowing } from "../fixtures/screens-page.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");

before(() => mkdir(folder, { recursive: true }));

function catalogue() {
  const materials = [
    { id: "material-1", name: "Farinha de trigo", quantity: 5, unit: "kg", useUnit: "g", total: 32.9 },
    { id: "material-2", name: "Açúcar", quantity: 1, unit: "kg", useUnit: "g", total: 5.49 },
    { id: "material-3", name: "Embalagem 10", quantity: 100, unit: "un", useUnit: "un", total: 45 },
    { id: "material-4", name: "Hora de trabalho", quantity: null, unit: "h", useUnit: "h", total: 200 },
  ];
  const products = [
    makeDirectProduct({
      id: "product-1",
      name: "Refrigerante lata",
      cost: 44 / 12,
      price: 6,
      stock: 24,
      shelf: 12,
      purchaseQuantity: 12,
      purchaseTotal: 44,
    }),
    makeDirectProduct({
      id: "product-2",
      name: "Bolo de cenoura com cobertura de chocolate",
      type: "recipe",
      cost: null,
      price: 45,
      stock: 2,
      shelf: 0,
      recipe: [
        { materialId: "material-1", quantity: 500 },
        { materialId: "material-2", quantity: 250 },
        { materialId: "material-3", quantity: 1 },
      ],
      additionalCosts: undefined,
    }),
    makeDirectProduct({ id: "product-3", name: "Água mineral", cost: 1.1, price: 1.5, stock: 0, shelf: 30 }),
  ];
  return makeState({ settings: { business: "Doceria Flor de Laranjeira", fees: 4.5, goal: 30 }, materials, products });
}

for (const width of [1366, 1100, 760]) {
  test(`catalogue screens and editors at ${width} pixels`, async () => {
    const { page, errors, violations } = await openWith(browser, [catalogue()], { width });
    const shot = (name) => page.screenshot({ path: path.join(folder, `${name}-${width}.png`), fullPage: true });
    for (const [area, ready] of [
      ["products", "#products-table"],
      ["recipes", ".recipe-grid"],
      ["materials", "#material-count"],
    ]) {
      await page.evaluate((key) => {
        location.hash = key;
      }, area);
      await page.waitForSelector(ready);
      await shot(area);
      assert.deepEqual(await overflowing(page, width >= 1366), { page: false, tables: [] }, area);
    }
    await page.click("[data-action='edit-material'][data-id='material-1']");
    await shot("material-editor");
    await page.keyboard.press("Escape");
    await page.evaluate(() => {
      location.hash = "products";
    });
    await page.click("[data-action='edit-product'][data-id='product-2']");
    await page.waitForSelector("#product-preview .info-row");
    await shot("product-editor");
    await page.keyboard.press("Escape");
    await page.click("[data-action='restock']");
    await page.click("[data-action='restock-choose'][data-id='product-1']");
    await page.fill("#restock-qty-1", "12");
    await page.fill("#restock-paid-1", "44");
    await page.click("#restock-new");
    await page.check("#restock-paid-now");
    await shot("restock-editor");
    assert.deepEqual(errors, []);
    assert.deepEqual(violations, []);
  });
}
