// The dashboard's two charts and the goal ring. Geometry is computed by pure functions
// (the *Model functions) so it can be checked without a browser; the markup functions only
// turn a model into markup. Run-time sizes never go into style attributes (the page's policy
// drops them): the trend chart and the ring carry their geometry as SVG attributes, and the
// price bars carry their width in `data-bar-width`, which `applyChartSizes` sets through the
// element's style object once the markup is in the page.

import { cash, day, empty, html } from "../builders.js";

/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */

export const PRICE_CHART_LIMIT = 6;
export const TREND_DAYS = 10;
export const PRICE_CHART_EMPTY = Object.freeze({
  title: "Nenhum produto ativo",
  sub: "Cadastre produtos em Produtos para comparar aqui o preço anunciado com o preço sugerido.",
});

/** The trend chart's drawing box, in SVG units. */
export const TREND_BOX = Object.freeze({
  width: 510,
  height: 220,
  left: 42,
  plotWidth: 440,
  zeroY: 185,
  plotHeight: 165,
  labelY: 209,
  headroom: 1.15,
});

const TREND_LABEL = "Entradas e saídas por dia. Consulte a tabela Caixa diário para os valores exatos.";

const GOAL_RING = Object.freeze({ size: 45, band: 7 });

/**
 * A coordinate written with at most two decimals, so the markup stays short and stable.
 * @param {number} value
 */
function coordinate(value) {
  return String(Math.round(value * 100) / 100);
}

/**
 * The price chart's rows: the first six active products in stored order, each bar as a
 * percentage of the scale (the largest price or suggestion, at least 1).
 * @param {Rules} rules the rules object (activeProducts, suggested)
 * @param {BusinessState} state
 */
export function priceChartModel(rules, state) {
  const products = rules.activeProducts(state).slice(0, PRICE_CHART_LIMIT);
  const rows = products.map((product) => ({
    id: product.id,
    name: product.name,
    price: product.price,
    suggested: rules.suggested(state, product),
  }));
  const scale = Math.max(1, ...rows.map((row) => Math.max(row.price, row.suggested ?? 0)));
  return {
    scale,
    rows: rows.map((row) => ({
      ...row,
      priceWidth: (row.price / scale) * 100,
      suggestedWidth: row.suggested === null ? null : (row.suggested / scale) * 100,
    })),
  };
}

/**
 * @param {string} className
 * @param {string} label
 * @param {number} width
 */
function priceBar(className, label, width) {
  return html`<span class="${className}" role="img" aria-label="${label}" data-bar-width="${coordinate(width)}"></span>`;
}

/**
 * The price chart's body: one row per product, or the empty block saying why and what to do.
 * @param {Rules} rules
 * @param {BusinessState} state
 */
export function priceChart(rules, state) {
  const model = priceChartModel(rules, state);
  if (model.rows.length === 0) return empty(PRICE_CHART_EMPTY.title, PRICE_CHART_EMPTY.sub);
  const rows = model.rows.map((row) => {
    const suggested =
      row.suggestedWidth !== null && priceBar("bar secondary", `Sugerido: ${cash(row.suggested)}`, row.suggestedWidth);
    return html`<div class="price-row"><span class="price-name" title="${row.name}">${row.name}</span><span class="price-bars">${priceBar("bar", `Anunciado: ${cash(row.price)}`, row.priceWidth)}${suggested}</span><span class="price-label">${cash(row.price)}</span></div>`;
  });
  return html`<div class="price-chart">${rows}</div>`;
}

/**
 * The trend chart's geometry for the day rows of the period (ascending dates): the last ten
 * rows, spaced evenly by order, on a scale with 15 % headroom above the highest value.
 * @param {{date: string, entries: number, outflow: number}[]} rows
 */
export function trendChartModel(rows) {
  const box = TREND_BOX;
  const last = rows.slice(-TREND_DAYS);
  const n = last.length;
  const scale = Math.max(1, ...last.flatMap((row) => [row.entries, row.outflow])) * box.headroom;
  const x = (/** @type {number} */ i) =>
    n === 1 ? box.left + box.plotWidth / 2 : box.left + (i * box.plotWidth) / (n - 1);
  const y = (/** @type {number} */ value) => box.zeroY - (value / scale) * box.plotHeight;
  const every = Math.max(1, Math.ceil(n / 5));
  const points = last.map((row, i) => ({
    date: row.date,
    entries: row.entries,
    outflow: row.outflow,
    x: x(i),
    entriesY: y(row.entries),
    outflowY: y(row.outflow),
    labelled: i % every === 0 || i === n - 1,
  }));
  const grid = [0, scale / 2, scale].map((value) => ({ y: y(value), label: String(Math.round(value)) }));
  return { scale, every, points, grid };
}

/**
 * @param {{x: number, entriesY: number, outflowY: number}[]} points
 * @param {"entriesY" | "outflowY"} field
 */
function polyline(points, field) {
  return points.map((point) => `${coordinate(point.x)},${coordinate(point[field])}`).join(" ");
}

/**
 * The trend chart: the empty block with no movement, otherwise the vector drawing.
 * @param {{date: string, entries: number, outflow: number}[]} rows
 */
export function trendChart(rows) {
  if (rows.length === 0) return empty("Nenhum lançamento", "Os movimentos aparecerão aqui após os registros.");
  const box = TREND_BOX;
  const model = trendChartModel(rows);
  const { points } = model;
  const right = box.left + box.plotWidth;
  const zero = coordinate(box.zeroY);
  const grid = model.grid.map(
    (line) =>
      html`<line class="grid-line" x1="${box.left}" x2="${right}" y1="${coordinate(line.y)}" y2="${coordinate(line.y)}" stroke="#edf2ee" stroke-width="1"></line><text class="axis-label" x="2" y="${coordinate(line.y + 4)}" fill="#8b9e93" font-size="11">${line.label}</text>`,
  );
  const first = points[0];
  const lastPoint = points[points.length - 1];
  const rise = points.map((point) => `L${coordinate(point.x)},${coordinate(point.entriesY)}`).join(" ");
  const area = html`<path class="area" fill="#eaf5ef" stroke="none" d="M${coordinate(first.x)},${zero} ${rise} L${coordinate(lastPoint.x)},${zero} Z"></path>`;
  const entries = html`<polyline class="line" fill="none" stroke="#14774a" stroke-width="2.7" points="${polyline(points, "entriesY")}"></polyline>`;
  const outflow = html`<polyline class="expense" fill="none" stroke="#91cba5" stroke-width="2" stroke-dasharray="4 3" points="${polyline(points, "outflowY")}"></polyline>`;
  const dots = points.map(
    (point) =>
      html`<circle class="point" cx="${coordinate(point.x)}" cy="${coordinate(point.entriesY)}" r="4" fill="#168776" stroke="#fff" stroke-width="2"><title>${day(point.date)}: ${cash(point.entries)} em entradas</title></circle>`,
  );
  const labels = points
    .filter((point) => point.labelled)
    .map(
      (point) =>
        html`<text class="date-label" x="${coordinate(point.x)}" y="${box.labelY}" text-anchor="middle" fill="#8b9e93" font-size="11">${day(point.date).slice(0, 5)}</text>`,
    );
  return html`<svg class="trend-chart" viewBox="0 0 ${box.width} ${box.height}" width="100%" height="218" preserveAspectRatio="none" role="img" aria-label="${TREND_LABEL}">${grid}${area}${entries}${outflow}${dots}${labels}</svg>`;
}

/**
 * The goal ring: a 45-pixel ring with a 7-pixel band, filled clockwise from the top over
 * goal × 3.6 degrees. The arc is a dash of the circle's stroke, rotated to start at the top.
 * @param {unknown} goal
 */
export function goalRingModel(goal) {
  const radius = (GOAL_RING.size - GOAL_RING.band) / 2;
  const circumference = 2 * Math.PI * radius;
  const degrees = Math.min(360, Math.max(0, Number(goal) * 3.6));
  return { radius, circumference, degrees, arc: (degrees / 360) * circumference };
}

/** @param {unknown} goal */
export function goalRing(goal) {
  const { radius, circumference, degrees, arc } = goalRingModel(goal);
  const centre = GOAL_RING.size / 2;
  const common = html`cx="${centre}" cy="${centre}" r="${radius}" fill="none" stroke-width="${GOAL_RING.band}"`;
  return html`<svg class="goal-ring" width="${GOAL_RING.size}" height="${GOAL_RING.size}" viewBox="0 0 ${GOAL_RING.size} ${GOAL_RING.size}" aria-hidden="true" focusable="false" data-degrees="${coordinate(degrees)}"><circle class="goal-ring-rest" ${common} stroke="#d4e9cd"></circle><circle class="goal-ring-fill" ${common} stroke="#168948" stroke-dasharray="${coordinate(arc)} ${coordinate(circumference)}" transform="rotate(-90 ${centre} ${centre})"></circle></svg>`;
}

/**
 * Sets the price bars' widths from their `data-bar-width` (percent of the bar column).
 * @param {ParentNode} root
 */
export function applyChartSizes(root) {
  for (const bar of /** @type {NodeListOf<HTMLElement>} */ (root.querySelectorAll("[data-bar-width]"))) {
    bar.style.width = `${bar.getAttribute("data-bar-width")}%`;
  }
}
