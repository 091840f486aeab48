// Limits seen coming: how full the active business's lists are, shown on the Custos screen once a
// list is past half its limit, and a warning line on the dashboard. The lists that archiving
// empties (sales, cash entries, credit payments) are warned of from 80 %, with the offer to
// archive; the others from 90 %, with the advice to start a new business. While everything is
// far from its limit, nothing is shown.

import { html } from "../builders.js";
import { ARCHIVED_LISTS } from "../../domain/archive-manifest.js";
import { decimalFormat } from "../../domain/decimal-format.js";
import { ARCHIVE_TITLE } from "./archive.js";

/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {ReturnType<typeof import("../../domain/list-limits.js").listFill>[number]} FillRow */

export const PANEL_FROM = 0.5;
export const ARCHIVE_FROM = 0.8;
export const WARNING_FROM = 0.9;
export const NEAR_LIMIT = "Perto do limite, novos registros serão recusados";
export const ARCHIVE_ADVICE = "arquive os períodos encerrados para continuar registrando";
export const NEW_BUSINESS_ADVICE = "salve um backup e cadastre um novo negócio para os próximos registros";
export const LIMITS_TITLE = "Capacidade do negócio";

const count = decimalFormat();
const megabytes = decimalFormat({ minimumFractionDigits: 1, maximumFractionDigits: 1 });

/**
 * "7.412 de 10.000"
 * @param {FillRow} row
 */
function amountText(row) {
  return `${count.format(row.count)} de ${count.format(row.limit)}`;
}

/**
 * "Vendas: 7.412 de 10.000"
 * @param {FillRow} row
 */
export function fillText(row) {
  return `${row.label}: ${amountText(row)}`;
}

/**
 * "12,3 MB" of a size in bytes (decimal megabytes, as the backup limit counts).
 * @param {number} bytes
 */
export function sizeText(bytes) {
  return `${megabytes.format(bytes / 1_000_000)} MB`;
}

/**
 * The Custos screen's panel: each list past half its limit and the space every stored business
 * takes on disk (when the storage can tell); nothing while no list is past half.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {number | null} storedBytes
 */
export function limitsPanel(rules, state, storedBytes) {
  const rows = rules.listFill(state).filter((row) => row.share > PANEL_FROM);
  if (rows.length === 0) return html``;
  /**
   * @param {unknown} label
   * @param {unknown} value
   */
  const line = (label, value) => html`<div class="info-row"><span>${label}</span><strong>${value}</strong></div>`;
  const disk =
    Number.isFinite(storedBytes) &&
    line("Espaço ocupado pelos negócios neste computador", sizeText(/** @type {number} */ (storedBytes)));
  return html`<section class="panel"><div class="panel-head"><div><h2>${LIMITS_TITLE}</h2><p>Cada lista de um negócio guarda até 10.000 registros.</p></div></div><div class="panel-body info-list">${rows.map((row) => line(row.label, amountText(row)))}${disk}</div></section>`;
}

/**
 * "Vendas: 9.000 de 10.000. Perto do limite, …: advice."
 * @param {FillRow[]} rows
 * @param {string} advice
 */
function warningSentence(rows, advice) {
  const near = rows.some((row) => row.share >= WARNING_FROM);
  const lead = near ? `${NEAR_LIMIT}: ${advice}` : advice.charAt(0).toUpperCase() + advice.slice(1);
  return `${rows.map(fillText).join("; ")}. ${lead}.`;
}

/**
 * The dashboard's warning line: the archived lists from 80 % of their limit, with the button
 * that opens the archiving dialog, and the other lists from 90 %; nothing before.
 * @param {Rules} rules
 * @param {BusinessState} state
 */
export function limitsWarning(rules, state) {
  const fill = rules.listFill(state);
  const archivable = fill.filter(
    (row) => /** @type {readonly string[]} */ (ARCHIVED_LISTS).includes(row.list) && row.share >= ARCHIVE_FROM,
  );
  const others = fill.filter(
    (row) => !(/** @type {readonly string[]} */ (ARCHIVED_LISTS).includes(row.list)) && row.share >= WARNING_FROM,
  );
  if (archivable.length === 0 && others.length === 0) return html``;
  const sentences = [];
  if (archivable.length) sentences.push(warningSentence(archivable, ARCHIVE_ADVICE));
  if (others.length) sentences.push(warningSentence(others, NEW_BUSINESS_ADVICE));
  const offer =
    archivable.length > 0 &&
    html`<button type="button" class="button" data-action="archive-open">${ARCHIVE_TITLE}</button>`;
  return html`<p class="welcome-notice limits-warning" role="status"><span>${sentences.join(" ")}</span>${offer}</p>`;
}
