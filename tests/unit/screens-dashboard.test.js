import test from "node:test";
import assert from "node:assert/strict";

import * as dashboard from "../../frontend/app/screens/dashboard.js";
import { cashDays, makeContext, makeDirectProduct, makeOrder, makeState, profile, rules } from "./screens-fixtures.js";

const { OTHER_BUSINESS_NOTICE, dashboardFigures } = dashboard;
// The screen and the credit card are Markup; these cases read the text it stands for.
const render = (ctx) => String(dashboard.render(ctx));
const creditOverview = (credit) => String(dashboard.creditOverview(credit));

/** The KPI cards of the markup as [label, value, note, classes]. */
function cards(markup) {
  return [
    ...markup.matchAll(
      /<article class="([^"]*)">.*?<span>([^<]*)<\/span><\/div><strong class="kpi-value">(.*?)<\/strong><small class="kpi-note">([^<]*)<\/small>/g,
    ),
  ].map((m) => [m[2], m[3].replace(/<svg.*<\/svg>/, "").replace(/<[^>]+>/g, ""), m[4], m[1]]);
}

test("an empty business shows zeros, an empty trend and no sales", () => {
  const markup = render(makeContext(makeState()));
  assert.deepEqual(cards(markup), [
    ["Entradas no período", "R$\u00a00,00", "Vendas recebidas + entradas manuais", "kpi accent"],
    ["Saídas no período", "R$\u00a00,00", "Desembolsos registrados no caixa", "kpi"],
    ["Saldo do período", "R$\u00a00,00", "Entradas menos saídas de caixa", "kpi"],
    ["Produtos abaixo da meta", "0", "Meta de margem: 0%", "kpi"],
    ["Meta de margem", "0%", "Meta definida em Custos", "kpi goal-kpi"],
  ]);
  assert.match(markup, /Nenhum lançamento/);
  assert.match(markup, /Nenhuma venda neste período/);
  assert.match(markup, /<span>0 vendas no período<\/span>/);
  assert.match(markup, /R\$\u00a00,00<\/strong><span class="credit-more">/);
});

test("the money cards add the day rows of the period", () => {
  const cash = [...cashDays(3), { id: "cash-out", date: "2024-03-02", income: 0, outflow: 12.5, note: "", paymentMethod: "" }];
  const state = makeState({ cash });
  const ctx = makeContext(state, { period: { mode: "custom", start: "2024-03-02", end: "2024-03-03" } });
  const figures = dashboardFigures(rules, state, ctx.period);
  assert.deepEqual([figures.entries, figures.outflow, figures.balance], [50, 12.5, 37.5]);
  assert.match(render(ctx), /<strong class="mini-total">R\$\u00a050,00<\/strong>/);
});

test("the goal is written the Brazilian way in the products card and in the goal card", () => {
  const state = makeState({ settings: { goal: 12.5 } });
  const markup = render(makeContext(state));
  const [, , , below, goal] = cards(markup);
  assert.equal(below[2], "Meta de margem: 12,5%");
  assert.equal(goal[1], "12,5%");
  assert.match(markup, /data-degrees="45"/);
});

test("the products card turns to warning while a product is below the goal", () => {
  const productsCard = (state) => cards(render(makeContext(state)))[3];
  const below = makeState({
    settings: { goal: 60 },
    products: [makeDirectProduct({ price: 10, cost: 5 }), makeDirectProduct({ id: "product-2", name: "Pão", archived: true })],
    productTrash: ["product-2"],
  });
  assert.deepEqual(productsCard(below), ["Produtos abaixo da meta", "1", "Meta de margem: 60%", "kpi warning"]);
  const met = makeState({ settings: { goal: 40 }, products: [makeDirectProduct({ price: 10, cost: 5 })] });
  assert.deepEqual(productsCard(met), ["Produtos abaixo da meta", "0", "Meta de margem: 40%", "kpi"]);
});

test("the first business shows the profile notice, any other the other-business notice", () => {
  const first = render(makeContext(makeState()));
  assert.ok(first.includes(profile.notice));
  const other = render(makeContext(makeState(), { businessStore: { currentId: "business-2" } }));
  assert.ok(other.includes(OTHER_BUSINESS_NOTICE));
  assert.ok(!other.includes(profile.notice));
});

test("the notice that sends the user to Custos goes once any cost there is set", () => {
  const set = [{ revenue: 8000 }, { fees: 5 }, { goal: 30 }, { expenses: [{ name: "Aluguel", value: 900 }] }];
  for (const settings of set) {
    for (const currentId of ["primary", "business-2"]) {
      const markup = render(makeContext(makeState({ settings }), { businessStore: { currentId } }));
      assert.ok(!markup.includes("welcome-notice"), `${JSON.stringify(settings)} ${currentId}`);
    }
  }
});

test("without the modern presentation there is no accent and no goal card", () => {
  const ctx = makeContext(makeState(), { profile: { ...profile, presentation: "classic" } });
  const markup = render(ctx);
  assert.ok(!markup.includes("dashboard-title-accent"));
  assert.equal(cards(markup).length, 4);
  assert.match(markup, /<section class="kpis" aria-label="Indicadores do negócio">/);
  assert.match(render(makeContext(makeState())), /Seu negócio, <span class="dashboard-title-accent">mais claro\.<\/span>/);
});

test("six sales in the period show five and count six", () => {
  const sales = Array.from({ length: 6 }, (_, i) => makeOrder({ id: `order-${i + 1}` }));
  const markup = render(makeContext(makeState({ products: [makeDirectProduct()], sales })));
  assert.equal(markup.match(/<tr[ >]/g).length, 6);
  assert.match(markup, /<span>6 vendas no período<\/span><span class="table-foot-end">Seu próximo resultado começa com um registro\.<\/span>/);
});

test("the credit card counts debtors and everything owed, whatever the period", () => {
  assert.equal(
    creditOverview({ outstanding: 1234.5, debtors: 2 }),
    `<a class="credit-overview" href="#customers">` +
      `<span class="credit-icon"><span class="icon i-users" aria-hidden="true"></span></span>` +
      `<span class="credit-text"><strong>Total a receber — Fiado</strong>` +
      `<small>2 clientes com saldo pendente · todas as datas</small></span>` +
      `<strong class="credit-amount">R$\u00a01.234,50</strong><span class="credit-more">Ver clientes →</span></a>`,
  );
});

test("business and product names never enter the dashboard as markup", () => {
  const state = makeState({
    settings: { business: "<b>x</b>" },
    products: [makeDirectProduct({ name: "<b>x</b>" }), makeDirectProduct({ id: "product-2", name: "A&B" })],
    sales: [makeOrder({ items: [{ productId: "product-2", name: "A&B", quantity: 1, origin: "stock", unitPrice: 10, unitCost: 5 }] })],
  });
  const markup = render(makeContext(state));
  assert.ok(!markup.includes("<b>x</b>"));
  assert.ok(!/A&B/.test(markup));
  assert.ok(!/style=/.test(markup));
});
