import test from "node:test";
import assert from "node:assert/strict";

import * as charts from "../../frontend/app/screens/charts.js";
import { makeDirectProduct, makeState, rules } from "./screens-fixtures.js";

const { goalRingModel, priceChartModel, trendChartModel } = charts;
// The charts are Markup; these cases read the text it stands for.
const [goalRing, priceChart, trendChart] = [charts.goalRing, charts.priceChart, charts.trendChart].map(
  (build) =>
    (...args) =>
      String(build(...args)),
);

function days(count) {
  return Array.from({ length: count }, (_, i) => ({
    date: `2024-03-${String(i + 1).padStart(2, "0")}`,
    entries: 10 * (i + 1),
    outflow: 5,
    balance: 10 * (i + 1) - 5,
  }));
}

test("the price chart takes the first six active products in stored order", () => {
  const products = Array.from({ length: 8 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: `P${i}`, archived: i === 1 }),
  );
  const model = priceChartModel(rules, makeState({ products }));
  assert.deepEqual(
    model.rows.map((row) => row.name),
    ["P0", "P2", "P3", "P4", "P5", "P6"],
  );
});

test("the price scale is the largest price or suggestion, and a null suggestion draws no bar", () => {
  const state = makeState({
    products: [
      makeDirectProduct({ id: "product-a", name: "A", price: 20, cost: 30 }),
      makeDirectProduct({ id: "product-b", name: "B", price: 10, cost: null }),
    ],
  });
  const model = priceChartModel(rules, state);
  assert.equal(model.scale, 30);
  assert.equal(model.rows[0].priceWidth, (20 / 30) * 100);
  assert.equal(model.rows[0].suggestedWidth, 100);
  assert.equal(model.rows[1].suggestedWidth, null);
  const markup = priceChart(rules, state);
  assert.equal(markup.match(/class="bar"/g).length, 2);
  assert.equal(markup.match(/class="bar secondary"/g).length, 1);
  assert.match(markup, /aria-label="Sugerido: R\$\u00a030,00"/);
});

test("with every price and suggestion at zero the scale is 1 and every bar is 0 % wide", () => {
  const state = makeState({ products: [makeDirectProduct({ price: 0, cost: 0 })] });
  const model = priceChartModel(rules, state);
  assert.equal(model.scale, 1);
  assert.deepEqual([model.rows[0].priceWidth, model.rows[0].suggestedWidth], [0, 0]);
});

test("without active products the price chart says why it is empty and what to do", () => {
  assert.equal(
    priceChart(rules, makeState()),
    `<div class="empty"><strong>Nenhum produto ativo</strong><span>Cadastre produtos em Produtos para comparar aqui o preço anunciado com o preço sugerido.</span></div>`,
  );
});

test("product names are escaped in the price chart, in text and tooltip", () => {
  const state = makeState({ products: [makeDirectProduct({ name: "<b>x</b> A&B" })] });
  const markup = priceChart(rules, state);
  assert.ok(!markup.includes("<b>"));
  assert.match(markup, /title="&lt;b&gt;x&lt;\/b&gt; A&amp;B">&lt;b&gt;x&lt;\/b&gt; A&amp;B</);
});

test("one day of movement is one point in the middle of the plot", () => {
  const model = trendChartModel(days(1));
  assert.equal(model.points.length, 1);
  assert.equal(model.points[0].x, 262);
  assert.equal(model.points[0].labelled, true);
  const markup = trendChart(days(1));
  assert.match(markup, /<circle class="point" cx="262"/);
  assert.match(markup, /<text class="date-label" x="262" y="209"[^>]*>01\/03<\/text>/);
});

test("eleven days draw the last ten, labelled at points 1, 3, 5, 7, 9 and 10", () => {
  const model = trendChartModel(days(11));
  assert.equal(model.points.length, 10);
  assert.equal(model.points[0].date, "2024-03-02");
  assert.equal(model.every, 2);
  assert.deepEqual(
    model.points.flatMap((point, i) => (point.labelled ? [i + 1] : [])),
    [1, 3, 5, 7, 9, 10],
  );
  assert.deepEqual(
    model.points.map((point) => point.x),
    [42, 42 + 440 / 9, 42 + (2 * 440) / 9, 42 + (3 * 440) / 9, 42 + (4 * 440) / 9, 42 + (5 * 440) / 9,
      42 + (6 * 440) / 9, 42 + (7 * 440) / 9, 42 + (8 * 440) / 9, 482],
  );
});

test("the trend scale has 15 % headroom and maps values between y 185 and y 20", () => {
  const model = trendChartModel([{ date: "2024-03-01", entries: 40, outflow: 60, balance: -20 }]);
  assert.equal(model.scale, 69);
  assert.equal(model.points[0].entriesY, 185 - (40 / 69) * 165);
  assert.equal(model.points[0].outflowY, 185 - (60 / 69) * 165);
  assert.deepEqual(
    model.grid.map((line) => [line.y, line.label]),
    [[185, "0"], [102.5, "35"], [20, "69"]],
  );
});

test("a period without movement scales to 1.15 and the trend shows its empty block", () => {
  assert.equal(trendChartModel([{ date: "2024-03-01", entries: 0, outflow: 0, balance: 0 }]).scale, 1 * 1.15);
  const markup = trendChart([]);
  assert.match(markup, /Nenhum lançamento/);
  assert.match(markup, /Os movimentos aparecerão aqui após os registros\./);
});

test("the trend drawing is one labelled image with tooltips on the entries points", () => {
  const markup = trendChart(days(2));
  assert.match(markup, /role="img" aria-label="Entradas e saídas por dia\. Consulte a tabela Caixa diário para os valores exatos\."/);
  assert.match(markup, /viewBox="0 0 510 220"/);
  assert.match(markup, /<title>02\/03\/2024: R\$\u00a020,00 em entradas<\/title>/);
  assert.match(markup, /class="expense"[^>]*stroke-dasharray="4 3"/);
  assert.ok(!/style=/.test(markup));
});

test("the goal ring covers goal × 3.6 degrees from the top", () => {
  const model = goalRingModel(12.5);
  assert.equal(model.degrees, 45);
  assert.equal(model.radius, 19);
  assert.ok(Math.abs(model.arc - model.circumference / 8) < 1e-9);
  const markup = goalRing(12.5);
  assert.match(markup, /class="goal-ring"[^>]*aria-hidden="true"[^>]*data-degrees="45"/);
  assert.match(markup, /transform="rotate\(-90 22.5 22.5\)"/);
});
