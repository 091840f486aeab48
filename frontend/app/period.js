// The period selector shared by the dashboard, sales and cash screens: its markup and the
// two changes it accepts, as pure functions of the current period. The controller binds them.
import { day, html } from "./builders.js";

/** @typedef {import("./context.js").Period} Period */
/** @typedef {import("./context.js").Rules} Rules */

export const periodModes = Object.freeze([
  ["today", "Hoje"],
  ["week", "Últimos 7 dias"],
  ["month", "Este mês"],
  ["all", "Todo o período"],
  ["custom", "Personalizado"],
]);

export const INVALID_DATE = "Informe uma data válida.";
export const START_AFTER_END = "A data inicial deve ser anterior à data final.";

/**
 * The first period of a page or of a newly opened business: the last seven days.
 * @returns {import("./context.js").Period}
 * @param {Rules} rules
 */
export function initialPeriod(rules) {
  return { mode: "week", start: rules.dateAgo(6), end: rules.today() };
}

/** @param {Period} period */
export function periodTitle(period) {
  return period.start ? `${day(period.start)} a ${day(period.end)}` : "Todas as movimentações";
}

/** @param {Period} period */
export function periodHTML(period) {
  const options = periodModes.map(
    ([value, label]) => html`<option value="${value}"${value === period.mode && html` selected`}>${label}</option>`,
  );
  const range =
    period.mode === "custom" &&
    html`<input type="date" id="period-start" aria-label="Data inicial" value="${period.start}"><span class="period-until">até</span><input type="date" id="period-end" aria-label="Data final" value="${period.end}">`;
  return html`<div class="period-line"><strong class="period-title">${periodTitle(period)}</strong><div class="period-control"><label for="period-mode">Período</label><select id="period-mode" aria-label="Selecionar período">${options}</select>${range}</div></div>`;
}

/**
 * The period after choosing `mode`. A custom range keeps the current dates and fills an open
 * side (left by "Todo o período") with the last seven days; any other mode is its preset.
 * @param {Period} period
 * @param {string} mode the selector's value
 * @param {Rules} rules
 * @returns {Period}
 */
export function changeMode(period, mode, rules) {
  if (mode !== "custom") return rules.periodRange(mode);
  return { mode: "custom", start: period.start || rules.dateAgo(6), end: period.end || rules.today() };
}

/**
 * The period after typing `value` into the custom range's `side` ("start" or "end"):
 * `{ period }` when accepted, or `{ error, restore }` where `restore` says whether the input
 * should get its previous value back (an invalid text stays as typed until the next render).
 * @param {Period} period
 * @param {"start" | "end"} side
 * @param {string} value
 * @param {Rules} rules
 * @returns {{period: Period, error?: undefined, restore?: undefined} | {error: typeof INVALID_DATE | typeof START_AFTER_END, restore: boolean, period?: undefined}}
 */
export function changeDate(period, side, value, rules) {
  if (!rules.validDate(value)) return { error: INVALID_DATE, restore: false };
  const start = side === "start" ? value : period.start;
  const end = side === "end" ? value : period.end;
  if (start && end && start > end) return { error: START_AFTER_END, restore: true };
  return { period: { ...period, [side]: value } };
}

/**
 * True when the record's date lies within the period; an empty side is open.
 * @param {Period} period
 * @param {{date?: string} | null | undefined} record
 */
export function inPeriod(period, record) {
  const date = record?.date ?? "";
  return (!period.start || date >= period.start) && (!period.end || date <= period.end);
}
