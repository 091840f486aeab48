// The sale editor's bookkeeping, by tables: the total that follows the items, the earlier
// adjustment of a sale being edited, the fee and extras already counted, the input record.

import { test } from "node:test";
import assert from "node:assert/strict";

import {
  countedFee,
  extrasOf,
  followedTotal,
  movedTotal,
  orderInput,
  parseAmount,
  priceAdjustment,
  startingBook,
} from "../../frontend/app/screens/sale-order.js";
import { rules } from "./screens-fixtures.js";

test("amounts typed the Brazilian way are read as they mean, and doubtful ones are refused", () => {
  const cases = [
    ["", 0],
    ["12", 12],
    ["12,5", 12.5],
    ["12.50", 12.5],
    [" 1.234,56 ", 1234.56],
    ["1.234", 1234],
    ["1.250,00", 1250],
    ["1.234.567", 1234567],
    ["1234.56", 1234.56],
    ["1,234.56", NaN],
    ["1.2.3,4", NaN],
    ["12,3,4", NaN],
    ["-5", NaN],
    ["R$ 5", NaN],
    ["1e3", NaN],
  ];
  for (const [typed, expected] of cases) assert.deepEqual(parseAmount(typed), expected, typed);
});

test("the total follows products, adjustment, fee and extras, and empties when not above 0", () => {
  const cases = [
    [{ products: 30, adjustment: 0, fee: 0, extras: 0 }, 30],
    [{ products: 30, adjustment: 0, fee: 5, extras: 0 }, 35],
    [{ products: 30, adjustment: -2, fee: 0, extras: 3.5 }, 31.5],
    [{ products: 0.1, adjustment: 0, fee: 0.2, extras: 0 }, 0.3],
    [{ products: 10, adjustment: -10, fee: 0, extras: 0 }, ""],
    [{ products: 0, adjustment: 0, fee: 0, extras: 0 }, ""],
  ];
  for (const [parts, expected] of cases) assert.equal(followedTotal(parts), expected, JSON.stringify(parts));
});

test("the adjustment of an existing sale is its discount or surcharge over items, fee and extras", () => {
  const item = (unitPrice, quantity) => ({ unitPrice, quantity });
  const cases = [
    ["a new sale", undefined, [], 0],
    ["two units at 10 charged 18", { total: 18 }, [item(10, 2)], -2],
    ["with a fee of 5 and extras of 3.5", { total: 38.5, deliveryFee: 5, extras: { amount: 3.5 } }, [item(10, 3)], 0],
    ["a surcharge of 0.10 over cents", { total: 3.4, deliveryFee: 0 }, [item(1.1, 3)], 0.1],
    ["a sale without products", { total: 15 }, [], 15],
  ];
  for (const [name, sale, items, expected] of cases) assert.equal(priceAdjustment(sale, items), expected, name);
});

test("the fee and extras counted at the start are those the sale already holds", () => {
  const cases = [
    ["a new delivery", undefined, { manual: false, delivery: true, fee: 4 }, 4, 0],
    ["a new pickup", undefined, { manual: false, delivery: false, fee: 4 }, 0, 0],
    [
      "an edited delivery with extras",
      { total: 20, deliveryFee: 6, extras: { amount: 2.5 } },
      { manual: false, delivery: true, fee: 6 },
      6,
      2.5,
    ],
    ["an edited sale of older form", { total: 20 }, { manual: false, delivery: false, fee: 4 }, 0, 0],
  ];
  for (const [name, sale, start, fee, extras] of cases) {
    const book = startingBook(sale, [], start);
    assert.deepEqual([book.lastDeliveryFee, book.lastExtrasAmount], [fee, extras], name);
  }
});

test("a total of the user's own moves by the change of the fee or extras; a followed one is left", () => {
  const cases = [
    ["Delivery ticked at 5", { manualTotal: true, total: "30", before: 0, after: 5 }, 35],
    ["typed 32 then Delivery cleared", { manualTotal: true, total: "32", before: 5, after: 0 }, 27],
    ["extras from 3.5 to 5", { manualTotal: true, total: "33,5", before: 3.5, after: 5 }, 35],
    ["the move leaves nothing", { manualTotal: true, total: "5", before: 5, after: 0 }, ""],
    ["an empty total", { manualTotal: true, total: "", before: 0, after: 4 }, 4],
    ["a followed total", { manualTotal: false, total: "30", before: 0, after: 5 }, undefined],
  ];
  for (const [name, change, expected] of cases) assert.equal(movedTotal(change), expected, name);
  assert.deepEqual(
    [countedFee(true, "5"), countedFee(false, "5"), countedFee(true, ""), countedFee(true, "x")],
    [5, 0, 0, 0],
  );
});

test("extras lines keep rows with a description or an amount and sum in centavos", () => {
  const { lines, sum } = extrasOf([
    { description: " Bacon ", amount: "0.1" },
    { description: "", amount: "" },
    { description: "   ", amount: "0" },
    { description: "", amount: "0,2" },
    { description: "Vela", amount: "" },
  ]);
  assert.deepEqual(lines, [
    { description: "Bacon", amount: 0.1 },
    { description: "", amount: 0.2 },
    { description: "Vela", amount: 0 },
  ]);
  assert.equal(sum, 0.3);
});

const form = {
  manual: false,
  description: "",
  rows: [{ productId: "product-1", quantity: "3", origin: "shelf" }],
  total: "35",
  date: "2024-03-01",
  customerName: "Ana <b>",
  paymentMethod: "pix",
  isCredit: false,
  customerId: "",
  delivery: true,
  deliveryFee: "5",
  extras: [{ description: "", amount: "" }],
};

test("the input record for each kind of sale", () => {
  const cases = [
    [
      "an order paid at once",
      {},
      {
        manual: false,
        items: [{ productId: "product-1", quantity: 3, origin: "shelf" }],
        paymentMethod: "pix",
        isCredit: false,
      },
    ],
    [
      "a credit order",
      { isCredit: true, customerId: "customer-1" },
      { paymentMethod: "", isCredit: true, customerId: "customer-1" },
    ],
    [
      "a sale without products, rows ticked or not",
      { manual: true, description: "Conserto" },
      { manual: true, description: "Conserto", items: [] },
    ],
    [
      "with an extra",
      { extras: [{ description: " Bacon ", amount: "3,50" }] },
      { extras: { items: [{ description: "Bacon", amount: 3.5 }] } },
    ],
  ];
  for (const [name, change, expected] of cases) {
    const input = orderInput({ ...form, ...change });
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(input[key], value, `${name}: ${key}`);
    assert.equal(Object.hasOwn(input, "customerId"), change.isCredit === true, `${name}: customerId`);
    assert.deepEqual(
      [input.total, input.date, input.customerName, input.delivery, input.deliveryFee],
      [35, "2024-03-01", "Ana <b>", true, 5],
    );
  }
});

test("the records are accepted by the rules as they stand", () => {
  const state = rules.validateState({
    version: 2,
    settings: { business: "Padaria", fees: 0, goal: 0, revenue: 0, expenses: [], deliveryFee: 4 },
    materials: [],
    products: [
      {
        id: "product-1",
        name: "Bolo",
        type: "direct",
        price: 10,
        cost: 5,
        stock: 0,
        shelf: 5,
        recipe: [],
        additionalCosts: [],
      },
    ],
    sales: [],
    cash: [],
    customers: [{ id: "customer-1", name: "Ana", phone: "", note: "" }],
  });
  const booked = rules.bookOrder(
    state,
    orderInput({ ...form, date: "2024-03-01", extras: [{ description: "Bacon", amount: "3,5" }], total: "38,5" }),
  );
  const sale = booked.sales[0];
  assert.deepEqual([sale.total, sale.deliveryFee, sale.extras.amount, booked.products[0].shelf], [38.5, 5, 3.5, 2]);
  assert.equal(priceAdjustment(sale, rules.saleItems(sale)), 0);
  const credit = rules.editSale(
    booked,
    sale.id,
    orderInput({ ...form, isCredit: true, customerId: "customer-1", total: "30" }),
  );
  assert.deepEqual(
    [credit.sales[0].isCredit, credit.sales[0].paymentMethod, rules.customerBalance(credit, "customer-1")],
    [true, "", 30],
  );
});
