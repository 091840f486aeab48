import test from "node:test";
import assert from "node:assert/strict";

import {
  creditStatus,
  extrasHTML,
  originLabel,
  originLabels,
  paymentOptions,
  recentSales,
} from "../../frontend/app/screens/sales-presentations.js";
import { makeDirectProduct, makeOrder, makeState, rules } from "./screens-fixtures.js";
import { html } from "../../frontend/app/markup.js";

const customer = { id: "customer-1", name: "Ana", phone: "", note: "" };

function creditState(paidCentavos) {
  const sale = makeOrder({ id: "order-c", total: 30, isCredit: true, customerId: customer.id, customerName: "Ana" });
  const payments =
    paidCentavos === 0
      ? []
      : [
          {
            id: "receipt-1",
            customerId: customer.id,
            date: "2024-03-02",
            amount: paidCentavos / 100,
            method: "pix",
            note: "",
            allocations: [{ saleId: "order-c", amount: paidCentavos / 100 }],
          },
        ];
  return makeState({
    products: [makeDirectProduct()],
    customers: [customer],
    sales: [sale],
    creditPayments: payments,
  });
}

test("origin labels", () => {
  assert.deepEqual(
    ["stock", "shelf", "production", undefined].map(originLabel),
    ["Estoque", "Prateleira", "Sob encomenda", "Sob encomenda"],
  );
});

test("the credit status follows the paid and due amounts", () => {
  for (const [paid, status] of [
    [0, "Pendente"],
    [1000, "Parcialmente pago"],
    [3000, "Quitado"],
  ]) {
    const state = creditState(paid);
    assert.equal(creditStatus(rules, state, state.sales[0]), status);
  }
});

test("extras lines name each extra, with a placeholder for an empty description", () => {
  const sale = makeOrder({
    extras: {
      description: "<i>Vela</i>",
      amount: 3.5,
      items: [
        { description: "<i>Vela</i>", amount: 2 },
        { description: "", amount: 1.5 },
      ],
    },
  });
  assert.equal(
    String(extrasHTML(rules, sale)),
    `<small class="cell-sub">Adicional: &lt;i&gt;Vela&lt;/i&gt; · R$\u00a02,00</small>` +
      `<small class="cell-sub">Adicional: Sem descrição · R$\u00a01,50</small>`,
  );
  assert.equal(String(extrasHTML(rules, makeOrder())), "");
});

test("payment choices list the four codes in order with the given one selected", () => {
  const markup = String(paymentOptions(rules.paymentMethods, "pix"));
  assert.equal(
    markup,
    `<option value="">Não informado</option><option value="cash">Dinheiro</option>` +
      `<option value="pix" selected>Pix</option><option value="card">Cartão</option>`,
  );
  assert.match(String(paymentOptions(rules.paymentMethods, undefined)), /<option value="" selected>/);
});

test("an order lists each distinct origin once, in order of first appearance", () => {
  const sale = makeOrder({
    items: [
      { productId: "product-1", name: "A", quantity: 1, origin: "shelf", unitPrice: 1, unitCost: null },
      { productId: "product-1", name: "B", quantity: 1, origin: "stock", unitPrice: 1, unitCost: null },
      { productId: "product-1", name: "C", quantity: 1, origin: "shelf", unitPrice: 1, unitCost: null },
    ],
  });
  assert.deepEqual(originLabels(rules, sale), ["Prateleira", "Estoque"]);
  assert.deepEqual(originLabels(rules, { manual: true }), ["Sem produto"]);
});

test("the dashboard table shows the last recorded first, at most the limit", () => {
  const sales = Array.from({ length: 6 }, (_, i) => makeOrder({ id: `order-${i + 1}`, total: i + 1 }));
  const state = makeState({ products: [makeDirectProduct()], sales });
  const markup = String(recentSales({ rules, state }, sales, 5));
  const totals = [...markup.matchAll(/<strong>(R\$\u00a0[\d,]+)<\/strong>/g)].map((match) => match[1]);
  assert.deepEqual(totals, ["R$\u00a06,00", "R$\u00a05,00", "R$\u00a04,00", "R$\u00a03,00", "R$\u00a02,00"]);
});

test("the dashboard form names the customer, leaves out delivery, payment and actions, and keeps the credit badge", () => {
  const state = creditState(3000);
  const markup = String(recentSales({ rules, state }, state.sales, 5));
  // Settled is no warning.
  assert.match(markup, /<span class="badge">Fiado · Quitado<\/span>/);
  assert.match(markup, /<strong class="sale-customer">Ana<\/strong>/);
  assert.ok(!markup.includes("Entrega"));
  assert.ok(!markup.includes("Pagamento"));
  assert.ok(!markup.includes("Ações"));
  assert.match(markup, /<strong>1 × Bolo<\/strong><small class="cell-sub">Preço anunciado na venda: R\$\u00a010,00\/un\.<\/small>/);
});

test("the sales screen's form adds its cells and the customer and delivery lines", () => {
  const sale = makeOrder({ customerName: "<b>x</b>", delivery: true, deliveryFee: 4, total: 14 });
  const state = makeState({ products: [makeDirectProduct()], sales: [sale] });
  const manage = { payment: () => html`<td>P</td>`, actions: () => html`<td>A</td>` };
  const markup = String(recentSales({ rules, state }, state.sales, undefined, manage));
  assert.match(markup, /<th>Pagamento<\/th><th class="num">Margem da venda<\/th><th aria-label="Ações"><\/th>/);
  assert.match(markup, /<strong class="sale-customer">&lt;b&gt;x&lt;\/b&gt;<\/strong>/);
  assert.match(markup, /Entrega · R\$\u00a04,00 de taxa/);
  assert.match(markup, /<td>P<\/td><td class="num [a-z]+">[^<]*<\/td><td>A<\/td>/);
});

test("a sale without products shows its description, no origin but Sem produto and a dash", () => {
  const sale = { id: "order-m", date: "2024-03-01", total: 15, rate: 0, goal: 0, quantity: 0, items: [], manual: true, description: "A&B" };
  const state = makeState({ version: 3, sales: [sale] });
  const markup = String(recentSales({ rules, state }, state.sales, 5));
  assert.match(markup, /<strong>A&amp;B<\/strong><small class="cell-sub">Venda avulsa · sem produto vinculado<\/small>/);
  assert.match(markup, /<td>Sem produto<\/td><td class="num">—<\/td>/);
});

test("the sale margin is red below the goal recorded with the sale", () => {
  const below = makeOrder({ id: "order-1", goal: 60 });
  const above = makeOrder({ id: "order-2", goal: 40 });
  const state = makeState({ products: [makeDirectProduct()], sales: [below, above] });
  const markup = String(recentSales({ rules, state }, state.sales));
  assert.deepEqual(
    [...markup.matchAll(/<td class="num (positive|negative)">([^<]*)<\/td>/g)].map((m) => [m[1], m[2]]),
    [
      ["positive", "50%"],
      ["negative", "50%"],
    ],
  );
});

test("with no sale the table is the empty block", () => {
  const markup = String(recentSales({ rules, state: makeState() }, [], 5));
  assert.match(markup, /Nenhuma venda neste período/);
  assert.match(markup, /Registre uma venda ou escolha outro período\./);
});
