// The dashboard in the page: figures, the two charts, the goal ring, the credit card and the
// latest sales, drawn under the page's policy (no style attributes).

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import {
  cashDays,
  makeDirectProduct,
  makeOrder,
  makeState,
  openWith,
  showAllPeriod,
} from "../fixtures/screens-page.js";

const browser = useBrowser();

async function trend(page) {
  return page.evaluate(() => ({
    points: [...document.querySelectorAll(".trend-chart circle.point")].map((c) => Number(c.getAttribute("cx"))),
    labels: [...document.querySelectorAll(".trend-chart .date-label")].map((t) => [Number(t.getAttribute("x")), t.textContent]),
    line: document.querySelector(".trend-chart .line")?.getAttribute("points"),
  }));
}

test("one day of movement is a single point at x 262 with its date label and no visible line", async () => {
  const state = makeState({ cash: cashDays(1) });
  const { page, errors, violations } = await openWith(browser, [state]);
  await showAllPeriod(page);
  const drawn = await trend(page);
  assert.deepEqual(drawn.points, [262]);
  assert.deepEqual(drawn.labels, [[262, "01/03"]]);
  assert.equal(drawn.line, "262,41.52");
  assert.equal(await page.textContent(".trend-panel .mini-total"), "R$\u00a010,00");
  assert.deepEqual([errors, violations], [[], []]);
});

test("eleven days draw the last ten, labelled at points 1, 3, 5, 7, 9 and 10", async () => {
  const { page } = await openWith(browser, [makeState({ cash: cashDays(11) })]);
  await showAllPeriod(page);
  const drawn = await trend(page);
  assert.equal(drawn.points.length, 10);
  assert.deepEqual(
    drawn.labels.map(([, text]) => text),
    ["02/03", "04/03", "06/03", "08/03", "10/03", "11/03"],
  );
  assert.equal(
    await page.getAttribute(".trend-chart circle.point >> nth=0", "cx"),
    "42",
  );
  assert.equal(await page.textContent(".trend-chart circle.point >> nth=0 >> title"), "02/03/2024: R$\u00a020,00 em entradas");
  // "Todo o período" sums every day ever recorded, also the one the trend leaves out.
  assert.equal(await page.textContent(".kpi.accent .kpi-value"), "R$\u00a0660,00");
});

test("a period without movement shows zeros and the empty trend and sales blocks", async () => {
  const { page } = await openWith(browser, [makeState()]);
  assert.deepEqual(await page.$$eval(".kpi-value", (values) => values.slice(0, 4).map((v) => v.textContent)), [
    "R$\u00a00,00",
    "R$\u00a00,00",
    "R$\u00a00,00",
    "0",
  ]);
  assert.match(await page.textContent(".trend-panel"), /Nenhum lançamento/);
  assert.match(await page.textContent(".recent-panel"), /Nenhuma venda neste período/);
  assert.equal(await page.$$eval(".price-row", (rows) => rows.length), 0);
});

test("seven products show the first six; bars follow the scale; a null suggestion has no bar", async () => {
  const products = Array.from({ length: 7 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: `Produto ${i}`, price: 10 * (i + 1), cost: 2 }),
  );
  products[1] = makeDirectProduct({ id: "product-1", name: "Sem custo", price: 30, cost: null });
  const { page, violations } = await openWith(browser, [makeState({ products })]);
  const rows = await page.$$eval(".price-row", (found) =>
    found.map((row) => ({
      name: row.querySelector(".price-name").textContent,
      bars: [...row.querySelectorAll(".bar")].map((bar) => [bar.className, bar.getAttribute("aria-label"), bar.getBoundingClientRect().width]),
      track: row.querySelector(".price-bars").getBoundingClientRect().width,
    })),
  );
  assert.deepEqual(
    rows.map((row) => row.name),
    ["Produto 0", "Sem custo", "Produto 2", "Produto 3", "Produto 4", "Produto 5"],
  );
  assert.deepEqual(
    rows[1].bars.map(([className, label]) => [className, label]),
    [["bar", "Anunciado: R$\u00a030,00"]],
  );
  const [, , sixth] = rows[5].bars[0];
  assert.ok(Math.abs(sixth - rows[5].track) < 0.5, "the highest price fills the column");
  assert.ok(Math.abs(rows[0].bars[0][2] - rows[5].track / 6) < 0.5, "10 of 60 is a sixth");
  assert.deepEqual(violations, []);
});

test("with every price and suggestion at zero the bars are 1 pixel wide", async () => {
  const { page } = await openWith(browser, [makeState({ products: [makeDirectProduct({ price: 0, cost: 0 })] })]);
  const widths = await page.$$eval(".price-row .bar", (bars) => bars.map((bar) => bar.getBoundingClientRect().width));
  assert.deepEqual(widths, [1, 1]);
});

test("a goal of 12.5 is 12,5% in the products card and in the goal card with a 45-degree ring", async () => {
  const { page } = await openWith(browser, [makeState({ settings: { goal: 12.5 } })]);
  const notes = await page.$$eval(".kpi-note", (found) => found.map((note) => note.textContent));
  assert.equal(notes[3], "Meta de margem: 12,5%");
  assert.equal(await page.textContent(".goal-kpi .goal-value"), "12,5%");
  const ring = await page.$eval(".goal-ring", (svg) => {
    const fill = svg.querySelector(".goal-ring-fill");
    const [arc, circumference] = fill.getAttribute("stroke-dasharray").split(" ").map(Number);
    const box = svg.getBoundingClientRect();
    return { degrees: (arc / circumference) * 360, hidden: svg.getAttribute("aria-hidden"), size: [box.width, box.height] };
  });
  assert.ok(Math.abs(ring.degrees - 45) < 0.05);
  assert.equal(ring.hidden, "true");
  assert.deepEqual(ring.size, [45, 45]);
});

test("the products card turns to the warning colour while a product is below the goal", async () => {
  const state = makeState({ settings: { goal: 60 }, products: [makeDirectProduct({ price: 10, cost: 5 })] });
  const { page } = await openWith(browser, [state]);
  const card = page.locator(".kpi", { hasText: "Produtos abaixo da meta" });
  assert.equal(await card.getAttribute("class"), "kpi warning");
  assert.equal(await card.locator(".kpi-value").textContent(), "1");
  const colour = await card.locator(".kpi-value").evaluate((value) => getComputedStyle(value).color);
  assert.notEqual(colour, await page.$eval(".kpi:not(.accent):not(.warning) .kpi-value", (v) => getComputedStyle(v).color));
});

test("the latest sales list five, newest first, and the footer counts six; links lead to other areas", async () => {
  const sales = Array.from({ length: 6 }, (_, i) => makeOrder({ id: `order-${i + 1}`, total: i + 1 }));
  const { page } = await openWith(browser, [makeState({ products: [makeDirectProduct()], sales })]);
  await showAllPeriod(page);
  const totals = await page.$$eval(".recent-panel tbody tr td:nth-child(5)", (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(totals, ["R$\u00a06,00", "R$\u00a05,00", "R$\u00a04,00", "R$\u00a03,00", "R$\u00a02,00"]);
  assert.match(await page.textContent(".recent-panel .table-foot"), /^6 vendas no período/);
  const gap = await page.$eval(".recent-sales", (el) => getComputedStyle(el).marginTop);
  assert.equal(gap, "18px");
  await page.click(".credit-overview");
  await page.waitForSelector(".nav-item.active[href='#customers']");
});
