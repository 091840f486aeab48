// The dashboard: what came in, went out and is left in the period, products below the
// margin goal, advertised against suggested prices, the cash trend, what customers owe and
// the latest sales. It only selects, formats and draws figures of the rules.

import { cash, heading, html, icon, percentPoints } from "../builders.js";
import { applyChartSizes, goalRing, priceChart, trendChart } from "./charts.js";
import { problemsLine } from "./archive.js";
import { limitsWarning } from "./limits.js";
import { counted } from "../../domain/counts.js";
import { periodReading, recentSales } from "./sales-presentations.js";

/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {ReturnType<typeof dashboardFigures>} Figures */

export const OTHER_BUSINESS_NOTICE =
  "Este negócio tem cadastros próprios. Configure seus custos e registre seus produtos. Os dados ficam salvos neste aplicativo; use Salvar backup para guardar todos os negócios em um único JSON.";

const RECENT_LIMIT = 5;
const BELOW_GOAL = "Abaixo da meta";

/**
 * The figures of the dashboard, computed once per render: the period's from `history` (the
 * state with its archive years joined), the products and what is owed from the live state.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {{start: string, end: string}} period
 * @param {BusinessState} [history]
 */
export function dashboardFigures(rules, state, period, history = state) {
  const rows = rules.daily(history, period.start, period.end);
  /** @param {"entries" | "outflow" | "balance"} field */
  const sum = (field) => rows.reduce((total, row) => total + row[field], 0);
  const belowGoal = rules.activeProducts(state).filter((product) => rules.status(state, product) === BELOW_GOAL).length;
  return {
    rows,
    entries: sum("entries"),
    outflow: sum("outflow"),
    balance: sum("balance"),
    belowGoal,
    goal: state.settings.goal,
    credit: rules.creditSummary(state),
  };
}

/**
 * Whether the user has set any of the costs the notice sends them to set.
 * @param {import("../../domain/types.js").Settings} settings
 */
export function costsSet(settings) {
  return settings.revenue > 0 || settings.fees > 0 || settings.goal > 0 || settings.expenses.length > 0;
}

// Its first words send the user to Custos: once something there is set, it has done its job.
/** @param {ScreenContext} ctx */
function welcomeNotice(ctx) {
  if (costsSet(ctx.state.settings)) return html``;
  const first = ctx.businessStore.currentId === "primary";
  const text = first ? /** @type {import("../context.js").Profile} */ (ctx.profile).notice : OTHER_BUSINESS_NOTICE;
  return html`<p class="welcome-notice">${icon("info")}<span>${text}</span></p>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {Figures} figures
 * @param {boolean} modern
 */
function kpiRow(ctx, figures, modern) {
  const cards = [
    ctx.kpi("Entradas no período", cash(figures.entries), "Vendas recebidas + entradas manuais", "income", "accent"),
    ctx.kpi("Saídas no período", cash(figures.outflow), "Desembolsos registrados no caixa", "outgoing"),
    ctx.kpi("Saldo do período", cash(figures.balance), "Entradas menos saídas de caixa", "wallet"),
    ctx.kpi(
      "Produtos abaixo da meta",
      String(figures.belowGoal),
      `Meta de margem: ${percentPoints(figures.goal)}`,
      "tag",
      figures.belowGoal > 0 ? "warning" : "",
    ),
  ];
  if (modern) {
    cards.push(
      ctx.kpi(
        "Meta de margem",
        html`<span class="goal-value">${percentPoints(figures.goal)}</span>${goalRing(figures.goal)}`,
        "Meta definida em Custos",
        "tag",
        "goal-kpi",
      ),
    );
  }
  const columns = modern ? "kpis with-goal" : "kpis";
  return html`<section class="${columns}" aria-label="Indicadores do negócio">${cards}</section>`;
}

/**
 * @param {string} first
 * @param {string} second
 */
function legend(first, second) {
  return html`<div class="legend"><span class="legend-item"><i class="swatch"></i>${first}</span><span class="legend-item"><i class="swatch secondary"></i>${second}</span></div>`;
}

/**
 * @param {unknown} title
 * @param {unknown} subtitle
 * @param {unknown} [side]
 */
function panelHead(title, subtitle, side = html``) {
  return html`<div class="panel-head"><div><h2>${title}</h2><p>${subtitle}</p></div>${side}</div>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {Figures} figures
 */
function chartPanels(ctx, figures) {
  const pricesHead = panelHead(
    "Preço anunciado e sugerido",
    "Até seis produtos · valor por unidade",
    html`<div class="panel-side">${legend("Anunciado", "Sugerido")}<a class="panel-link" href="#products">Ver produtos</a></div>`,
  );
  const prices = html`<section class="panel price-panel">${pricesHead}<div class="panel-body">${priceChart(ctx.rules, ctx.state)}</div></section>`;
  const trendHead = panelHead("O movimento do seu caixa", "Até dez dias com movimentações no período");
  const trend = html`<section class="panel trend-panel">${trendHead}<div class="panel-body"><strong class="mini-total">${cash(figures.entries)}</strong><p class="mini-caption">em entradas no período</p>${trendChart(figures.rows)}${legend("Entradas", "Saídas")}</div></section>`;
  return html`<div class="dashboard-grid">${prices}${trend}</div>`;
}

/**
 * The credit card: everything owed on credit, all dates, shown even when nothing is owed.
 * @param {Figures["credit"]} credit
 */
export function creditOverview(credit) {
  return html`<a class="credit-overview" href="#customers"><span class="credit-icon">${icon("users")}</span><span class="credit-text"><strong>Total a receber — Fiado</strong><small>${counted(credit.debtors, "cliente", "clientes")} com saldo pendente · todas as datas</small></span><strong class="credit-amount">${cash(credit.outstanding)}</strong><span class="credit-more">Ver clientes →</span></a>`;
}

/** @param {ScreenContext} ctx */
function latestSales(ctx) {
  const sales = ctx.periodSales();
  const head = panelHead(
    "Últimas vendas",
    "Valores preservados no momento de cada registro",
    html`<a class="panel-link" href="#sales">Ver todas</a>`,
  );
  return html`<section class="panel recent-panel">${head}<div class="recent-sales">${recentSales(periodReading(ctx), sales, RECENT_LIMIT)}</div><div class="table-foot"><span>${counted(sales.length, "venda", "vendas")} no período</span><span class="table-foot-end">Seu próximo resultado começa com um registro.</span></div></section>`;
}

/** @param {boolean} modern */
function title(modern) {
  return modern
    ? html`Seu negócio, <span class="dashboard-title-accent">mais claro.</span>`
    : "Seu negócio, mais claro.";
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const modern = ctx.profile?.presentation === "modern";
  const view = ctx.periodView();
  const figures = dashboardFigures(ctx.rules, ctx.state, ctx.period, view.state);
  return html`${[
    heading("VISÃO GERAL", title(modern), "Acompanhe o que entra, o que sai e o que sobra."),
    welcomeNotice(ctx),
    limitsWarning(ctx.rules, ctx.state),
    ctx.periodHTML(),
    problemsLine(view),
    kpiRow(ctx, figures, modern),
    chartPanels(ctx, figures),
    creditOverview(figures.credit),
    latestSales(ctx),
  ]}`;
}

/**
 * Applies the sizes computed at run time (the price bars' widths).
 * @param {ScreenContext} _ctx
 * @param {HTMLElement} main
 */
export function mount(_ctx, main) {
  applyChartSizes(main);
}
