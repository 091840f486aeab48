import { test } from "node:test";
import assert from "node:assert/strict";
import { costPerUse, quantity, readNumber, NOT_A_NUMBER } from "../../frontend/app/formats.js";
import {
  boughtText,
  costPerUseText,
  materialMatches,
  materialRecord,
  savedMessage,
} from "../../frontend/app/screens/materials.js";
import { previewFigures, purchaseCostText } from "../../frontend/app/screens/product-editor.js";
import { productMatches, recipeMatches, statusBadge, visibleProducts } from "../../frontend/app/screens/products.js";
import { restockItems, restockSummary, ROW_WITHOUT_PRODUCT } from "../../frontend/app/screens/restock.js";
import { makeDirectProduct, makeState, rules } from "./screens-fixtures.js";

const NBSP = "\u00a0";

test("the preview gives the worked example: cost 20.50 with fees and margin goal of 35% suggests R$ 31,54", () => {
  const state = makeState({ settings: { fees: 0, goal: 35 } });
  const product = makeDirectProduct({ cost: 20.5, price: 31.54 });
  const figures = previewFigures(rules, state, product);
  assert.deepEqual(
    [figures.costLabel, figures.cost, figures.suggested],
    ["Custo total por unidade", `R$${NBSP}20,50`, `R$${NBSP}31,54`],
  );
  const unknown = previewFigures(rules, state, makeDirectProduct({ cost: null, type: "recipe", recipe: [] }));
  assert.deepEqual(
    [unknown.costLabel, unknown.cost, unknown.suggested, unknown.margin],
    ["Custo por unidade", "—", "—", "—"],
  );
  const tooCostly = previewFigures(
    rules,
    makeState({ settings: { fees: 50, goal: 50 } }),
    makeDirectProduct({ cost: 1 }),
  );
  assert.equal(tooCostly.suggested, "Revisar custos");
  assert.equal(purchaseCostText(rules, "12", "44"), "3,6667");
  assert.equal(purchaseCostText(rules, "12", ""), "");
});

test("quantities and the cost per use are written the pt-BR way", () => {
  const cases = [
    [quantity(1234.5678), "1.234,568"],
    [quantity(0.5), "0,5"],
    [quantity(1000000), "1.000.000"],
    [costPerUse(0.04), `R$${NBSP}0,04`],
    [costPerUse(10 / 3), `R$${NBSP}3,3333`],
    [costPerUse(2), `R$${NBSP}2,00`],
    [costPerUse(null), "—"],
    [boughtText({ quantity: null, unit: "kg" }), "A preencher kg"],
    [boughtText({ quantity: 1, unit: "l" }), "1 L"],
    [boughtText({ quantity: 500, unit: "ml" }), "500 ml"],
    [costPerUseText(rules, { quantity: null, unit: "kg", total: 10 }), "— / g"],
    [costPerUseText(rules, { quantity: 1, unit: "kg", total: 40 }), `R$${NBSP}0,04 / g`],
  ];
  for (const [actual, expected] of cases) assert.equal(actual, expected);
});

test("a typed number is read the way a Brazilian user means it, or refused", () => {
  const cases = [
    ["1.234,56", 1234.56],
    ["1234,56", 1234.56],
    ["1234.56", 1234.56],
    ["1.234", 1234],
    ["1.234.567", 1234567],
    ["0.125", 0.125],
    ["1,5", 1.5],
    ["", null],
    ["  ", null],
  ];
  for (const [text, expected] of cases) assert.equal(readNumber(text), expected, text);
  for (const text of ["12.34.5", "1,2,3", "abc", "1e3", "R$ 5", "1.23,4"]) {
    assert.throws(() => readNumber(text), { message: NOT_A_NUMBER }, text);
  }
});

test("each screen folds its search its own way", () => {
  const cases = [
    ["products", productMatches, "Bolo de cenoura", "bolo", true],
    ["products", productMatches, "Pão", "pao", false],
    ["products", productMatches, "Pão", "PÃO", true],
    ["products", productMatches, "Bolo", "bolo ", false],
    ["recipes", recipeMatches, "Pão de queijo", "pao", true],
    ["recipes", recipeMatches, "Bolo de cenoura", " bolo ", true],
    ["materials", materialMatches, "Açúcar", "  ACUCAR ", true],
    ["materials", materialMatches, "Farinha", "sal", false],
  ];
  for (const [screen, matches, name, query, expected] of cases) {
    assert.equal(matches(name, query), expected, `${screen}: ${query} in ${name}`);
  }
});

test("status badges and the below-goal filter", () => {
  const cases = [
    ["Preencher custos", "badge warning"],
    ["Revisar custos", "badge warning"],
    ["Abaixo da meta", "badge warning"],
    ["Sem preço", "badge neutral"],
    ["Meta atingida", "badge"],
  ];
  for (const [status, classes] of cases)
    assert.equal(String(statusBadge(status)), `<span class="${classes}">${status}</span>`);
  const state = makeState({
    settings: { goal: 40 },
    products: [
      makeDirectProduct({ id: "product-1", name: "Barato", cost: 9, price: 10 }),
      makeDirectProduct({ id: "product-2", name: "Sem preço", cost: 1, price: 0 }),
      makeDirectProduct({ id: "product-3", name: "Bom", cost: 1, price: 10 }),
    ],
  });
  assert.deepEqual(
    visibleProducts(rules, state, "", "below").map((product) => product.name),
    ["Barato"],
  );
});

test("a material record keeps a stored base unit and says when the base changed", () => {
  const stored = { id: "material-1", name: "Leite", quantity: 1, unit: "l", useUnit: "ml", total: 5 };
  const state = makeState({ materials: [stored] });
  const kept = materialRecord(rules, state, stored, { name: " Leite ", quantity: "", unit: "", total: "" });
  assert.deepEqual(kept, { id: "material-1", name: "Leite", quantity: null, unit: null, useUnit: "ml", total: null });
  const weighed = materialRecord(rules, state, stored, { name: "Leite", quantity: "1", unit: "kg", total: "5" });
  assert.equal(
    savedMessage(rules, stored, weighed),
    "Material salvo. Revise nas fichas as quantidades da nova unidade.",
  );
  const same = materialRecord(rules, state, stored, { name: "Leite", quantity: "1000", unit: "ml", total: "5" });
  assert.equal(savedMessage(rules, stored, same), "Material salvo. Os custos das fichas foram atualizados.");
});

test("the restock summary counts rows with a product and refuses rows without one or refused by the rule", () => {
  const summary = restockSummary([
    { product: "product-1", quantity: "12", total: "44" },
    { product: "__new__", quantity: "3", total: "" },
    { product: "", quantity: "5", total: "10" },
  ]);
  assert.deepEqual(summary, { items: 2, units: 15, total: 44, unitCosts: [`R$${NBSP}3,67`, "—", "—"] });

  const row = (fields) => ({ product: "product-1", name: "", quantity: "1", total: "2", price: "", ...fields });
  assert.throws(() => restockItems([row({}), row({ product: "" })]), { message: ROW_WITHOUT_PRODUCT });
  // A number typed wrongly is named by its row, and points at its field by the row's number.
  const typedWrong = [
    [
      row({ total: "1,2,3" }),
      "Preencha o valor da compra do item 2 com um número válido, como 1.234,56.",
      "restock-paid-7",
    ],
    [
      row({ quantity: "0" }),
      "Preencha a quantidade do item 2 com um número inteiro de 1 a 1.000.000.",
      "restock-qty-7",
    ],
    [
      row({ quantity: "1,5" }),
      "Preencha a quantidade do item 2 com um número inteiro de 1 a 1.000.000.",
      "restock-qty-7",
    ],
    [
      row({ price: "0" }),
      `Preencha o preço de venda do item 2 com um valor de R$${NBSP}0,01 a R$${NBSP}1.000.000.000,00, com até duas casas decimais.`,
      "restock-price-7",
    ],
  ];
  for (const [second, message, field] of typedWrong) {
    assert.throws(
      () => restockItems([row({}), { ...second, n: "7" }]),
      { name: "FieldError", message, field },
      message,
    );
  }
  assert.deepEqual(restockItems([row({ quantity: "1.000", total: "1.250,00", price: "2,5" })]), [
    { productId: "product-1", quantity: 1000, total: 1250, price: 2.5 },
  ]);
  const state = makeState({ products: [makeDirectProduct({ id: "product-1", name: "Suco" })] });
  const refusals = [
    [[row({}), row({})], "Item 2: este produto já está na lista. Some as quantidades na mesma linha."],
    [
      [row({}), row({ product: "__new__", name: " suco ", price: "3" })],
      "Item 2: já existe um produto com esse nome. Selecione o cadastro existente ou restaure-o.",
    ],
  ];
  for (const [rows, message] of refusals) {
    assert.throws(() => rules.restockProducts(state, restockItems(rows), null), { message });
  }
});
