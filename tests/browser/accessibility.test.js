// Every screen and every dialog under the accessibility checker, for three of its rules: text
// that stands out from its background (WCAG AA), accessible names that carry the visible label,
// and no part of the page outside a landmark. The checker is put into the page through the
// debugging protocol, which the page's policy does not govern; the page itself stays as shipped.

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { useBrowser } from "./harness.js";
import { installation, showArea } from "../fixtures/screens-page.js";
import { generateState } from "../../bench/state-generator.js";

const browser = useBrowser();
const RULES = ["color-contrast", "label-content-name-mismatch", "region"];
let checker = "";

before(async () => {
  checker = await readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
});

// A small business holding one of everything a screen can show: recipes and bought products,
// sales in cash and on credit with payments, cash entries, customers and every kind of trash.
function business() {
  const state = generateState(
    {
      materials: 6,
      products: 8,
      sales: 30,
      cash: 8,
      customers: 5,
      materialTrash: 1,
      archivedProducts: 1,
      saleTrash: 1,
      cashTrash: 1,
      customerTrash: 1,
      creditShare: 0.4,
      manualShare: 0.1,
      days: 40,
    },
    7,
  );
  return {
    ...state,
    settings: { ...state.settings, business: "Doceria Flor de Laranjeira" },
    customers: [...state.customers, { id: "customer-new", name: "Maria Souza", phone: "", note: "" }],
  };
}

// Runs before the page's scripts: the shell's invocation, answering the list of automatic copies.
function shellStandIn() {
  const snapshots = [
    { id: "2", takenAt: "2024-03-10T12:00:00Z", businesses: 1 },
    { id: "1", takenAt: "2024-03-09T12:00:00Z", businesses: null },
  ];
  globalThis.quintaraShell = {
    invoke: (command) =>
      command === "list_snapshots"
        ? Promise.resolve({ snapshots, problem: "" })
        : Promise.reject("Comando desconhecido."),
  };
}

/** The nodes breaking the three rules on the page as it is now, one line each. */
async function findings(page, where) {
  if (!(await page.evaluate(() => "axe" in globalThis))) await page.evaluate(checker);
  const result = await page.evaluate(
    (rules) => globalThis.axe.run(document, { runOnly: { type: "rule", values: rules }, resultTypes: ["violations"] }),
    RULES,
  );
  return result.violations.flatMap((rule) =>
    rule.nodes.map((node) => `${where}: ${rule.id} ${node.target.join(" ")} ${node.any[0]?.message ?? ""}`),
  );
}

async function openArea(page, area) {
  await showArea(page, area);
  if (await page.$("#period-mode")) await page.selectOption("#period-mode", "all");
}

// The dialogs, each opened by the first control of its action: [area, action, action inside the
// first dialog (or none)].
const dialogs = [
  ["dashboard", "businesses", null],
  ["dashboard", "businesses", "business-edit"],
  ["dashboard", "businesses", "business-new"],
  ["dashboard", "snapshots", null],
  ["products", "product", null],
  ["products", "edit-product", null],
  ["products", "delete-product", null],
  ["products", "restock", null],
  ["recipes", "recipe", null],
  ["recipes", "edit-product", null],
  ["recipes", "delete-recipe", null],
  ["materials", "material", null],
  ["materials", "edit-material", null],
  ["materials", "delete-material", null],
  ["sales", "sale", null],
  ["sales", "edit-sale", null],
  ["sales", "delete-sale", null],
  ["customers", "customer-new", null],
  ["customers", "customer-edit", null],
  ["customers", "customer-delete", null],
  ["customers", "customer-ledger", null],
  ["customers", "customer-ledger", "credit-receive"],
  ["customers", "customer-ledger", "payment-reminder"],
  ["cash", "cash-entry", null],
  ["cash", "cash-day", null],
  ["settings", "settings-edit", null],
  ["settings", "archive-open", null],
  ["settings", "revenue-report", null],
  ["settings", "accountant-exports", null],
  ["settings", "accountant-settings", null],
];

const areas = ["dashboard", "products", "sales", "customers", "cash", "recipes", "materials", "settings"];

// A new user's empty business at the usual width, and the business with everything at the
// usual and the narrow width (where the menu slides in).
const screenCases = [
  ["a new business", 1366, () => undefined],
  ["a business in use", 1366, () => installation([business()])],
  ["a business in use", 760, () => installation([business()])],
];

for (const [name, width, storage] of screenCases) {
  test(`every screen of ${name} at ${width} pixels meets the contrast, label and landmark rules`, async () => {
    const { page, errors } = await browser.openPage({ width, storage: storage() });
    await page.waitForSelector("#main .page-heading");
    const found = [];
    for (const area of areas) {
      await openArea(page, area);
      found.push(...(await findings(page, area)));
    }
    await page.click("#desktop-account-toggle");
    found.push(...(await findings(page, "application menu")));
    await page.click("#desktop-account-toggle");
    if (width < 1366) {
      await page.click(".sidebar-toggle");
      await page.waitForFunction(() => !document.getElementById("app-sidebar").inert);
      found.push(...(await findings(page, "menu")));
    }
    assert.deepEqual(found, []);
    assert.deepEqual(errors, []);
  });
}

test("every dialog meets the contrast, label and landmark rules", async () => {
  const { page, errors } = await browser.openPage({ initScript: shellStandIn, storage: installation([business()]) });
  await page.waitForSelector("#main .page-heading");
  const found = [];
  let shown = "";
  for (const [area, action, inner] of dialogs) {
    // The dialogs of an area follow one another, and closing one leaves its screen as it was: the
    // screen is drawn again only when the area changes.
    if (area !== shown) await openArea(page, area);
    shown = area;
    await page.locator(`[data-action="${action}"]:not([disabled])`).first().click();
    await page.waitForSelector("dialog[open]");
    if (inner) {
      await page.locator(`dialog[open] [data-action="${inner}"]`).first().click();
      await page.waitForSelector(`dialog[open]`);
    }
    found.push(...(await findings(page, `${action}${inner ? ` > ${inner}` : ""}`)));
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector("dialog[open]"));
  }
  // The message line after a change, here a sale taken back from the trash.
  await openArea(page, "sales");
  await page.click('[data-action="restore-sale"]');
  await page.waitForSelector("#toast:not([hidden])");
  found.push(...(await findings(page, "message")));
  assert.deepEqual(found, []);
  assert.deepEqual(errors, []);
});

// The editor is not modal to the engine (a modal dialog would style the whole page again when it
// opens and closes), so it keeps the keyboard and the pointer itself.
test("the open editor keeps the keyboard and the pointer as a modal dialog does", async () => {
  const { page, errors } = await browser.openPage({ initScript: shellStandIn, storage: installation([business()]) });
  await openArea(page, "products");
  await page.locator('[data-action="product"]').first().click();
  await page.waitForSelector("dialog[open]");
  const inside = () => page.evaluate(() => document.getElementById("editor").contains(document.activeElement));
  const controls = await page.evaluate(
    () => document.querySelectorAll("#editor button, #editor input, #editor select, #editor textarea").length,
  );
  for (let i = 0; i < controls + 2; i += 1) {
    await page.keyboard.press("Tab");
    assert.ok(await inside(), `Tab ${i + 1} left the editor`);
  }
  for (let i = 0; i < 3; i += 1) {
    await page.keyboard.press("Shift+Tab");
    assert.ok(await inside(), `Shift+Tab ${i + 1} left the editor`);
  }
  // Focus sent to the page behind comes back; a click on it lands on the backdrop.
  await page.evaluate(() => document.querySelector("#main [data-action]").focus());
  assert.ok(await inside());
  const hash = await page.evaluate(() => window.location.hash);
  await page.mouse.click(8, 8);
  assert.equal(await page.evaluate(() => window.location.hash), hash);
  assert.equal(await page.locator("#editor").evaluate((dialog) => dialog.open), true);
  // Escape closes it wherever the focus went, and the focus goes back to the opener.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press("Escape");
  // The focus goes back when the dialog's close event comes, a task after it closed.
  await page.waitForFunction(() => document.activeElement.dataset.action === "product");
  assert.equal(await page.locator("#editor").evaluate((dialog) => dialog.open), false);
  assert.equal(await page.locator("#editor-backdrop").isHidden(), true);
  assert.deepEqual(errors, []);
});
