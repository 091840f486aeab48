// Limits seen coming: how full the active business's lists are, shown on the Custos screen once a
// list is past half its limit, and a warning line on the dashboard from 90 %. While everything is
// far from its limit, nothing is shown.

import { esc } from "../builders.js";

export const PANEL_FROM = 0.5;
export const WARNING_FROM = 0.9;
export const LIMITS_TITLE = "Capacidade do negócio";

const count = new Intl.NumberFormat("pt-BR");
const megabytes = new Intl.NumberFormat("pt-BR", { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** "7.412 de 10.000" */
function amountText(row) {
  return `${count.format(row.count)} de ${count.format(row.limit)}`;
}

/** "Vendas: 7.412 de 10.000" */
export function fillText(row) {
  return `${row.label}: ${amountText(row)}`;
}

/** "12,3 MB" of a size in bytes (decimal megabytes, as the backup limit counts). */
export function sizeText(bytes) {
  return `${megabytes.format(bytes / 1_000_000)} MB`;
}

/**
 * The Custos screen's panel: each list past half its limit and the space every stored business
 * takes on disk (when the storage can tell); "" while no list is past half.
 */
export function limitsPanel(rules, state, storedBytes) {
  const rows = rules.listFill(state).filter((row) => row.share > PANEL_FROM);
  if (rows.length === 0) return "";
  const line = (label, value) => `<div class="info-row"><span>${esc(label)}</span><strong>${esc(value)}</strong></div>`;
  const disk = Number.isFinite(storedBytes) ? line("Espaço ocupado pelos negócios neste computador", sizeText(storedBytes)) : "";
  return (
    `<section class="panel"><div class="panel-head"><div><h2>${LIMITS_TITLE}</h2>` +
    `<p>Cada lista de um negócio guarda até 10.000 registros.</p></div></div>` +
    `<div class="panel-body info-list">` +
    rows.map((row) => line(row.label, amountText(row))).join("") +
    disk +
    `</div></section>`
  );
}

/** The dashboard's warning line once a list reaches 90 % of its limit; "" before. */
export function limitsWarning(rules, state) {
  const rows = rules.listFill(state).filter((row) => row.share >= WARNING_FROM);
  if (rows.length === 0) return "";
  const lists = rows.map(fillText).join("; ");
  return (
    `<p class="welcome-notice limits-warning" role="status">` +
    `<span>${esc(lists)}. Perto do limite, novos registros serão recusados: salve um backup e cadastre um novo negócio para os próximos registros.</span></p>`
  );
}
