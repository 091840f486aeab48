// The Custos panel for the accountant and the customers: what the business set for its monthly
// revenue report and its Pix reminders, and the editor of those settings. They live in the
// business's own record beside its state, read and written through the business store.

import { html } from "../builders.js";
import { messageOf } from "../failure.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */

export const SAVED = "Dados fiscais e Pix salvos.";
const MANUAL_LINES = Object.freeze({ goods: "Revenda de mercadorias", services: "Prestação de serviços" });
const CREDIT_RULES = Object.freeze({
  sale: "No mês da venda",
  payment: "No mês em que cada pagamento foi recebido",
});
const NOT_SET = "Não informado";

/**
 * The current business's record; a damaged one is reported by the store's sentence.
 * @param {ScreenContext} ctx
 */
export function accountingOf(ctx) {
  return ctx.businessStore.readAccounting();
}

/**
 * @param {unknown} label
 * @param {unknown} value
 */
function row(label, value) {
  return html`<div><dt>${label}</dt><dd>${value}</dd></div>`;
}

/**
 * "2024-03" as "03/2024".
 * @param {string} month
 */
export function monthLabel(month) {
  return month ? `${month.slice(5, 7)}/${month.slice(0, 4)}` : "";
}

/** @param {ScreenContext} ctx */
function summary(ctx) {
  let record;
  try {
    record = accountingOf(ctx);
  } catch (failure) {
    return html`<div><dt>Dados fiscais</dt><dd class="negative">${messageOf(failure)}</dd></div>`;
  }
  const pix = record.pix.key ? `${record.pix.key} · ${record.pix.name} · ${record.pix.city}` : NOT_SET;
  return html`${[
    row("CNPJ", record.cnpj ? ctx.rules.formatCnpj(record.cnpj) : NOT_SET),
    row("Empresário", record.entrepreneur || NOT_SET),
    row("Abertura do MEI", record.openingMonth ? monthLabel(record.openingMonth) : NOT_SET),
    row("Vendas sem produto", MANUAL_LINES[record.manualSalesLine]),
    row("Vendas fiado entram", CREDIT_RULES[record.creditRule]),
    row("Chave Pix", pix),
  ]}`;
}

/**
 * The panel of the Custos screen.
 * @param {ScreenContext} ctx
 */
export function accountantPanel(ctx) {
  return html`<section class="panel accountant-panel"><div class="panel-head"><div><h2>Contador e cobrança</h2><p>Relatório mensal do MEI, planilhas para o contador e dados do Pix dos lembretes.</p></div></div><div class="panel-body"><dl class="fact-list">${summary(ctx)}</dl><div class="actions accountant-actions"><button type="button" class="button primary" data-action="revenue-report">Relatório mensal MEI</button><button type="button" class="button" data-action="accountant-exports">Exportar planilhas (CSV)</button><button type="button" class="button" data-action="accountant-settings">Dados fiscais e Pix</button></div></div></section>`;
}

/**
 * @param {Readonly<Record<string, string>>} table
 * @param {string} chosen
 */
function options(table, chosen) {
  return Object.entries(table).map(
    ([value, label]) => html`<option value="${value}"${value === chosen && html` selected`}>${label}</option>`,
  );
}

/**
 * @param {string} label
 * @param {string} fieldName
 * @param {Readonly<Record<string, string>>} table
 * @param {string} chosen
 */
function select(label, fieldName, table, chosen) {
  return html`<div class="field"><label for="f-${fieldName}">${label}</label><select id="f-${fieldName}" name="${fieldName}">${options(table, chosen)}</select></div>`;
}

/**
 * Opens the editor of the business's fiscal and Pix data.
 * @param {ScreenContext} ctx
 */
export function accountantSettingsEditor(ctx) {
  const record = accountingOf(ctx);
  const cnpj = record.cnpj ? ctx.rules.formatCnpj(record.cnpj) : "";
  const pixKeyHint = 'maxlength="100" placeholder="CPF, CNPJ, +55…, e-mail ou chave aleatória"';
  const body = html`${[
    ctx.field("CNPJ", "cnpj", cnpj, "text", 'maxlength="18" inputmode="numeric"'),
    html`<p id="cnpj-error" class="form-error" role="alert"></p>`,
    ctx.field("Nome do empresário", "entrepreneur", record.entrepreneur, "text", 'maxlength="100"'),
    ctx.field("Mês de abertura do MEI (se abriu este ano)", "openingMonth", record.openingMonth, "month"),
    select("Vendas sem produto entram como", "manualSalesLine", MANUAL_LINES, record.manualSalesLine),
    select("Vendas fiado entram no relatório", "creditRule", CREDIT_RULES, record.creditRule),
    html`<div class="form-section full"><strong>Pix dos lembretes de cobrança</strong></div>`,
    ctx.field("Chave Pix", "pixKey", record.pix.key, "text", pixKeyHint),
    ctx.field("Nome do recebedor", "pixName", record.pix.name, "text", 'maxlength="100"'),
    ctx.field("Cidade do recebedor", "pixCity", record.pix.city, "text", 'maxlength="100"'),
  ]}<p class="form-tip full">O celular vai com +55 e DDD. No código Pix, nome e cidade saem sem acentos, com até 25 e 15 letras.</p>`;
  ctx.openEditor({
    title: "Dados fiscais e Pix",
    kicker: "CONTADOR E COBRANÇA",
    id: "accountant-settings-form",
    body,
    submitLabel: "Salvar dados",
    submit(input) {
      const line = ctx.document.getElementById("cnpj-error");
      if (line) line.textContent = "";
      let next;
      try {
        next = ctx.rules.saveAccounting(record, input);
      } catch (failure) {
        if (/** @type {any} */ (failure)?.field !== "cnpj" || !line) throw failure;
        line.textContent = messageOf(failure);
        ctx.document.getElementById("f-cnpj")?.focus();
        return undefined;
      }
      ctx.businessStore.saveAccounting(next);
      ctx.closeDialog();
      ctx.render();
      ctx.toast(SAVED);
    },
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "accountant-settings": (ctx) => accountantSettingsEditor(ctx),
};
