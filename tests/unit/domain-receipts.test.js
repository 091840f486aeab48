import { test } from "node:test";
import assert from "node:assert/strict";
import {
  FISCAL_NOTE,
  messages,
  paymentReceipt,
  priceList,
  priceListText,
  receiptText,
  saleReceipt,
  unpricedLine,
} from "../../frontend/domain/receipts.js";
import { brCode } from "../../frontend/domain/pix.js";
import { makeCustomer, makeItem, makeManualSale, makeOrder, makeProduct, makeState } from "./domain-fixtures.js";

const PIX = { key: "loja@exemplo.com.br", name: "Doceria da Ana", city: "Recife" };
const FSI = "\u2068";
const PDI = "\u2069";

const cake = makeItem({ name: "Bolo", quantity: 2, unitPrice: 12.5 });
const pie = makeItem({ productId: "product-2", name: "Torta", quantity: 1, unitPrice: 30 });
const fiado = (fields) => makeOrder({ isCredit: true, customerId: "customer-1", paymentMethod: "", ...fields });
const payment = (fields) => ({
  id: "receipt-1",
  customerId: "customer-1",
  date: "2024-03-05",
  amount: 20,
  method: "pix",
  note: "",
  allocations: [{ saleId: "order-1", amount: 20 }],
  ...fields,
});
const shop = (fields) =>
  makeState({ settings: { business: "Doceria da Ana" }, customers: [makeCustomer()], ...fields });

test("a sale receipt holds what was sold and how it was paid", () => {
  const cases = [
    {
      name: "items and a cash payment",
      sale: makeOrder({ items: [cake, pie], total: 55, paymentMethod: "cash" }),
      expect: {
        items: [
          ["Bolo", 2, 12.5, 25],
          ["Torta", 1, 30, 30],
        ],
        deliveryFee: null,
        adjustment: 0,
        payment: "Dinheiro",
        balance: null,
      },
    },
    {
      name: "extras and a delivery fee that add up to the total",
      sale: makeOrder({
        items: [cake],
        total: 33,
        paymentMethod: "pix",
        delivery: true,
        deliveryFee: 5,
        extras: { description: "Vela", amount: 3, items: [{ description: "Vela", amount: 3 }] },
      }),
      expect: { items: [["Bolo", 2, 12.5, 25]], extras: [["Vela", 3]], deliveryFee: 5, adjustment: 0, payment: "Pix" },
    },
    {
      name: "a total below its lines reads as a discount",
      sale: makeOrder({ items: [cake], total: 22.5, paymentMethod: "card" }),
      expect: { adjustment: -2.5, payment: "Cartão" },
    },
    {
      name: "a sale without products is its description",
      sale: makeManualSale({ id: "order-1", total: 15, description: "Conserto" }),
      expect: { items: [["Conserto", null, null, 15]], adjustment: 0, payment: "Não informado" },
    },
    {
      name: "on credit: Fiado, with what the customer owed that day",
      sale: fiado({ items: [cake], total: 25 }),
      others: [fiado({ id: "order-0", date: "2024-02-20", total: 10 })],
      payments: [
        payment({ id: "receipt-0", date: "2024-02-25", amount: 4, allocations: [{ saleId: "order-0", amount: 4 }] }),
      ],
      expect: { payment: "Fiado", balance: 31, customer: "Ana" },
    },
  ];
  for (const { name, sale, others = [], payments = [], expect } of cases) {
    const state = shop({ sales: [...others, sale], creditPayments: payments });
    const receipt = saleReceipt(state, sale.id);
    assert.equal(receipt.business, "Doceria da Ana", name);
    assert.equal(receipt.date, sale.date, name);
    assert.equal(receipt.total, sale.total, name);
    assert.equal(receipt.note, FISCAL_NOTE, name);
    if (expect.items) {
      assert.deepEqual(
        receipt.items.map((item) => [item.name, item.quantity, item.unitPrice, item.amount]),
        expect.items,
        name,
      );
    }
    if (expect.extras)
      assert.deepEqual(
        receipt.extras.map((line) => [line.description, line.amount]),
        expect.extras,
        name,
      );
    for (const field of ["deliveryFee", "adjustment", "payment", "balance", "customer"]) {
      if (field in expect) assert.equal(receipt[field], expect[field], `${name}: ${field}`);
    }
  }
});

test("a payment receipt says what was received and what the customer still owed right after it", () => {
  const sales = [fiado({ total: 50 }), fiado({ id: "order-2", date: "2024-03-10", total: 40 })];
  const payments = [
    payment({ id: "receipt-1", amount: 20 }),
    payment({
      id: "receipt-2",
      amount: 10,
      method: "cash",
      note: "Entregou na loja",
      allocations: [{ saleId: "order-1", amount: 10 }],
    }),
    payment({ id: "receipt-3", date: "2024-03-06", amount: 5, voided: true }),
  ];
  const state = shop({ sales, creditPayments: payments });
  const cases = [
    { id: "receipt-1", total: 20, payment: "Pix", balance: 30, note: "" },
    { id: "receipt-2", total: 10, payment: "Dinheiro", balance: 20, note: "Entregou na loja" },
  ];
  for (const expected of cases) {
    const receipt = paymentReceipt(state, expected.id, PIX);
    assert.equal(receipt.total, expected.total);
    assert.equal(receipt.payment, expected.payment);
    assert.equal(receipt.balance, expected.balance, expected.id);
    assert.equal(receipt.paymentNote, expected.note);
    assert.equal(receipt.customer, "Ana");
    assert.equal(receipt.pixCode, brCode({ ...PIX, amount: expected.balance }));
    assert.deepEqual(
      receipt.items.map((item) => item.name),
      ["Compra de 01/03/2024"],
    );
  }
  assert.throws(() => paymentReceipt(state, "receipt-3"), { message: messages.paymentVoided });
  assert.throws(() => paymentReceipt(state, "receipt-9"), { message: messages.paymentGone });
});

test("the Pix code asks for the balance only when there is one and the business has Pix data", () => {
  const cases = [
    { sale: fiado({ total: 25 }), pix: PIX, code: brCode({ ...PIX, amount: 25 }) },
    { sale: fiado({ total: 25 }), pix: null, code: "" },
    { sale: fiado({ total: 25 }), pix: { key: "", name: "", city: "" }, code: "" },
    { sale: fiado({ total: 25 }), pix: { ...PIX, key: "não é chave" }, code: "" },
    { sale: makeOrder({ paymentMethod: "pix" }), pix: PIX, code: "" },
  ];
  for (const { sale, pix, code } of cases) {
    assert.equal(saleReceipt(shop({ sales: [sale] }), sale.id, pix).pixCode, code);
  }
});

test("a sale that no longer exists, and a business without a name, are met plainly", () => {
  assert.throws(() => saleReceipt(shop({ sales: [] }), "order-1"), { message: messages.saleGone });
  const state = makeState({
    settings: { business: "   ", businessLogo: "" },
    sales: [makeOrder({ paymentMethod: "cash" })],
  });
  const receipt = saleReceipt(state, "order-1");
  assert.equal(receipt.business, "");
  assert.equal(receiptText(receipt).split("\n")[0], "Comprovante de venda · 01/03/2024");
});

test("the text of a receipt lists every line, keeps hostile names literal and isolated, and ends with the note", () => {
  const hostile = "<img src=x onerror=alert(1)> \u202Eabc ☕";
  const sale = fiado({
    items: [makeItem({ name: hostile, quantity: 3, unitPrice: 2 })],
    total: 10,
    delivery: true,
    deliveryFee: 4,
  });
  const state = shop({ sales: [sale], customers: [makeCustomer({ name: "مريم" })] });
  const text = receiptText(saleReceipt(state, "order-1", PIX));
  assert.deepEqual(text.split("\n"), [
    `${FSI}Doceria da Ana${PDI}`,
    "Comprovante de venda · 01/03/2024",
    `Cliente: ${FSI}مريم${PDI}`,
    "",
    `• 3 × ${FSI}${hostile}${PDI} (R$\u00a02,00): R$\u00a06,00`,
    "Taxa de entrega: R$\u00a04,00",
    "Total: R$\u00a010,00",
    "Pagamento: Fiado",
    "Saldo em aberto em 01/03/2024: R$\u00a010,00",
    "",
    "Para pagar o saldo por Pix, use o código copia e cola:",
    brCode({ ...PIX, amount: 10 }),
    "",
    FISCAL_NOTE,
  ]);
});

test("a price list shows the chosen active products with a price, in the order and groups asked", () => {
  const products = [
    makeProduct({ id: "p1", name: "Torta", price: 30 }),
    makeProduct({ id: "p2", name: "bolo", price: 12 }),
    makeProduct({ id: "p3", name: "Café", type: "direct", price: 5 }),
    makeProduct({ id: "p4", name: "Brigadeiro", price: 0 }),
    makeProduct({ id: "p5", name: "Antigo", price: 9, archived: true }),
  ];
  const state = makeState({ settings: { business: "Doceria" }, products });
  const names = (list) => list.groups.map((group) => [group.title, group.items.map((item) => item.name)]);
  const cases = [
    { choice: {}, groups: [["", ["Torta", "bolo", "Café"]]], unpriced: 1 },
    { choice: { order: "name" }, groups: [["", ["bolo", "Café", "Torta"]]], unpriced: 1 },
    { choice: { order: "price" }, groups: [["", ["Café", "bolo", "Torta"]]], unpriced: 1 },
    {
      choice: { order: "name", grouping: "type" },
      groups: [
        ["Produção própria", ["bolo", "Torta"]],
        ["Revenda", ["Café"]],
      ],
      unpriced: 1,
    },
    { choice: { productIds: ["p3", "p5", "gone"] }, groups: [["", ["Café"]]], unpriced: 0 },
    { choice: { productIds: ["p4"] }, groups: [["", []]], unpriced: 1 },
  ];
  for (const { choice, groups, unpriced } of cases) {
    const list = priceList(state, choice);
    assert.deepEqual(names(list), groups, JSON.stringify(choice));
    assert.equal(list.unpriced, unpriced, JSON.stringify(choice));
  }
  const list = priceList(state, { order: "name", grouping: "type", note: "  Pedidos até as 18h  " });
  assert.equal(
    priceListText(list),
    [
      "\u2068Doceria\u2069",
      "Tabela de preços",
      "Pedidos até as 18h",
      "",
      "Produção própria",
      "• \u2068bolo\u2069: R$\u00a012,00",
      "• \u2068Torta\u2069: R$\u00a030,00",
      "",
      "Revenda",
      "• \u2068Café\u2069: R$\u00a05,00",
    ].join("\n"),
  );
  assert.equal(unpricedLine(list), "1 produto sem preço anunciado ficou fora da tabela.");
  assert.equal(unpricedLine({ ...list, unpriced: 1200 }), "1.200 produtos sem preço anunciado ficaram fora da tabela.");
  assert.equal(unpricedLine({ ...list, unpriced: 0 }), "");
});

test("a price list of ten thousand products is built whole and leaves the state as it was", () => {
  const products = Array.from({ length: 10_000 }, (_, i) =>
    makeProduct({
      id: `p${i}`,
      name: `${"Produto de nome muito comprido ".repeat(4).slice(0, 95)}${i}`,
      price: i % 10 === 0 ? 0 : i,
    }),
  );
  const state = Object.freeze(makeState({ products }));
  const before = JSON.stringify(state);
  const list = priceList(state, { order: "name" });
  assert.equal(list.listed, 9_000);
  assert.equal(list.unpriced, 1_000);
  assert.equal(JSON.stringify(state), before);
});
