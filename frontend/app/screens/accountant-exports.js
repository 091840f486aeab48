// "Exportar planilhas (CSV)": the table and the period the contador asked for, saved through the
// system's save dialog. The tables are built by the rules; the host writes only text that looks
// like one of them.

import { html } from "../builders.js";
import { checkDate } from "../field-checks.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */

export const SAVED = "Planilha salva. Envie o arquivo ao seu contador.";
export const BAD_PERIOD = "Informe um período válido: a data inicial não pode ser depois da final.";
export const TABLES = Object.freeze({
  sales: {
    label: "Vendas",
    hint: "data, itens, origem, pagamento, fiado, cliente, adicionais, taxa de entrega, total e margem",
  },
  cash: { label: "Caixa diário", hint: "cada entrada e saída com o saldo acumulado" },
  receivables: { label: "Contas a receber", hint: "compras fiado em aberto, com os dias em aberto" },
  stock: { label: "Estoque", hint: "produtos ativos com custo unitário e valor; posição de hoje" },
});

function choices() {
  return Object.entries(TABLES).map(
    ([key, table], index) =>
      html`<label class="export-choice"><input type="radio" name="table" value="${key}"${index === 0 && html` checked`}><span><strong>${table.label}</strong><small>${table.hint}</small></span></label>`,
  );
}

/**
 * The CSV text of the chosen table for the typed period.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {{table: string, start?: string, end?: string}} choice
 */
export function exportText(rules, state, { table, start, end }) {
  if (start && end && start > end) throw new Error(BAD_PERIOD);
  const period = { start: start ?? "", end: end ?? "" };
  if (table === "cash") return rules.cashCsv(state, period);
  if (table === "receivables") return rules.receivablesCsv(state, period);
  if (table === "stock") return rules.stockCsv(state);
  return rules.salesCsv(state, period);
}

// The start of each file's name: what the contador finds in a folder of several months.
const FILE_STEMS = Object.freeze({ sales: "vendas", cash: "caixa", receivables: "contas-a-receber", stock: "estoque" });

/**
 * @param {number} year
 * @param {number} month
 */
const lastDayOf = (year, month) => new Date(Date.UTC(year, month, 0)).getUTCDate();

/**
 * The period as a name says it: a month, a year, a day, a range, or the whole history.
 * @param {string} start
 * @param {string} end
 */
function periodName(start, end) {
  if (!start && !end) return "todo-o-periodo";
  if (!end) return `desde-${start}`;
  if (!start) return `ate-${end}`;
  if (start === end) return start;
  const [year, month] = start.split("-").map(Number);
  if (
    start.slice(0, 7) === end.slice(0, 7) &&
    start.endsWith("-01") &&
    Number(end.slice(8)) === lastDayOf(year, month)
  ) {
    return start.slice(0, 7);
  }
  if (start.slice(0, 4) === end.slice(0, 4) && start.endsWith("-01-01") && end.endsWith("-12-31"))
    return start.slice(0, 4);
  return `${start}-a-${end}`;
}

/**
 * The file name the save dialog proposes for a table and its period, such as "vendas-2025-10.csv";
 * the stock is today's position, so it is named by `today`. The host takes it only as a name.
 * @param {string} table
 * @param {{start?: string, end?: string}} period
 * @param {string} today
 */
export function exportFileName(table, { start, end }, today) {
  const stem = FILE_STEMS[/** @type {keyof typeof FILE_STEMS} */ (table)] ?? FILE_STEMS.sales;
  return `${stem}-${table === "stock" ? today : periodName(start ?? "", end ?? "")}.csv`;
}

/**
 * The state a table reads: sales and cash with the archive years of the period joined in; open
 * credit and stock are never archived, so they read the live state.
 * @param {ScreenContext} ctx
 * @param {{table: string, start?: string, end?: string}} choice
 */
function readingFor(ctx, { table, start, end }) {
  if (table !== "sales" && table !== "cash") return ctx.state;
  return ctx.periodView({ start: start ?? "", end: end ?? "" }).state;
}

/**
 * Opens the export choices; the period starts as the page's.
 * @param {ScreenContext} ctx
 */
export function exportsEditor(ctx, bridge = globalThis.QuintaraDesktop) {
  const body = html`<fieldset class="export-choices full"><legend>Planilha</legend>${choices()}</fieldset>${ctx.field("De", "start", ctx.period.start, "date")}${ctx.field("Até", "end", ctx.period.end, "date")}<p class="form-tip full">Arquivo CSV separado por ponto e vírgula, em UTF-8, com datas dd/mm/aaaa e valores com vírgula: abre direto nas planilhas em português. Datas vazias incluem todo o histórico.</p>`;
  ctx.openEditor({
    title: "Exportar planilhas para o contador",
    kicker: "CONTADOR",
    id: "accountant-exports-form",
    body,
    submitLabel: "Salvar CSV",
    async submit(input) {
      // An empty date leaves that end of the period open; a typed one must be a real day.
      if (input.start) checkDate(input.start, "“De”", { field: "start" });
      if (input.end) checkDate(input.end, "“Até”", { field: "end" });
      const saved = await bridge.saveSpreadsheet(
        exportText(ctx.rules, readingFor(ctx, input), input),
        exportFileName(input.table, input, ctx.rules.today()),
      );
      if (saved !== true) return;
      ctx.closeDialog();
      ctx.toast(SAVED);
    },
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "accountant-exports": (ctx) => exportsEditor(ctx),
};
