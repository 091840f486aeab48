import { test } from "node:test";
import assert from "node:assert/strict";
import { monthlyReport, splitCentavos, yearLimit, yearToDate } from "../../frontend/domain/revenue-report.js";
import { defaultAccounting } from "../../frontend/domain/accounting.js";
import { rules, makeDirectProduct, makeOrder, makeState } from "../unit/screens-fixtures.js";

const BOLO = makeDirectProduct({ id: "product-1", name: "Bolo", price: 10 });
const TORTA = makeDirectProduct({ id: "product-2", name: "Torta", type: "recipe", price: 25, cost: null });
const bolo = (quantity, unitPrice = 10) => ({
  productId: "product-1",
  name: "Bolo",
  quantity,
  origin: "stock",
  unitPrice,
  unitCost: 5,
});
const torta = (quantity, unitPrice = 25) => ({
  productId: "product-2",
  name: "Torta",
  quantity,
  origin: "production",
  unitPrice,
  unitCost: null,
});
const manual = (fields) => ({
  id: "sale-m",
  date: "2024-03-10",
  total: 15,
  rate: 0,
  goal: 0,
  quantity: 0,
  items: [],
  manual: true,
  description: "Conserto",
  ...fields,
});
const customer = { id: "customer-1", name: "Ana" };

function shop(sales, payments = []) {
  return makeState({ version: 3, products: [BOLO, TORTA], sales, customers: [customer], creditPayments: payments });
}

const credit = makeOrder({
  id: "order-c",
  date: "2024-03-20",
  total: 40,
  items: [bolo(1), torta(1)],
  isCredit: true,
  customerId: "customer-1",
});
const payment = (id, date, amount) => ({
  id,
  customerId: "customer-1",
  date,
  amount,
  method: "pix",
  allocations: [{ saleId: "order-c", amount }],
});

const totals = (report) =>
  Object.fromEntries(Object.entries(report.lines).map(([line, figures]) => [line, figures.total]));

test("revenue is split by line to the centavo", () => {
  const cases = [
    ["a resale item", [makeOrder({ total: 10, items: [bolo(1)] })], {}, { goods: 10, industry: 0, services: 0 }],
    [
      "a mixed order with extras, delivery and discount follows the items’ values",
      [
        makeOrder({
          total: 50,
          items: [bolo(2), torta(1)],
          extras: { description: "Vela", amount: 5 },
          delivery: true,
          deliveryFee: 4,
        }),
      ],
      {},
      { goods: 22.22, industry: 27.78, services: 0 },
    ],
    [
      "three equal parts of 10,00",
      [makeOrder({ total: 10, items: [bolo(1), bolo(1), torta(1, 10)] })],
      {},
      { goods: 6.67, industry: 3.33, services: 0 },
    ],
    [
      "items without prices split by quantity",
      [makeOrder({ total: 9, items: [bolo(2, 0), torta(1, 0)] })],
      {},
      { goods: 6, industry: 3, services: 0 },
    ],
    [
      "a sale without products as services",
      [manual()],
      { manualSalesLine: "services" },
      { goods: 0, industry: 0, services: 15 },
    ],
    ["a sale without products as goods", [manual()], {}, { goods: 15, industry: 0, services: 0 }],
    [
      "another month’s sale is left out",
      [makeOrder({ date: "2024-04-01", total: 10 })],
      {},
      { goods: 0, industry: 0, services: 0 },
    ],
    ["a credit sale in the month of the sale", [credit], {}, { goods: 11.43, industry: 28.57, services: 0 }],
    [
      "a credit sale counted when paid: nothing paid in March",
      [credit],
      { creditRule: "payment" },
      { goods: 0, industry: 0, services: 0 },
    ],
    ["a month with nothing", [], {}, { goods: 0, industry: 0, services: 0 }],
  ];
  for (const [label, sales, choices, expected] of cases) {
    const report = monthlyReport(shop(sales), { ...defaultAccounting(), ...choices }, "2024-03");
    assert.deepEqual(totals(report), expected, label);
    assert.equal(report.total, rules.money(expected.goods + expected.industry + expected.services), label);
  }
});

test("counted when paid, each payment lands in its own month in the sale’s proportion", () => {
  const state = shop([credit], [payment("receipt-1", "2024-04-02", 10.01), payment("receipt-2", "2024-05-05", 29.99)]);
  const accounting = { ...defaultAccounting(), creditRule: "payment" };
  assert.deepEqual(totals(monthlyReport(state, accounting, "2024-04")), { goods: 2.86, industry: 7.15, services: 0 });
  assert.deepEqual(totals(monthlyReport(state, accounting, "2024-05")), { goods: 8.57, industry: 21.42, services: 0 });
  const voided = shop([credit], [{ ...payment("receipt-1", "2024-04-02", 10), voided: true }]);
  assert.equal(monthlyReport(voided, accounting, "2024-04").total, 0);
});

test("the amounts sold with a nota fiscal move to their own lines; more than recorded is kept and flagged", () => {
  const state = shop([makeOrder({ total: 100, items: [bolo(1)] }), manual({ total: 30 })]);
  const accounting = {
    ...defaultAccounting(),
    manualSalesLine: "services",
    invoiced: { "2024-03": { goods: 60, industry: 5, services: 0 } },
  };
  assert.deepEqual(monthlyReport(state, accounting, "2024-03"), {
    month: "2024-03",
    lines: {
      goods: { exempt: 40, invoiced: 60, total: 100, overInvoiced: false },
      industry: { exempt: 0, invoiced: 5, total: 5, overInvoiced: true },
      services: { exempt: 30, invoiced: 0, total: 30, overInvoiced: false },
    },
    total: 135,
  });
});

test("the parts of a split always add up to the whole", () => {
  for (const [total, weights] of [
    [1, [1, 1, 1]],
    [99_999_999_999, [3, 7, 11]],
    [100_000_000_000, [1_000_000_000_000, 1]],
    [7, [0, 0]],
  ]) {
    const parts = splitCentavos(total, weights);
    assert.equal(
      parts.reduce((sum, part) => sum + part, 0),
      total,
      String(weights),
    );
  }
});

test("the limit of the opening year is R$ 6.750,00 for each month from the opening month, a partial month counting whole", () => {
  const cases = [
    ["", "2024-05", 81_000],
    ["2023-11", "2024-05", 81_000],
    ["2024-01", "2024-05", 81_000],
    ["2024-07", "2024-09", 40_500],
    ["2024-12", "2024-12", 6_750],
  ];
  for (const [openingMonth, month, limit] of cases) {
    assert.equal(yearLimit({ ...defaultAccounting(), openingMonth }, month), limit, `${openingMonth} ${month}`);
  }
});

test("the year so far is measured against the limit and its 20 % tolerance", () => {
  const accounting = { ...defaultAccounting(), openingMonth: "2024-11" };
  const sales = (amounts) =>
    amounts.map(([date, total], i) => makeOrder({ id: `order-${i}`, date, total, items: [bolo(1)] }));
  const cases = [
    [[["2024-11-03", 10_000]], "ok"],
    [[["2024-11-03", 10_801]], "near"],
    [
      [
        ["2024-11-03", 10_000],
        ["2024-12-01", 3_501],
      ],
      "over",
    ],
    [[["2024-11-03", 16_201]], "beyond"],
  ];
  for (const [amounts, level] of cases) {
    const year = yearToDate(shop(sales(amounts)), accounting, "2024-12");
    assert.equal(year.level, level, JSON.stringify(amounts));
    assert.equal(year.limit, 13_500);
    assert.equal(year.tolerance, 16_200);
  }
  assert.equal(
    yearToDate(
      shop(
        sales([
          ["2024-12-01", 500],
          ["2025-01-02", 9],
        ]),
      ),
      defaultAccounting(),
      "2024-12",
    ).total,
    500,
  );
});
