// Screenshots of a fiado sale's receipt and of the price list at the widths where the layout
// changes, the receipt as printed, and the image the page draws of each, written to
// build/screenshots/ for a person to look at. Nothing is compared; the test fails only when the
// page cannot be drawn or breaks its policy.

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import {
  installation,
  makeDirectProduct,
  makeState,
  openWith,
  showAllPeriod,
  showArea,
} from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { ACCOUNTING_KEY, accountingRecord } from "../fixtures/accountant-page.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");

before(() => mkdir(folder, { recursive: true }));

// save_image keeps the picture it was given, for the test to write beside the screenshots.
function keepingShell() {
  globalThis.__images = [];
  globalThis.quintaraShell = {
    invoke(command, args) {
      if (command !== "save_image") return Promise.reject("Comando desconhecido.");
      globalThis.__images.push(args.content);
      return Promise.resolve(true);
    },
  };
}

async function keepImage(page, name) {
  await page.click("[data-action='sheet-image']");
  await page.waitForFunction(() => globalThis.__images.length > 0);
  const [image] = await page.evaluate(() => globalThis.__images.splice(0));
  await writeFile(path.join(folder, `${name}.png`), Buffer.from(image, "base64"));
}

for (const width of [1366, 760]) {
  test(`a receipt and the price list at ${width} pixels`, async () => {
    const { state, secondCredit } = sellingShop({ withPayment: true });
    const storage = { ...installation([state]), [ACCOUNTING_KEY]: JSON.stringify(accountingRecord()) };
    const { page, errors, violations } = await openWith(browser, [], { storage, width, initScript: keepingShell });
    const shot = (name) => page.screenshot({ path: path.join(folder, `${name}-${width}.png`) });
    await showArea(page, "sales");
    await showAllPeriod(page);
    await page.click(`[data-action='sale-receipt'][data-id='${secondCredit.id}']`);
    await page.waitForSelector(".customer-sheet .pix-qr");
    await shot("sale-receipt");
    if (width === 1366) {
      await page.emulateMedia({ media: "print" });
      await page.screenshot({ path: path.join(folder, "sale-receipt-print.png"), fullPage: true });
      await page.emulateMedia({ media: "screen" });
      await keepImage(page, "sale-receipt-image");
    }
    await page.keyboard.press("Escape");
    await showArea(page, "products");
    await page.click("[data-action='price-list']");
    await page.waitForSelector(".customer-sheet");
    await page.selectOption("#f-list-grouping", "type");
    await page.fill("#f-list-note", "Pedidos pelo WhatsApp até as 18h. Entregamos no bairro.");
    await shot("price-list");
    if (width === 1366) await keepImage(page, "price-list-image");
    assert.deepEqual([errors, violations], [[], []]);
  });
}

test("the image of a receipt with long, right-to-left and emoji names, and of a price list too long for one picture", async () => {
  const names = [
    `Torta de limão siciliano com merengue suíço maçaricado e base de biscoito amanteigado 🍋🥧 ${"x".repeat(10)}`,
    "كعكة الشوكولاتة الداكنة مع التوت",
    "👨‍👩‍👧‍👦".repeat(20),
  ].map((name) => name.slice(0, 100));
  const products = Array.from({ length: 300 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: i < 3 ? names[i] : `Produto ${i}`, price: i + 1, stock: 10 }),
  );
  const items = names.map((name, i) => ({
    productId: `product-${i}`,
    name,
    quantity: i + 1,
    origin: "stock",
    unitPrice: i + 1,
    unitCost: 5,
  }));
  const sale = {
    id: "order-1",
    date: "2024-03-01",
    total: 14,
    rate: 0,
    goal: 0,
    quantity: 6,
    items,
    paymentMethod: "pix",
  };
  const state = makeState({
    settings: { business: "Confeitaria e Padaria Artesanal da Dona Maria 🧁" },
    products,
    sales: [sale],
  });
  const { page, errors, violations } = await openWith(browser, [state], { initScript: keepingShell });
  await showArea(page, "sales");
  await showAllPeriod(page);
  await page.click("[data-action='sale-receipt'][data-id='order-1']");
  await page.waitForSelector(".customer-sheet");
  await page.screenshot({ path: path.join(folder, "sale-receipt-long-names-1366.png") });
  await keepImage(page, "sale-receipt-long-names-image");
  await page.keyboard.press("Escape");
  await page.evaluate(() => {
    location.hash = "products";
  });
  await page.click("[data-action='price-list']", { timeout: 120_000 });
  await page.waitForSelector(".customer-sheet");
  await keepImage(page, "price-list-long-image");
  assert.deepEqual([errors, violations], [[], []]);
});
