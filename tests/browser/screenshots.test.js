// Screenshots of the dashboard, the Custos screen and the businesses dialog at the widths where
// the layout changes, written to build/screenshots/ for a person to look at. Nothing is
// compared; the test fails only when the page cannot be drawn or breaks its policy.

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import { cashDays, makeCash, makeDirectProduct, makeOrder, makeState, openWith } from "../fixtures/screens-page.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");
const widths = [1366, 1200, 1100, 760, 700];

before(() => mkdir(folder, { recursive: true }));

function sampleBusiness() {
  const products = [
    "Bolo de cenoura",
    "Brigadeiro gourmet com nome bem comprido",
    "Pão de mel",
    "Torta de limão",
    "Cookie",
    "Brownie",
  ].map((name, i) =>
    makeDirectProduct({
      id: `product-${i}`,
      name,
      price: [45, 3.5, 6, 60, 5, 8][i],
      cost: [18, 1.6, i === 2 ? null : 2, 30, 1.2, 3.9][i],
    }),
  );
  const sales = Array.from({ length: 6 }, (_, i) =>
    makeOrder({
      id: `order-${i}`,
      date: `2024-03-${String(i + 3).padStart(2, "0")}`,
      total: 45 + i * 10,
      goal: 30,
      items: [
        {
          productId: "product-0",
          name: "Bolo de cenoura",
          quantity: 1,
          origin: i % 2 ? "shelf" : "stock",
          unitPrice: 45,
          unitCost: 18,
        },
      ],
    }),
  ).map((sale) => ({ ...sale, quantity: 1 }));
  return makeState({
    settings: {
      business: "Doceria Flor de Laranjeira",
      fees: 4.5,
      goal: 30,
      revenue: 12000,
      expenses: [
        { name: "Aluguel", value: 1800 },
        { name: "Energia", value: 420.5 },
      ],
    },
    products,
    sales,
    cash: [...cashDays(9), makeCash({ id: "cash-out", date: "2024-03-05", income: 0, outflow: 120 })],
  });
}

for (const width of widths) {
  test(`screens at ${width} pixels`, async () => {
    const { page, errors, violations } = await openWith(
      browser,
      [sampleBusiness(), makeState({ settings: { business: "Padaria" } })],
      {
        width,
      },
    );
    await page.selectOption("#period-mode", "all");
    await page.screenshot({ path: path.join(folder, `dashboard-${width}.png`), fullPage: true });
    await page.evaluate(() => {
      location.hash = "settings";
    });
    await page.waitForSelector(".split-layout");
    await page.screenshot({ path: path.join(folder, `custos-${width}.png`), fullPage: true });
    await page.click(".business-customize");
    await page.waitForSelector("#editor[open] .business-list");
    await page.screenshot({ path: path.join(folder, `businesses-${width}.png`) });
    assert.deepEqual([errors, violations], [[], []]);
  });
}
