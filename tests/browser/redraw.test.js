// A redraw after a change updates the area in place: the rows whose records did not change keep
// their very elements (and the focus stays on the control that acted), and after any sequence of
// changes the area is what a fresh draw of the same state shows, with no stale row left behind.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { makeDirectProduct, openWith, showAllPeriod } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { rules } from "../unit/screens-fixtures.js";

const browser = useBrowser();

/** The shop of the selling tests with three more products, so the products table has rows to keep. */
function shop() {
  const { state } = sellingShop();
  const more = ["Café", "Suco", "Pão"].map((name, i) =>
    makeDirectProduct({ id: `product-${i + 3}`, name, cost: 2, price: 4, stock: 5, shelf: 5 }),
  );
  return rules.validateState({ ...state, products: [...state.products, ...more] });
}

async function show(page, area) {
  await page.click(`a.nav-item[href="#${area}"]`);
  await page.waitForSelector(`a.nav-item.active[href="#${area}"]`);
  if (area === "sales" || area === "cash") await showAllPeriod(page);
}

// Remembers the keyed elements of the area (rows, cards) under their keys.
const markRows = (page) =>
  page.evaluate(() => {
    window.__rows = new Map([...document.querySelectorAll("#main [data-key]")].map((row) => [row.dataset.key, row]));
    return window.__rows.size;
  });

// The keys whose elements are gone or were replaced since `markRows`, and the keys drawn new.
const rowChanges = (page) =>
  page.evaluate(() => {
    const now = new Map([...document.querySelectorAll("#main [data-key]")].map((row) => [row.dataset.key, row]));
    const replaced = [...window.__rows].filter(([key, row]) => now.get(key) !== row).map(([key]) => key);
    const added = [...now.keys()].filter((key) => !window.__rows.has(key));
    return { replaced, added };
  });

// Waits for the toast to say `text` (an earlier toast may still be shown), or for a refusal.
async function toastSays(page, text) {
  await page.waitForFunction(
    (expected) =>
      document.getElementById("toast")?.textContent === expected || document.getElementById("form-error")?.textContent,
    text,
  );
  return page.evaluate(
    () => document.getElementById("form-error")?.textContent || document.getElementById("toast").textContent,
  );
}

async function book(page) {
  await page.click("#main .page-heading [data-action=sale]");
  await page.check('[aria-label="Selecionar Bolo"]');
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastSays(page, "Venda registrada."), "Venda registrada.");
}

async function stepUp(page, id) {
  const plus = `[data-id='${id}'][data-location='stock'][data-delta='1']`;
  await page.focus(plus);
  await page.keyboard.press("Enter");
  assert.equal(await toastSays(page, "Quantidade atualizada e salva."), "Quantidade atualizada e salva.");
  return plus;
}

async function payJose(page, amount) {
  await page.click('[aria-label="Ver conta de José da Silva"]');
  await page.click("#dialog-body [data-action=credit-receive]");
  await page.fill("#f-amount", amount);
  await page.selectOption("#f-method", "pix");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(
    await toastSays(page, "Pagamento registrado e saldo atualizado."),
    "Pagamento registrado e saldo atualizado.",
  );
  await page.keyboard.press("Escape");
}

// The area as a tree of tags, attributes in name order, texts and the fields' values.
const snapshot = (page) =>
  page.evaluate(() => {
    const walk = (node) => {
      if (node.nodeType === Node.TEXT_NODE) return node.data;
      if (node.nodeType !== Node.ELEMENT_NODE) return null;
      const attributes = [...node.attributes].map((a) => `${a.name}=${a.value}`).sort();
      const field = "value" in node && /^(INPUT|SELECT|TEXTAREA)$/.test(node.tagName) ? [node.value, node.checked] : [];
      return [node.tagName, attributes, field, [...node.childNodes].map(walk).filter((part) => part !== null)];
    };
    return walk(document.getElementById("main"));
  });

// The area drawn afresh from what is stored: the page loaded again on the same area.
async function freshDraw(page, area) {
  await page.reload();
  await page.waitForSelector("#main .page-heading");
  await show(page, area);
  await page.waitForTimeout(50);
  return snapshot(page);
}

test("a stepper click, a booking and payments keep the elements of the rows that did not change", async () => {
  const { page, errors, violations } = await openWith(browser, [shop()]);
  const cases = [
    {
      area: "products",
      act: async () => {
        const plus = await stepUp(page, "product-3");
        return page.$eval(plus, (button) => button === document.activeElement);
      },
      added: 0,
    },
    { area: "sales", act: () => book(page), added: 1 },
    {
      area: "sales",
      act: async () => {
        await page.click(".sales-table tbody tr:last-child [data-action='choose-payment']");
        const select = page.locator(".sales-table tbody tr:last-child select.payment-select");
        await select.focus();
        await select.selectOption("cash");
        assert.equal(await toastSays(page, "Forma de pagamento atualizada."), "Forma de pagamento atualizada.");
        return select.evaluate((element) => element === document.activeElement);
      },
      added: 0,
    },
    { area: "customers", act: () => payJose(page, "5"), added: 0 },
  ];
  for (const { area, act, added } of cases) {
    await show(page, area);
    assert.ok((await markRows(page)) >= 2, area);
    const focusStayed = await act();
    const changes = await rowChanges(page);
    assert.deepEqual(changes.replaced, [], area);
    assert.equal(changes.added.length, added, area);
    if (focusStayed !== undefined)
      assert.equal(focusStayed, true, `${area}: the focus stays on the control that acted`);
  }
  assert.deepEqual([errors, violations], [[], []]);
});

test("after stepper clicks, bookings, payments and deletions each area equals a fresh draw", async () => {
  const { page, errors, violations } = await openWith(browser, [shop()]);
  await show(page, "products");
  await stepUp(page, "product-1");
  await stepUp(page, "product-4");
  await page.click("[data-action='delete-product'][data-id='product-5']");
  await page.click("#product-delete-form button[type='submit']");
  assert.equal(
    await toastSays(page, "Produto excluído. O histórico foi preservado."),
    "Produto excluído. O histórico foi preservado.",
  );
  const products = await snapshot(page);
  assert.deepEqual(products, await freshDraw(page, "products"));

  await show(page, "sales");
  await book(page);
  await book(page);
  const newest = await page.getAttribute(".sales-table tbody tr:first-child", "data-key");
  await page.click(`[data-action="delete-sale"][data-id="${newest}"]`);
  await page.click("#dialog-body button[type=submit]");
  await page.waitForSelector(`.sales-table tbody tr[data-key="${newest}"]`, { state: "detached" });
  const sales = await snapshot(page);
  assert.deepEqual(sales, await freshDraw(page, "sales"));

  await show(page, "customers");
  await payJose(page, "12");
  await payJose(page, "3");
  const customers = await snapshot(page);
  assert.deepEqual(customers, await freshDraw(page, "customers"));
  assert.deepEqual([errors, violations], [[], []]);
});
