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

// Remembers the keyed elements of the area (rows, cards) under their keys, marks each with an
// attribute no markup writes, and watches which elements leave their place.
const markRows = (page) =>
  page.evaluate(() => {
    window.__rows = new Map([...document.querySelectorAll("#main [data-key]")].map((row) => [row.dataset.key, row]));
    for (const row of window.__rows.values()) row.setAttribute("data-test-mark", "");
    window.__moved = new Set();
    window.__observer = new MutationObserver((records) => {
      for (const record of records) for (const node of record.removedNodes) window.__moved.add(node);
    });
    window.__observer.observe(document.getElementById("main"), { childList: true, subtree: true });
    return window.__rows.size;
  });

// Since `markRows`: the keys whose elements are gone or were replaced, the keys drawn new, the
// kept elements taken out of their place (even if put back), and the kept elements that were
// drawn again (their mark is gone), which a redraw does only to the rows that changed.
const rowChanges = (page) =>
  page.evaluate(() => {
    window.__observer
      .takeRecords()
      .forEach((record) => record.removedNodes.forEach((node) => window.__moved.add(node)));
    window.__observer.disconnect();
    const now = new Map([...document.querySelectorAll("#main [data-key]")].map((row) => [row.dataset.key, row]));
    const replaced = [...window.__rows].filter(([key, row]) => now.get(key) !== row).map(([key]) => key);
    const added = [...now.keys()].filter((key) => !window.__rows.has(key));
    const kept = [...window.__rows].filter(([key, row]) => now.get(key) === row);
    const moved = kept.filter(([, row]) => window.__moved.has(row)).map(([key]) => key);
    const redrawn = kept.filter(([, row]) => !row.hasAttribute("data-test-mark")).map(([key]) => key);
    return { replaced, added, moved, redrawn };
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
  // `redrawn`: the rows whose record changed, the only ones the redraw touches.
  const cases = [
    {
      area: "products",
      act: async () => {
        const plus = await stepUp(page, "product-3");
        return page.$eval(plus, (button) => button === document.activeElement);
      },
      added: 0,
      redrawn: ["product-3"],
    },
    { area: "sales", act: () => book(page), added: 1, redrawn: [] },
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
      redrawn: "the row of the select",
    },
    { area: "customers", act: () => payJose(page, "5"), added: 0, redrawn: "José's row" },
  ];
  for (const { area, act, added, redrawn } of cases) {
    await show(page, area);
    assert.ok((await markRows(page)) >= 2, area);
    const focusStayed = await act();
    const changes = await rowChanges(page);
    assert.deepEqual(changes.replaced, [], area);
    assert.equal(changes.added.length, added, area);
    assert.deepEqual(changes.moved, [], `${area}: no kept row leaves its place`);
    if (Array.isArray(redrawn)) assert.deepEqual(changes.redrawn, redrawn, area);
    else assert.equal(changes.redrawn.length, 1, `${area}: only ${redrawn} is drawn again`);
    if (focusStayed !== undefined)
      assert.equal(focusStayed, true, `${area}: the focus stays on the control that acted`);
  }
  assert.deepEqual([errors, violations], [[], []]);
});

test("a redraw leaves an open <details>, a field's text and selection and the scroll as the user left them", async () => {
  const { state } = sellingShop();
  const recipes = ["Quiche", "Pudim", "Empada", "Coxinha", "Esfiha", "Pastel"].map((name, i) =>
    makeDirectProduct({ id: `recipe-${i}`, name, type: "recipe", price: 20, cost: null }),
  );
  const { page, errors, violations } = await openWith(browser, [
    rules.validateState({ ...state, products: [...state.products, ...recipes] }),
  ]);
  await page.setViewportSize({ width: 1280, height: 500 });
  await show(page, "recipes");
  // The list drawn by the search box first, so the redraw finds cards drawn by other means.
  await page.fill("#recipe-search", "Pud");
  await page.waitForSelector('#main [data-key="recipe-0"]', { state: "detached" });
  await page.fill("#recipe-search", "");
  await page.waitForSelector('#main [data-key="recipe-0"]');
  await page.click('[aria-label="Ver ingredientes de Pudim"]');
  await page.click("[data-action='delete-recipe'][data-id='recipe-5']");
  await page.click("#recipe-delete-form button[type='submit']");
  await page.waitForSelector('#main [data-key="recipe-5"]', { state: "detached" });
  assert.equal(await page.$eval('#main [data-key="recipe-1"] details', (details) => details.open), true);

  await show(page, "products");
  await page.fill("#product-search", "o");
  await page.waitForSelector('#main [data-key="product-3"]', { state: "detached" });
  const left = () =>
    page.evaluate(() => {
      const search = /** @type {HTMLInputElement} */ (document.getElementById("product-search"));
      return { text: search.value, selection: [search.selectionStart, search.selectionEnd], scroll: scrollY };
    });
  await page.$eval("#product-search", (search) => /** @type {HTMLInputElement} */ (search).setSelectionRange(0, 1));
  await page.evaluate(() => scrollTo(0, 150));
  const plus = "[data-id='product-1'][data-location='stock'][data-delta='1']";
  await page.$eval(plus, (button) => /** @type {HTMLElement} */ (button).focus({ preventScroll: true }));
  const before = await left();
  assert.deepEqual(before, { text: "o", selection: [0, 1], scroll: 150 });
  await page.keyboard.press("Enter");
  assert.equal(await toastSays(page, "Quantidade atualizada e salva."), "Quantidade atualizada e salva.");
  assert.deepEqual(await left(), before);
  assert.deepEqual([errors, violations], [[], []]);
});

test("after stepper clicks, bookings, payments and deletions each area equals a fresh draw", async () => {
  const { page, errors, violations } = await openWith(browser, [shop()]);
  await show(page, "products");
  // The table drawn by the search box, then a row taken out behind the redraw's back: the next
  // redraws put everything back as drawn afresh.
  await page.fill("#product-search", "Café");
  await page.waitForSelector("#products-table tbody tr:only-child");
  await page.fill("#product-search", "");
  await page.waitForSelector("#products-table tbody tr:nth-child(2)");
  await page.$eval("#products-table tbody tr:nth-child(2)", (row) => row.remove());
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
