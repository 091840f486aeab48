// The cash screen: the period's cash book as `cashReport` gives it, split by payment method and
// by day, with the day dialog and the manual entries' editor, delete and restore.

import { cash, day, edit, empty, field, heading, html, icon } from "../builders.js";
import { moreHTML, showMore, shownCount } from "../paging.js";
import { FieldError, checkAmount, checkDate } from "../field-checks.js";
import { changedFields } from "../changed-fields.js";
import { typedAmount } from "../formats.js";
import { archivedMark, problemsLine } from "./archive.js";
import { openDialog } from "./selling-dialog.js";
import { paymentOptions } from "./sales-presentations.js";
import { counted, plural } from "../../domain/counts.js";
import { keptFigures } from "../kept-figures.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/cash.js").CashReport} CashReport */
/** @typedef {import("../../domain/cash.js").ReportRow} ReportRow */

export const ENTRY_NOT_FOUND = "Lançamento não encontrado.";

/**
 * The day a year after `today` (YYYY-MM-DD): entries beyond it are planned too far to be sure.
 * @param {string} today
 */
export function yearAhead(today) {
  return `${String(Number(today.slice(0, 4)) + 1).padStart(4, "0")}${today.slice(4)}`;
}

/**
 * The entry the editor hands to the rules, each field checked and named. Future entries are
 * welcome (bills planned ahead), but a date more than a year ahead is usually a mistyped year:
 * it is saved only once `confirmed` holds that same date, after the editor has asked.
 * @param {{date: string, note: string, income: string, outflow: string, paymentMethod: string}} input
 * @param {string} today @param {string} confirmed @param {string} submitLabel
 */
export function checkedEntry(input, today, confirmed, submitLabel) {
  const date = checkDate(input.date, "“Data do lançamento”", { field: "date" });
  const income = checkAmount(input.income, "“Entrada manual (R$)”", { field: "income", optional: true }) ?? 0;
  const outflow = checkAmount(input.outflow, "“Saída (R$)”", { field: "outflow", optional: true }) ?? 0;
  if (date > yearAhead(today) && date !== confirmed) {
    const question = new FieldError(
      `A data ${day(date)} está a mais de um ano à frente. Se ela estiver certa, clique em “${submitLabel}” de novo para confirmar.`,
      "date",
    );
    throw Object.assign(question, { confirm: date });
  }
  return { ...input, date, income, outflow };
}

/**
 * Sum of one field over the day rows, in whole centavos.
 * @param {ReportRow[]} rows
 * @param {"entries" | "sales" | "outflow" | "balance"} name
 */
function total(rows, name) {
  return rows.reduce((sum, row) => sum + Math.round(row[name] * 100), 0) / 100;
}

/**
 * @param {string} title
 * @param {string} [subtitle]
 */
function panelHead(title, subtitle = "") {
  return html`<div class="panel-head"><div><h2>${title}</h2>${subtitle && html`<p>${subtitle}</p>`}</div></div>`;
}

/**
 * The two summary panels of a report: receipts by method, and deliveries.
 * @param {ScreenContext} ctx
 * @param {CashReport} report
 */
export function cashOperations(ctx, report) {
  const methods = report.methods;
  /**
   * @param {string} label
   * @param {number} value
   */
  const figure = (label, value) =>
    html`<div class="info-row"><span>${label}</span><strong>${cash(value)}</strong></div>`;
  return html`<div class="cash-operations"><section class="panel cash-methods">${panelHead(
    "Recebido por forma de pagamento",
    "No período selecionado · vendas à vista, pagamentos de fiado e entradas manuais.",
  )}<div class="panel-body"><div class="method-figures">${figure("Pix", methods.pix)}${figure("Cartão", methods.card)}${figure(
    "Dinheiro",
    methods.cash,
  )}${figure("Não informado", methods.unknown)}</div><small class="hint">Valores brutos recebidos. Fiados pendentes não entram aqui.</small></div></section><section class="panel cash-deliveries">${panelHead(
    "Entregas no período",
  )}<div class="panel-body"><strong class="delivery-count">${report.deliveries}</strong><p>${plural(
    report.deliveries,
    "pedido com entrega",
    "pedidos com entrega",
  )}</p><p>Taxas cobradas: <strong>${cash(report.deliveryFees)}</strong></p><small class="hint">Uma entrega por pedido, na data da venda, inclusive fiados. Confira abaixo a quantidade por dia. Taxas cobradas não representam o valor já pago ao motoboy.</small></div></section></div>`;
}

/** @type {import("../paging.js").PagedList} */
const DAYS = { name: "cash-days", one: "dia", many: "dias" };

/**
 * The rows of these days of the cash book, in the order given.
 * @param {ReportRow[]} days
 */
function dayRows(days) {
  return html`${days.map(
    (row) =>
      html`<tr data-key="${row.date}"><td><strong>${day(row.date)}</strong></td><td class="num">${cash(row.manual)}</td><td class="num">${cash(row.sales)}</td><td class="num positive">${cash(row.entries)}</td><td class="num">${cash(row.outflow)}</td><td class="num ${row.balance < 0 ? "negative" : "positive"}">${cash(row.balance)}</td><td class="num">${row.deliveries}</td><td><button type="button" class="text-button" data-action="cash-day" data-id="${row.date}">Ver lançamentos</button></td></tr>`,
  )}`;
}

/**
 * The table of the newest `shown` days, latest first, and the line that lists more.
 * @param {ReportRow[]} days
 * @param {number} shown
 */
function dayTable(days, shown) {
  if (days.length === 0) {
    return empty("Nenhuma movimentação", "Registre uma venda ou adicione uma entrada ou saída manual.");
  }
  const latest = days.slice(Math.max(0, days.length - shown)).reverse();
  return html`<div class="table-wrap"><table class="data-table cash-table compact-table"><thead><tr><th>Data</th><th class="num">Entradas manuais</th><th class="num">Recebimentos de vendas</th><th class="num">Total de entradas</th><th class="num">Saídas</th><th class="num">Saldo</th><th class="num">Entregas</th><th aria-label="Lançamentos do dia"></th></tr></thead><tbody>${dayRows(
    latest,
  )}</tbody></table></div>${moreHTML(DAYS, shown, days.length)}`;
}

// The cash book of ten thousand days takes longer to add up than to draw its first page: the
// report of a frozen state is kept for the next draw and the next page of the same period.
const cashReport = keptFigures((state, start, end, rules) => rules.cashReport(state, start, end));

/**
 * The period's cash book, as the screen and its next page read it.
 * @param {ScreenContext} ctx
 */
function periodReport(ctx) {
  const { start, end } = ctx.period;
  const view = ctx.periodView();
  return { view, report: cashReport(view.state, start, end, ctx.rules) };
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const { view, report } = periodReport(ctx);
  const days = report.days;
  const restore =
    (ctx.state.cashTrash ?? []).length > 0 &&
    html`<button type="button" class="text-button" data-action="restore-cash">Restaurar último lançamento excluído</button>`;
  return html`${heading(
    "CONTROLE FINANCEIRO",
    "Seu caixa diário.",
    "Vendas e lançamentos manuais, juntos e sem duplicidade.",
    "cash-entry",
    "Lançar no caixa",
  )}${ctx.periodHTML()}${problemsLine(view)}<section class="kpis" aria-label="Indicadores do caixa">${[
    ctx.kpi("Entradas totais", cash(total(days, "entries")), "Vendas recebidas + entradas manuais", "income", "accent"),
    ctx.kpi("Recebimentos de vendas", cash(total(days, "sales")), "À vista + pagamentos de fiado", "cart"),
    ctx.kpi("Saídas", cash(total(days, "outflow")), "Desembolsos registrados no caixa", "outgoing"),
    ctx.kpi("Saldo do período", cash(total(days, "balance")), "Saldo de caixa, não lucro", "wallet"),
  ]}</section>${cashOperations(ctx, report)}<section class="panel cash-days">${panelHead(
    "Movimentações por dia",
    "Vendas à vista e pagamentos de fiado são somados na data em que entram no caixa.",
  )}${dayTable(days, shownCount(ctx.view.shown, days.length))}<div class="table-foot"><span>As despesas mensais de precificação não geram saídas de caixa automaticamente.</span><span class="table-foot-end">${restore}</span></div></section>`;
}

/**
 * Lists the next page of older days under those already listed.
 * @param {ScreenContext} ctx
 */
function showMoreDays(ctx) {
  const body = ctx.document.getElementById("main")?.querySelector(".cash-table tbody");
  if (!body) return;
  const latestFirst = [...periodReport(ctx).report.days].reverse();
  const shown = showMore(DAYS, body, latestFirst.length, (from, to) => dayRows(latestFirst.slice(from, to)));
  ctx.setView({ shown });
}

// ------------------------------------------------------------- dialogs

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 */
function entryOf(ctx, id) {
  const entry = ctx.state.cash.find((candidate) => candidate.id === id);
  if (!entry) throw new Error(ENTRY_NOT_FOUND);
  return entry;
}

/**
 * The entry editor, for a new entry (no id) or an existing one.
 * @param {ScreenContext} ctx
 * @param {string} [id]
 */
export function cashEditor(ctx, id) {
  const entry = id ? entryOf(ctx, id) : undefined;
  const values = entry ?? { date: ctx.rules.today(), note: "", income: 0, outflow: 0, paymentMethod: "" };
  const tip = entry
    ? "Altere a data, descrição e valores deste lançamento. O caixa e o dashboard serão recalculados, sem duplicar o registro."
    : "Registre aqui apenas outros recebimentos e pagamentos. Vendas à vista e recebimentos de fiado já entram automaticamente e não devem ser lançados novamente.";
  const typedField = { inputmode: "decimal", autocomplete: "off" };
  const body = html`${[
    field("Data do lançamento", "date", values.date, "date"),
    field("Descrição (opcional)", "note", values.note, "text", { maxlength: 200 }),
    field("Entrada manual (R$)", "income", typedAmount(values.income), "text", typedField),
    field("Saída (R$)", "outflow", typedAmount(values.outflow), "text", typedField),
  ]}<div class="field full"><label for="f-paymentMethod">Forma de recebimento da entrada (opcional)</label><select id="f-paymentMethod" name="paymentMethod">${paymentOptions(ctx.rules.paymentMethods, values.paymentMethod ?? "")}</select></div><p class="form-tip">${tip}</p>`;
  const submitLabel = entry ? "Salvar alterações" : "Salvar lançamento";
  let asked = "";
  ctx.openEditor({
    title: entry ? "Editar lançamento" : "Lançar no caixa",
    kicker: "CAIXA DIÁRIO",
    id: "cash-form",
    body,
    submitLabel,
    submit: (input) => {
      // A second press on the far date just asked about is the confirmation.
      try {
        const typed = checkedEntry(input, ctx.rules.today(), asked, submitLabel);
        return changeOf(["saveCash", entry ? changedFields(typed, entry) : typed, entry?.id]);
      } catch (failure) {
        asked = /** @type {any} */ (failure).confirm ?? asked;
        throw failure;
      }
    },
    message: entry ? "Lançamento atualizado. Totais recalculados." : "Lançamento salvo no caixa.",
  });
}

/**
 * @param {Rules} rules
 * @param {import("../../domain/types.js").PaymentCode | undefined} code
 */
function methodLabel(rules, code) {
  return rules.paymentMethods[code ?? ""] ?? rules.paymentMethods[""];
}

/**
 * A customer's name by id, or "Cliente" when there is none.
 * @param {BusinessState} state
 * @param {string | undefined} id
 */
export function customerName(state, id) {
  return (state.customers ?? []).find((customer) => customer.id === id)?.name ?? "Cliente";
}

/**
 * An entry's controls: its pencil and bin, or the mark of an archived one.
 * @param {ScreenContext} ctx
 * @param {import("../../domain/types.js").CashEntry} entry
 * @param {string} named
 * @param {boolean} archived
 */
function entryActions(ctx, entry, named, archived) {
  if (archived) return archivedMark(ctx.rules);
  return html`<div class="row-actions">${edit("edit-cash", entry.id, `Editar lançamento ${named}`)}<button type="button" class="icon-button danger" data-action="delete-cash" data-id="${entry.id}" aria-label="Excluir lançamento ${named}" title="Excluir lançamento">${icon("trash")}</button></div>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {import("../context.js").ArchiveView} view
 * @param {string} date
 */
function dayEntries(ctx, view, date) {
  const entries = view.state.cash.filter((entry) => entry.date === date);
  if (entries.length === 0) {
    return empty("Nenhum lançamento manual neste dia", "Os recebimentos de vendas e fiado estão discriminados abaixo.");
  }
  const rows = entries.map((entry) => {
    const named = entry.note || "sem descrição";
    return html`<tr><td>${entry.note || "Sem descrição"}<small class="cell-sub">${methodLabel(ctx.rules, entry.paymentMethod)}</small></td><td class="num">${cash(entry.income)}</td><td class="num">${cash(entry.outflow)}</td><td>${entryActions(ctx, entry, named, view.archivedIds.has(entry.id))}</td></tr>`;
  });
  return html`<div class="table-wrap"><table class="data-table"><thead><tr><th>Descrição</th><th class="num">Entrada</th><th class="num">Saída</th><th aria-label="Ações"></th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

/**
 * The day dialog: how the day's total is made up, archived records included.
 * @param {ScreenContext} ctx
 * @param {string} date
 */
export function cashDayEditor(ctx, date) {
  const { rules } = ctx;
  const view = ctx.periodView({ start: date, end: date });
  const state = view.state;
  const cashSales = state.sales.filter((sale) => sale.date === date && sale.isCredit !== true);
  const sold = cashSales.reduce((sum, sale) => sum + Math.round(sale.total * 100), 0) / 100;
  const payments = rules.creditPayments(state).filter((payment) => payment.date === date);
  const receipts = payments.length
    ? payments.map(
        (payment) =>
          html`<li>${customerName(state, payment.customerId)} · <strong>${cash(payment.amount)}</strong> · ${methodLabel(rules, payment.method)} <button type="button" class="text-button" data-action="customer-ledger" data-id="${payment.customerId}">Ver conta</button></li>`,
      )
    : html`<li class="muted">Nenhum pagamento de fiado registrado nesta data.</li>`;
  const markup = html`<div class="cash-day">${problemsLine(view)}${cashOperations(ctx, rules.cashReport(state, date, date))}<p class="form-tip">Edite os lançamentos manuais abaixo. Corrija as vendas em Vendas e os pagamentos de fiado na conta do cliente.</p>${dayEntries(
    ctx,
    view,
    date,
  )}<p class="cash-day-sales">${counted(cashSales.length, "venda", "vendas")} à vista: <strong>${cash(sold)}</strong>. <a href="#sales" class="text-button" id="cash-day-sales">Abrir Vendas</a></p><h3>Recebimentos de fiado nesta data</h3><ul class="plain-list">${receipts}</ul><div class="form-foot"><button type="button" class="button" data-action="close">Fechar</button></div></div>`;
  openDialog(ctx, `Lançamentos de ${day(date)}`, markup, "CAIXA DIÁRIO");
  // The link goes to the sales area by its own address; the dialog closes on the way.
  /** @type {HTMLElement} */ (ctx.document.getElementById("cash-day-sales")).addEventListener("click", () =>
    ctx.closeDialog(),
  );
}

/**
 * The delete confirmation of a manual entry.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function deleteCashEditor(ctx, id) {
  const entry = entryOf(ctx, id);
  const body = html`<p class="full">${day(entry.date)} · <strong>${entry.note || "Sem descrição"}</strong></p><p class="full">Entrada: ${cash(entry.income)} · Saída: ${cash(entry.outflow)}</p><p class="form-tip">Os totais do caixa e do dashboard serão recalculados. As vendas e o estoque serão preservados. Você poderá restaurar este lançamento.</p>`;
  ctx.openEditor({
    title: "Excluir este lançamento?",
    kicker: "CAIXA DIÁRIO",
    id: "delete-cash-form",
    body,
    submitLabel: "Excluir lançamento",
    submit: () => changeOf(["deleteCash", id]),
    message: "Lançamento excluído. Totais recalculados.",
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "cash-entry": (ctx) => cashEditor(ctx),
  "cash-day": (ctx, date) => cashDayEditor(ctx, date),
  "edit-cash": (ctx, id) => cashEditor(ctx, id),
  "delete-cash": (ctx, id) => deleteCashEditor(ctx, id),
  "cash-days-more": (ctx) => showMoreDays(ctx),
  "restore-cash": (ctx) => ctx.change([["restoreLastCash"]], "Lançamento restaurado. Totais recalculados."),
};
