// Screenshots of the selling screens and their dialogs at the widths where the layout changes,
// written to build/screenshots/ for a person to look at. Nothing is compared; the test fails
// when the page cannot be drawn, breaks its policy or is wider than the window (and, at 1366
// pixels, when a table has to scroll sideways).

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import { openWith, overflowing, showArea } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");

before(() => mkdir(folder, { recursive: true }));

async function showWholePeriod(page, area) {
  await showArea(page, area);
  if (await page.$("#period-mode")) await page.selectOption("#period-mode", "all");
}

for (const width of [1366, 1100, 760]) {
  test(`selling screens at ${width} pixels`, async () => {
    const { state } = sellingShop({ withPayment: true });
    const { page, errors, violations } = await openWith(browser, [state], { width });
    const shot = (name, fullPage = true) =>
      page.screenshot({ path: path.join(folder, `${name}-${width}.png`), fullPage });
    for (const area of ["sales", "cash", "customers"]) {
      await showWholePeriod(page, area);
      await shot(area);
      assert.deepEqual(await overflowing(page, width >= 1366), { page: false, tables: [] }, area);
    }
    await page.click('[aria-label="Ver conta de José da Silva"]');
    await shot("customer-account", false);
    await page.click("#dialog-body [data-action=customer-sale]");
    await page.waitForSelector("#sale-form");
    await shot("sale-editor", false);
    await page.keyboard.press("Escape");
    await showWholePeriod(page, "cash");
    await page.click('[data-action="cash-day"][data-id="2024-03-03"]');
    await shot("cash-day", false);
    assert.deepEqual([errors, violations], [[], []]);
  });
}
