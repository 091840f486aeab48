// The page in a small window: at 1024×768 no table of any screen scrolls sideways (the steppers
// and the edit and delete buttons stay in sight), and a control that takes the focus scrolls
// into view below the fixed top bar, not under it.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { installation, overflowing, showArea } from "../fixtures/screens-page.js";
import { generateState } from "../../bench/state-generator.js";

const browser = useBrowser();

// A business with long lists and long names, so that every table has rows to widen it.
function business() {
  const state = generateState(
    { materials: 8, products: 10, sales: 30, cash: 10, customers: 6, creditShare: 0.4, manualShare: 0.1, days: 40 },
    11,
  );
  const long = (item) => ({ ...item, name: `${item.name} de nome comprido para a coluna` });
  return {
    ...state,
    products: state.products.map(long),
    materials: state.materials.map(long),
    customers: state.customers.map(long),
  };
}

const areas = ["dashboard", "products", "sales", "customers", "cash", "recipes", "materials", "settings"];

test("at 1024×768 no table of any screen scrolls sideways", async () => {
  const { page, errors } = await browser.openPage({ width: 1024, height: 768, storage: installation([business()]) });
  await page.waitForSelector("#main .page-heading");
  const wide = {};
  for (const area of areas) {
    await showArea(page, area);
    if (await page.$("#period-mode")) await page.selectOption("#period-mode", "all");
    const found = await overflowing(page, true);
    if (found.page || found.tables.length) wide[area] = found;
  }
  assert.deepEqual(wide, {});
  assert.deepEqual(errors, []);
});

// Where the focus is, against the bottom of the top bar, once the focused control has settled.
async function focusPlace(page) {
  const below = () =>
    document.activeElement.getBoundingClientRect().top >=
    document.querySelector(".app-header").getBoundingClientRect().bottom;
  await page.waitForFunction(below, undefined, { timeout: 3000 }).catch(() => {});
  return page.evaluate(() => ({
    action: document.activeElement.getAttribute("data-action"),
    bar: document.querySelector(".app-header").getBoundingClientRect().bottom,
    control: document.activeElement.getBoundingClientRect().top,
  }));
}

// Each way of reaching a control above the part of the page in view: [name, steps].
const focusCases = [
  [
    "given back by a dialog closed with Escape",
    async (page, opener) => {
      await opener.click();
      await page.waitForSelector("dialog[open]");
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await page.keyboard.press("Escape");
    },
  ],
  [
    "reached from the keyboard",
    async (page, opener) => {
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await opener.focus();
    },
  ],
];

for (const [name, reach] of focusCases) {
  test(`a control ${name} shows below the top bar`, async () => {
    const { page, errors } = await browser.openPage({ width: 1024, height: 768, storage: installation([business()]) });
    await page.waitForSelector("#main .page-heading");
    await showArea(page, "settings");
    await reach(page, page.locator('[data-action="settings-edit"]').first());
    const place = await focusPlace(page);
    assert.equal(place.action, "settings-edit");
    assert.ok(place.control >= place.bar, `the control's top ${place.control} is under the bar ending at ${place.bar}`);
    assert.deepEqual(errors, []);
  });
}
