// Small presentations of a sale shared by every screen that lists sales (dashboard, sales,
// cash, customers, sale editor), and the sales table in its dashboard form. Stored texts
// (item names, descriptions, extras) are escaped here, where they enter markup.

import { cash, day, empty, html, percent } from "../builders.js";
import { archivedMark } from "./archive.js";

/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Sale} Sale */
/** @typedef {{rules: Rules, state: BusinessState, archivedIds?: Set<string>}} SalesReading  what a sales table reads */
/**
 * The rules' table of payment methods (code → label), or a list of [code, label] pairs or records.
 * @typedef {Readonly<Record<string, string>> | readonly ([string, string] | {value?: string, code?: string, label: string})[]} PaymentTable
 */

/** @type {Readonly<Record<string, string>>} */
const ORIGIN_LABELS = Object.freeze({ stock: "Estoque", shelf: "Prateleira" });

/**
 * The label of an item's origin; anything but stock or shelf was made to order.
 * @param {string} origin
 */
export function originLabel(origin) {
  return Object.hasOwn(ORIGIN_LABELS, origin) ? ORIGIN_LABELS[origin] : "Sob encomenda";
}

/**
 * What a sales table reads for the current period: the rules, the period's view of the state
 * (archived years joined in) and the ids of its archived rows.
 * @param {import("../context.js").ScreenContext} ctx
 */
export function periodReading(ctx) {
  const view = ctx.periodView();
  return { rules: ctx.rules, state: view.state, archivedIds: view.archivedIds };
}

/**
 * The status of a credit sale: settled, partly paid or pending.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Sale} sale
 */
export function creditStatus(rules, state, sale) {
  if (rules.creditDue(state, sale) === 0) return "Quitado";
  if (rules.creditPaid(state, sale.id) > 0) return "Parcialmente pago";
  return "Pendente";
}

/**
 * One small line per extra of the sale.
 * @param {Rules} rules
 * @param {Sale} sale
 */
export function extrasHTML(rules, sale) {
  return html`${rules
    .saleExtras(sale)
    .map(
      (line) =>
        html`<small class="cell-sub">Adicional: ${line.description || "Sem descrição"} · ${cash(line.amount)}</small>`,
    )}`;
}

/**
 * The options of a payment select, in the order of the payment codes, the given method
 * preselected. `methods` is the rules' `paymentMethods` table (code → label).
 * @param {PaymentTable} methods
 * @param {string} [selected]
 */
export function paymentOptions(methods, selected = "") {
  const chosen = selected ?? "";
  return html`${paymentEntries(methods).map(
    ([code, label]) => html`<option value="${code}"${code === chosen && html` selected`}>${label}</option>`,
  )}`;
}

/**
 * The payment codes as [code, label] pairs, whether the table is a record or a list.
 * @param {PaymentTable} methods
 */
function paymentEntries(methods) {
  if (Array.isArray(methods)) {
    return methods.map((entry) => (Array.isArray(entry) ? entry : [entry.value ?? entry.code ?? "", entry.label]));
  }
  return Object.entries(methods);
}

/**
 * The distinct origin labels of the sale's items, in order of first appearance.
 * @param {Rules} rules
 * @param {Sale} sale
 */
export function originLabels(rules, sale) {
  if (sale.manual === true) return ["Sem produto"];
  return [...new Set(rules.saleItems(sale).map((item) => originLabel(item.origin)))];
}

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Sale} sale
 * @param {boolean} manage
 * @param {boolean} archived
 */
function productsCell(rules, state, sale, manage, archived) {
  const parts = [];
  // The sales screen marks an archived row where its controls would be.
  if (archived && !manage) parts.push(archivedMark(rules));
  if (sale.customerName) parts.push(html`<strong class="sale-customer">${sale.customerName}</strong>`);
  if (manage && sale.delivery === true) {
    parts.push(html`<small class="cell-sub">Entrega · ${cash(sale.deliveryFee)} de taxa</small>`);
  }
  if (sale.isCredit === true) {
    // Only settled credit sales are archived, and their payments may lie in a year the period
    // does not read.
    const status = archived ? "Quitado" : creditStatus(rules, state, sale);
    parts.push(html`<span class="badge${status === "Quitado" ? "" : " warning"}">Fiado · ${status}</span>`);
  }
  if (sale.manual === true) {
    parts.push(
      html`<strong>${sale.description}</strong><small class="cell-sub">Venda avulsa · sem produto vinculado</small>`,
    );
  } else {
    for (const item of rules.saleItems(sale)) {
      parts.push(
        html`<span class="sale-item"><strong>${item.quantity} × ${item.name}</strong><small class="cell-sub">Preço anunciado na venda: ${cash(item.unitPrice)}/un.</small></span>`,
      );
    }
  }
  parts.push(extrasHTML(rules, sale));
  return html`<div class="sale-cell">${parts}</div>`;
}

/**
 * @param {Rules} rules
 * @param {Sale} sale
 */
function marginCell(rules, sale) {
  const margin = rules.saleMargin(sale);
  const below = margin !== null && margin * 100 < sale.goal;
  return html`<td class="num ${below ? "negative" : "positive"}">${percent(margin)}</td>`;
}

/**
 * The rows of the sales table for these sales, in the order given.
 * @param {SalesReading} ctx
 * @param {readonly Sale[]} sales
 * @param {{payment: (sale: Sale) => import("../markup.js").Markup, actions: (sale: Sale) => import("../markup.js").Markup}} [manage]
 */
export function saleRows(ctx, sales, manage) {
  const { rules, state, archivedIds } = ctx;
  return html`${sales.map(
    (sale) =>
      html`<tr data-key="${sale.id}"><td>${productsCell(rules, state, sale, Boolean(manage), archivedIds?.has(sale.id) === true)}</td><td>${day(sale.date)}</td><td>${originLabels(rules, sale).map((label, i) => html`${i > 0 && html`<br>`}${label}`)}</td><td class="num">${sale.manual === true ? "—" : sale.quantity}</td><td class="num"><strong>${cash(sale.total)}</strong></td>${manage?.payment(sale)}${marginCell(rules, sale)}${manage?.actions(sale)}</tr>`,
  )}`;
}

/**
 * The sales table: the given sales in reverse stored order (the one recorded last first),
 * at most `limit` of them. In its dashboard form (no `manage`) it has no payment column, no
 * row actions, and no delivery line. The sales screen passes `manage` with the
 * markup of its two cells per sale: { payment: (sale) => html`<td>…</td>`, actions: (sale) => html`<td>…</td>` }.
 * Sales whose id is in `archivedIds` carry the "Arquivado" mark.
 * @param {SalesReading} ctx
 * @param {readonly Sale[]} sales
 * @param {number} [limit]
 * @param {{payment: (sale: Sale) => import("../markup.js").Markup, actions: (sale: Sale) => import("../markup.js").Markup}} [manage]
 */
export function recentSales(ctx, sales, limit, manage) {
  const ordered = [...sales].reverse();
  const shown = limit === undefined ? ordered : ordered.slice(0, limit);
  if (shown.length === 0) {
    return empty("Nenhuma venda neste período", "Registre uma venda ou escolha outro período.");
  }
  const head = html`<tr><th>Pedido / produtos</th><th>Data</th><th>Origem</th><th class="num">Qtd.</th><th class="num">Total cobrado</th>${manage && html`<th>Pagamento</th>`}<th class="num">Margem da venda</th>${manage && html`<th aria-label="Ações"></th>`}</tr>`;
  return html`<div class="table-wrap"><table class="data-table sales-table compact-table"><thead>${head}</thead><tbody>${saleRows(ctx, shown, manage)}</tbody></table></div>`;
}
