// Screenshots of the monthly revenue report, the export choices and the payment reminder at the
// widths where the layout changes, and the report as printed, written to build/screenshots/ for a
// person to look at. Nothing is compared; the test fails only when the page cannot be drawn or
// breaks its policy.

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import { openWith, showArea } from "../fixtures/screens-page.js";
import { shopWithRecord } from "../fixtures/accountant-page.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");

before(() => mkdir(folder, { recursive: true }));

for (const width of [1366, 760]) {
  test(`the accountant's report, exports and reminder at ${width} pixels`, async () => {
    const storage = shopWithRecord({
      openingMonth: "2024-02",
      invoiced: { "2024-03": { goods: 20, industry: 0, services: 0 } },
    });
    const { page, errors, violations } = await openWith(browser, [], { storage, width });
    const shot = (name) => page.screenshot({ path: path.join(folder, `${name}-${width}.png`) });
    await showArea(page, "settings");
    await page.click("[data-action='revenue-report']");
    await page.fill("#report-month", "2024-03");
    await page.dispatchEvent("#report-month", "change");
    await page.waitForSelector(".rmrb-identity dd:text('03/2024')");
    await shot("revenue-report");
    if (width === 1366) {
      await page.emulateMedia({ media: "print" });
      await page.screenshot({ path: path.join(folder, "revenue-report-print.png"), fullPage: true });
      await page.emulateMedia({ media: "screen" });
    }
    await page.keyboard.press("Escape");
    await page.click("[data-action='accountant-exports']");
    await page.waitForSelector("#accountant-exports-form");
    await shot("accountant-exports");
    await page.keyboard.press("Escape");
    await showArea(page, "customers");
    await page.click("[data-action='customer-ledger'][data-id='customer-1']");
    await page.click("[data-action='payment-reminder']");
    await page.waitForSelector(".pix-qr");
    await shot("payment-reminder");
    assert.deepEqual([errors, violations], [[], []]);
  });
}
