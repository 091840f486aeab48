// The catalogue screens in the page: materials, the product editor, products with their
// steppers, recipe cards, and the restock editor. Each case starts from a small stored state.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import {
  ROOT,
  makeDirectProduct,
  makeState,
  focusedActionOnceIs,
  installation,
  openWith,
  toastText,
} from "../fixtures/screens-page.js";

const browser = useBrowser();
const HOSTILE = "<img src=x onerror=window.__hit=1> A&B";

const flour = { id: "material-1", name: "Farinha", quantity: 1, unit: "kg", useUnit: "g", total: 40 };
const hour = { id: "material-2", name: "Hora de trabalho", quantity: 10, unit: "h", useUnit: "h", total: 200 };

function recipeProduct(fields = {}) {
  return makeDirectProduct({
    id: "product-2",
    name: "Pão de queijo",
    type: "recipe",
    cost: null,
    price: 5,
    recipe: [{ materialId: "material-1", quantity: 100 }],
    additionalCosts: undefined,
    ...fields,
  });
}

const stored = (page) => page.evaluate((key) => localStorage.getItem(key), ROOT);
const dialogOpen = (page) => page.$eval("#editor", (dialog) => dialog.open);

async function go(page, area) {
  await page.click(`.nav-item[href='#${area}']`);
  await page.waitForSelector(`.nav-item[href='#${area}'][aria-current='page']`);
}

test("materials: list, search folding, editor refusals and save, delete and restore", async () => {
  const state = makeState({ materials: [flour, { ...hour, name: HOSTILE }] });
  const { page } = await openWith(browser, [state]);
  await go(page, "materials");
  assert.equal(await page.textContent("#material-count"), "2 materiais");
  assert.match(await page.textContent("tr[data-material-name='Farinha']"), /1 kg.*R\$\s40,00.*R\$\s0,04 \/ g/);
  assert.equal(await page.$eval(`tr[data-material-name='${HOSTILE}'] strong`, (cell) => cell.textContent), HOSTILE);
  await page.fill("#material-search", "  FARINHA ");
  assert.equal(await page.textContent("#material-count"), "1 material");
  await page.fill("#material-search", "zzz");
  assert.equal(await page.isVisible("#material-search-empty"), true);

  const before = await stored(page);
  await page.click("[data-action='material']");
  assert.equal(await page.evaluate(() => document.activeElement.id), "f-name");
  await page.fill("#f-name", "farinha");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#form-error"), "Já existe um material com esse nome.");
  await page.fill("#f-name", "Açúcar");
  await page.selectOption("#f-unit", "");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#form-error"), "Selecione a unidade da compra.");
  await page.fill("#f-quantity", "1.234,5");
  await page.fill("#f-total", "12,3.4");
  await page.selectOption("#f-unit", "g");
  await page.click("#material-form button[type='submit']");
  assert.equal(
    await page.textContent("#f-total + #form-error"),
    "Preencha “Valor total da compra (R$)” com um número válido, como 1.234,56.",
  );
  assert.equal(await page.evaluate(() => document.activeElement.id), "f-total");
  assert.equal(await dialogOpen(page), true);
  assert.equal(await stored(page), before, "nothing committed");
  await page.fill("#f-total", "61,73");
  await page.click("#material-form button[type='submit']");
  assert.equal(await toastText(page), "Material salvo. Os custos das fichas foram atualizados.");
  assert.equal(await focusedActionOnceIs(page, "material"), "material", "focus back on the opener");
  const saved = JSON.parse(await stored(page)).materials.find((material) => material.name === "Açúcar");
  assert.deepEqual(
    { ...saved, id: "" },
    { id: "", name: "Açúcar", quantity: 1234.5, unit: "g", useUnit: "g", total: 61.73 },
  );

  await page.click(`[data-action='delete-material'][data-id='${saved.id}']`);
  await page.click("#material-delete-form button[type='submit']");
  assert.equal(await toastText(page), "Material excluído. Você pode restaurá-lo no final da lista.");
  await page.click("[data-action='restore-material']");
  assert.equal(await toastText(page), "Material restaurado.");
  assert.equal(await page.evaluate(() => window.__hit), undefined);
});

test("a material in use opens the usage notice; a changed base unit shows the earlier measure", async () => {
  const pending = recipeProduct({
    recipe: [{ materialId: "material-1", quantity: null, previousMeasure: { quantity: 1.5, unit: "un" } }],
  });
  const state = makeState({ materials: [flour], products: [pending] });
  const { page } = await openWith(browser, [state]);
  await go(page, "materials");
  await page.click("[data-action='delete-material'][data-id='material-1']");
  assert.equal(await page.textContent("#dialog-title"), "Material em uso");
  assert.match(await page.textContent("#dialog-body"), /Farinha está vinculado a 1 produto, em fichas.*Pão de queijo/);
  await page.click("#dialog-body [data-action='close']");
  await go(page, "recipes");
  await page.click(".ingredients summary");
  assert.equal(await page.textContent(".ingredient-list strong"), "A preencher g (antes: 1.5 un)");
  await page.fill("#recipe-search", "pao");
  assert.equal(await page.textContent("#recipe-count"), "1 ficha");
});

test("product editor: live preview, refusals in the form, recipe and resale saved", async () => {
  const state = makeState({ settings: { fees: 0, goal: 35 }, materials: [flour, hour] });
  const { page } = await openWith(browser, [state]);
  await go(page, "products");
  await page.click("[data-action='product']");
  await page.fill("#f-name", "Refrigerante");
  await page.fill("#f-purchaseQuantity", "12");
  await page.fill("#f-purchaseTotal", "44");
  assert.equal(await page.inputValue("#f-cost"), "3,6667");
  assert.match(await page.textContent("#product-preview"), /Custo total por unidade\s*R\$\s3,67/);
  await page.fill("#f-price", "0");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#form-error"), "Informe o preço anunciado, de pelo menos R$ 0,01.");
  await page.fill("#f-price", "6,50");
  await page.keyboard.press("Enter");
  assert.equal(await toastText(page), "Produto cadastrado.");
  const resale = JSON.parse(await stored(page)).products[0];
  assert.equal(resale.cost, 44 / 12);

  await go(page, "recipes");
  await page.click("[data-action='recipe']");
  await page.fill("#f-name", "Bolo <b>A&B</b>");
  await page.fill("#f-price", "31,54");
  await page.click("#add-ingredient");
  await page.click("#product-form button[type='submit']");
  assert.equal(
    await page.textContent("#form-error"),
    "Selecione o ingrediente de cada linha ou remova as linhas vazias.",
  );
  await page.selectOption("#ingredient-rows .picker-box", "material-1");
  await page.fill("#ingredient-rows .line-quantity", "500");
  assert.match(await page.textContent("#product-preview"), /Custo por unidade\s*R\$\s20,00/);
  await page.click("#product-form button[type='submit']");
  assert.equal(await toastText(page), "Produto cadastrado.");
  assert.equal(await page.textContent(".recipe-card h2"), "Bolo <b>A&B</b>");
});

test("recipe editor: the ingredient search narrows the list, the arrows move among matches, Enter takes one", async () => {
  const material = (id, name) => ({ ...flour, id, name });
  const materials = [
    material("material-5", "Manteiga sem sal"),
    material("material-6", "Ovos"),
    material("material-7", "Ovos caipira"),
    flour,
  ];
  const { page } = await openWith(browser, [makeState({ materials })]);
  await go(page, "recipes");
  await page.click("[data-action='recipe']");
  await page.fill("#f-name", "Omelete");
  await page.click("#add-ingredient");
  const options = () =>
    page.$$eval("#ingredient-rows .picker-box option", (list) => list.map((option) => option.textContent));
  await page.keyboard.type("ovos");
  assert.deepEqual(await options(), ["Selecione um ingrediente", "Ovos", "Ovos caipira"]);
  const steps = [
    ["ArrowDown", "material-6"],
    ["ArrowDown", "material-7"],
    ["ArrowDown", "material-7"],
    ["ArrowUp", "material-6"],
  ];
  for (const [key, chosen] of steps) {
    await page.keyboard.press(key);
    assert.deepEqual(
      [
        await page.inputValue("#ingredient-rows .picker-box"),
        await page.evaluate(() => document.activeElement?.className),
      ],
      [chosen, "picker-search"],
      key,
    );
  }
  await page.keyboard.press("Enter");
  assert.deepEqual(
    [
      await page.textContent("#ingredient-rows .picker summary"),
      await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      await page.isVisible("#editor"),
      await page.textContent("#form-error"),
    ],
    ["Ovos", "Quantidade do componente", true, ""],
  );
  await page.fill("#ingredient-rows .line-quantity", "3");
  await page.click("#ingredient-rows .picker summary");
  await page.fill("#ingredient-rows .picker-search", "xyz");
  assert.deepEqual(await options(), ["Selecione um ingrediente"]);
  assert.equal(await page.isVisible("#ingredient-rows .picker-none"), true);
  await page.fill("#ingredient-rows .picker-search", "");
  assert.equal((await options()).length, 5);
});

test("the 10,001st product is refused with the sentence of the full list, and nothing is stored", async () => {
  const products = Array.from({ length: 10_000 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: `Produto ${i}` }),
  );
  // Loading ten thousand products and drawing the first screen may take longer than the usual
  // limit on a busy machine, so the longer one holds from the first load on.
  const { page } = await browser.openPage({ storage: installation([makeState({ products })]), path: null });
  page.setDefaultTimeout(60_000);
  page.setDefaultNavigationTimeout(60_000);
  await page.goto(browser.url());
  await page.waitForSelector("#main .page-heading");
  // The editor opens from the recipe cards, which hold none of these products: ten thousand
  // rows of the products screen would only slow the test down.
  await go(page, "recipes");
  const before = await stored(page);
  // The page started on the stored ten thousand, not on an empty store.
  assert.equal(JSON.parse(before).products.length, 10_000);
  await page.click("[data-action='recipe']");
  await page.waitForSelector("#editor[open] #f-price");
  await page.fill("#f-name", "Mais um");
  await page.fill("#f-price", "5");
  await page.keyboard.press("Enter");
  // Wait for any refusal, not only the list's, or for the dialog to close: either way the
  // assertions below then say what happened instead of a bare timeout.
  await page.waitForFunction(
    () => !document.querySelector("#editor")?.open || !!document.querySelector("#editor .form-error:not(:empty)"),
  );
  const refusals = await page.$$eval("#editor .form-error:not(:empty)", (lines) =>
    lines.map((line) => `${line.id}: ${line.textContent}`),
  );
  assert.deepEqual(refusals, ["form-error: Este negócio atingiu o limite de 10.000 produtos."]);
  assert.equal(await dialogOpen(page), true);
  assert.equal(await stored(page), before);
});

test("steppers keep search, filter and focus; their ends are disabled; delete and restore a product", async () => {
  const full = makeDirectProduct({ id: "product-1", name: "Bolo de cenoura", stock: 1, shelf: 1_000_000_000 });
  const other = makeDirectProduct({ id: "product-3", name: "Suco", cost: 2 });
  const state = makeState({ products: [full, other, recipeProduct()], materials: [flour] });
  const { page } = await openWith(browser, [state]);
  await go(page, "products");
  assert.equal(await page.isDisabled("[data-id='product-1'][data-location='shelf'][data-delta='1']"), true);
  await page.fill("#product-search", "bolo");
  await page.selectOption("#product-filter", "direct");
  const minus = "[data-id='product-1'][data-location='stock'][data-delta='-1']";
  await page.focus(minus);
  await page.keyboard.press("Enter");
  assert.equal(await toastText(page), "Quantidade atualizada e salva.");
  assert.equal(await page.inputValue("#product-search"), "bolo");
  assert.equal(await page.inputValue("#product-filter"), "direct");
  assert.equal(await page.isDisabled(minus), true);
  assert.equal(
    await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
    "Aumentar estoque de Bolo de cenoura",
  );
  await page.fill("#product-search", "pao");
  assert.equal(await page.textContent("#products-table .empty strong"), "Nenhum produto encontrado");

  await page.fill("#product-search", "");
  await page.selectOption("#product-filter", "all");
  await page.click("[data-action='delete-product'][data-id='product-2']");
  await page.click("#product-delete-form button[type='submit']");
  assert.equal(await toastText(page), "Produto excluído. O histórico foi preservado.");
  await go(page, "recipes");
  await page.click("[data-action='restore-recipe']");
  assert.equal(await toastText(page), "Ficha e produto restaurados.");
});

test("restock: an existing product, a new product and a payment in one batch; refusals keep the dialog", async () => {
  const soda = makeDirectProduct({ id: "product-1", name: "Refrigerante", cost: 3, price: 6, stock: 2 });
  const state = makeState({ products: [soda, recipeProduct()], materials: [flour] });
  const { page } = await openWith(browser, [state]);
  await go(page, "products");
  await page.click("[data-action='restock']");
  assert.equal(await page.$eval("#editor", (dialog) => dialog.classList.contains("restock-dialog")), true);
  assert.equal(await page.textContent("#restock-total"), "R$\u00a00,00");
  await page.fill("#restock-rows input[type='search']", "pao");
  assert.equal(await page.isVisible("#restock-rows .picker-none"), true, "recipe products are never offered");
  await page.fill("#restock-rows input[type='search']", "");
  await page.click("[data-action='restock-choose'][data-id='product-1']");
  // The quantity starts empty, so what is typed is the quantity.
  assert.equal(await page.inputValue("#restock-qty-1"), "");
  await page.click("#restock-qty-1");
  await page.keyboard.type("12");
  await page.fill("#restock-paid-1", "44");
  assert.equal(await page.textContent(".restock-unit-cost"), "R$\u00a03,67");
  await page.click("#restock-new");
  assert.equal(await page.inputValue("#restock-qty-2"), "");
  await page.fill("[data-field='name']", "Água <b>");
  await page.fill("#restock-qty-2", "6");
  await page.fill("#restock-paid-2", "6");
  await page.fill("#restock-price-2", "2");
  await page.check("#restock-paid-now");
  assert.equal(await page.inputValue("#restock-payment-amount"), "50");
  const before = await stored(page);
  await page.click("#restock-add");
  await page.click("#restock-form button[type='submit']");
  assert.equal(await page.textContent("#form-error"), "Selecione o produto de cada item ou remova as linhas vazias.");
  assert.equal(await stored(page), before);
  await page.click(".restock-row:last-child [data-action='restock-remove']");
  await page.click("#restock-form button[type='submit']");
  assert.equal(await toastText(page), "Reposição salva e pagamento lançado no Caixa diário.");
  const next = JSON.parse(await stored(page));
  assert.equal(next.products.find((product) => product.id === "product-1").stock, 14);
  assert.equal(next.products.find((product) => product.name === "Água <b>").stock, 6);
  assert.deepEqual(
    next.cash.map((entry) => [entry.outflow, entry.note]),
    [[50, "Reposição de produtos"]],
  );
});

test("restock: the add buttons stop at 100 rows", async () => {
  const state = makeState({ products: [makeDirectProduct({ id: "product-1", name: "Suco" })] });
  const { page } = await openWith(browser, [state]);
  await go(page, "products");
  await page.click("[data-action='restock']");
  await page.evaluate(() => {
    for (let i = 0; i < 120; i += 1) document.getElementById("restock-add").click();
  });
  assert.equal(await page.$$eval(".restock-row", (rows) => rows.length), 100);
  assert.equal(await page.isDisabled("#restock-add"), true);
  assert.equal(await page.isDisabled("#restock-new"), true);
  await page.click(".restock-row:last-child [data-action='restock-remove']");
  assert.equal(await page.isDisabled("#restock-new"), false);

  // Left at its bottom, the dialog opens again at its top.
  await page.$eval("#editor", (dialog) => dialog.scrollTo(0, dialog.scrollHeight));
  assert.ok((await page.$eval("#editor", (dialog) => dialog.scrollTop)) > 0);
  await page.keyboard.press("Escape");
  await page.click("[data-action='restock']");
  assert.equal(await page.$eval("#editor", (dialog) => dialog.scrollTop), 0);
});
