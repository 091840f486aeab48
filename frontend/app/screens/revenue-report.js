// "Relatório mensal MEI": the monthly revenue report in the words of the official form, ready to
// print on one A4 page (the page's print style shows the sheet alone) and to save as a file; the
// amounts sold with a nota fiscal for the month; and beside it, the year so far against the MEI's
// limit as a plain gauge.

import { cash, html, percent } from "../builders.js";
import { accountingOf, monthLabel } from "./accountant-settings.js";
import { openDialog } from "./selling-dialog.js";
import { draw } from "../draw.js";
import { messageOf } from "../failure.js";
import { checkAmount } from "../field-checks.js";
import { showRefusal } from "../field-refusal.js";
import { typedAmount } from "../formats.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../../domain/accounting.js").Accounting} Accounting */
/** @typedef {ReturnType<typeof import("../../domain/revenue-report.js").monthlyReport>} Report */
/** @typedef {ReturnType<typeof import("../../domain/revenue-report.js").yearToDate>} YearSoFar */

export const INVOICED_SAVED = "Valores com nota fiscal salvos.";
export const FILE_SAVED = "Relatório salvo.";
export const OVER_INVOICED =
  "O valor com nota fiscal é maior que a receita registrada nesta linha. Confira as notas e as vendas do mês.";
export const MISSING_IDENTITY =
  "Informe o CNPJ e o nome do empresário em Dados fiscais e Pix para completar o relatório.";
export const ANNEXES = Object.freeze([
  "Os documentos fiscais comprobatórios das entradas de mercadorias e serviços tomados referentes ao período;",
  "As notas fiscais relativas às vendas ou prestações de serviço emitidas.",
]);
const LINE_LABELS = Object.freeze({
  goods: "Revenda de mercadorias",
  industry: "Produtos industrializados",
  services: "Serviços",
});

/**
 * The sentence of the gauge for the year so far.
 * @param {YearSoFar} year
 */
export function gaugeSentence(year) {
  const tolerance = cash(year.tolerance);
  if (year.level === "beyond") {
    return `A receita do ano passou mais de 20% do limite do MEI (${tolerance}). O desenquadramento vale desde janeiro deste ano, ou desde a abertura: fale com seu contador agora.`;
  }
  if (year.level === "over") {
    return `A receita do ano passou do limite do MEI. Dentro da tolerância de 20% (até ${tolerance}), o desenquadramento vale a partir de janeiro do ano seguinte: fale com seu contador.`;
  }
  if (year.level === "near") {
    return `A receita do ano já passou de 80% do limite do MEI. Acompanhe os próximos meses: acima do limite, a tolerância é de 20% (até ${tolerance}).`;
  }
  return `A receita do ano está abaixo de 80% do limite do MEI. A tolerância acima do limite é de 20% (até ${tolerance}).`;
}

/** @param {YearSoFar} year */
function gauge(year) {
  // Drawn as SVG: the filled length is an attribute, the page's policy allows no inline style.
  const filled = Math.min(year.share, 1.2) / 1.2;
  const limitMark = 1 / 1.2;
  const limitAt = (limitMark * 120).toFixed(2);
  return html`<section class="mei-gauge level-${year.level}" aria-label="Receita do ano e limite do MEI"><p class="kicker">LIMITE DO MEI · ${year.year}</p><strong class="mei-gauge-figure">${cash(year.total)}</strong><span class="muted">de ${cash(year.limit)} · ${percent(year.share)}</span><svg class="mei-gauge-bar" viewBox="0 0 120 10" preserveAspectRatio="none" role="img" aria-label="${percent(year.share)} do limite"><rect class="track" x="0" y="0" width="120" height="10" rx="2"/><rect class="fill" x="0" y="0" width="${(filled * 120).toFixed(2)}" height="10" rx="2"/><line class="mark" x1="${limitAt}" x2="${limitAt}" y1="0" y2="10"/><line class="mark" x1="96" x2="96" y1="0" y2="10"/></svg><p class="mei-gauge-sentence">${gaugeSentence(year)}</p></section>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {Accounting} record
 * @param {Report} report
 */
function sheet(ctx, record, report) {
  const { rules } = ctx;
  const rows = rules.REPORT_SECTIONS.map(
    (section) =>
      html`<tr class="section"><th colspan="2">${section.title}</th></tr>${section.rows.map(
        ([numeral, text, line, figure]) =>
          html`<tr class="${figure === "total" ? "subtotal" : ""}"><td>${numeral} – ${text}</td><td class="num">${cash(report.lines[line][figure])}</td></tr>`,
      )}`,
  );
  const cnpj = record.cnpj ? rules.formatCnpj(record.cnpj) : "";
  return html`<article class="rmrb-sheet" aria-label="Relatório Mensal das Receitas Brutas"><h3>RELATÓRIO MENSAL DAS RECEITAS BRUTAS</h3><dl class="rmrb-identity"><div><dt>CNPJ:</dt><dd>${cnpj}</dd></div><div><dt>Empreendedor individual:</dt><dd>${record.entrepreneur}</dd></div><div><dt>Período de apuração:</dt><dd>${monthLabel(report.month)}</dd></div></dl><table class="rmrb-table"><tbody>${rows}<tr class="grand-total"><td>${rules.GRAND_TOTAL}</td><td class="num">${cash(report.total)}</td></tr></tbody></table><div class="rmrb-sign"><p>LOCAL E DATA: ______________________________________</p><p>ASSINATURA DO EMPRESÁRIO: ______________________________</p></div><div class="rmrb-annexes"><p>ENCONTRAM-SE ANEXADOS A ESTE RELATÓRIO:</p>${ANNEXES.map((text) => html`<p>- ${text}</p>`)}</div></article>`;
}

/**
 * @param {Accounting} record
 * @param {Report} report
 */
function invoicedForm(record, report) {
  const typed = record.invoiced[report.month] ?? { goods: 0, industry: 0, services: 0 };
  const fields = /** @type {[keyof typeof LINE_LABELS, string][]} */ (Object.entries(LINE_LABELS)).map(
    ([line, label]) =>
      html`<div class="field"><label for="f-invoiced-${line}">${label} (R$)</label><input id="f-invoiced-${line}" name="${line}" type="text" inputmode="decimal" autocomplete="off" value="${typedAmount(typed[line])}">${report.lines[line].overInvoiced && html`<small class="negative">${OVER_INVOICED}</small>`}</div>`,
  );
  return html`<form id="invoiced-form" class="invoiced-form" data-month="${report.month}" novalidate><p class="kicker">VENDIDO COM NOTA FISCAL NO MÊS</p><div class="invoiced-fields">${fields}</div><p id="invoiced-error" class="form-error" role="alert"></p><button type="submit" class="button">Salvar valores com nota fiscal</button></form>`;
}

/**
 * The month the report opens on: the last whole month, the one a MEI reports on.
 * @param {string} today
 */
export function defaultMonth(today) {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  return month === 1 ? `${year - 1}-12` : `${year}-${String(month - 1).padStart(2, "0")}`;
}

/**
 * The state with the archive years from January to the end of `month` (YYYY-MM) joined in.
 * @param {ScreenContext} ctx
 * @param {string} month
 */
function yearSoFar(ctx, month) {
  return ctx.periodView({ start: `${month.slice(0, 4)}-01-01`, end: `${month}-31` }).state;
}

/**
 * The sheet of `month` and, beside it, the year's gauge and the nota fiscal amounts.
 * @param {ScreenContext} ctx
 * @param {Accounting} record
 * @param {string} month
 */
function layoutMarkup(ctx, record, month) {
  const history = yearSoFar(ctx, month);
  const report = ctx.rules.monthlyReport(history, record, month);
  const year = ctx.rules.yearToDate(history, record, month);
  return html`${sheet(ctx, record, report)}<aside class="report-side">${gauge(year)}${invoicedForm(record, report)}</aside>`;
}

/**
 * Opens (or draws again) the report of `month`.
 * @param {ScreenContext} ctx
 * @param {string} [month]
 */
export function revenueReport(ctx, month = defaultMonth(ctx.rules.today())) {
  const record = accountingOf(ctx);
  const identity = !(record.cnpj && record.entrepreneur) && html`<p class="form-tip">${MISSING_IDENTITY}</p>`;
  const markup = html`<div class="report-tools"><div class="field"><label for="report-month">Mês</label><input id="report-month" type="month" value="${month}" data-input="report-month" data-change="report-month" required></div><button type="button" class="button" data-action="report-print">Imprimir</button><button type="button" class="button" data-action="report-save" data-id="${month}">Salvar arquivo (CSV)</button></div>${identity}<div class="report-layout" data-month="${month}">${layoutMarkup(ctx, record, month)}</div>`;
  openDialog(ctx, "Relatório mensal das receitas brutas", markup, "MEI");
  bindInvoicedForm(ctx, record, month);
}

/**
 * @param {ScreenContext} ctx
 * @param {Accounting} record
 * @param {string} month
 */
function bindInvoicedForm(ctx, record, month) {
  const form = /** @type {HTMLFormElement} */ (ctx.document.getElementById("invoiced-form"));
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    /** @param {keyof typeof LINE_LABELS} line */
    const amount = (line) =>
      checkAmount(
        /** @type {HTMLInputElement} */ (form.elements.namedItem(line)).value,
        `“${LINE_LABELS[line]} (R$)”`,
        {
          field: line,
          optional: true,
        },
      ) ?? 0;
    try {
      const next = ctx.rules.setInvoiced(record, month, {
        goods: amount("goods"),
        industry: amount("industry"),
        services: amount("services"),
      });
      ctx.businessStore.saveAccounting(next);
    } catch (failure) {
      showRefusal(
        form,
        /** @type {HTMLElement} */ (ctx.document.getElementById("invoiced-error")),
        failure,
        messageOf(failure),
      );
      return;
    }
    revenueReport(ctx, month);
    ctx.toast(INVOICED_SAVED);
  });
}

/**
 * The file name proposed for a month's report, such as "relatorio-mensal-2025-10.csv".
 * @param {string} month
 */
export const reportFileName = (month) => `relatorio-mensal-${month}.csv`;

/**
 * @param {ScreenContext} ctx
 * @param {string} month
 */
async function saveReport(ctx, month, bridge = globalThis.QuintaraDesktop) {
  const record = accountingOf(ctx);
  const report = ctx.rules.monthlyReport(yearSoFar(ctx, month), record, month);
  const identity = { cnpj: record.cnpj ? ctx.rules.formatCnpj(record.cnpj) : "", entrepreneur: record.entrepreneur };
  const saved = await bridge.saveSpreadsheet(ctx.rules.reportCsv(report, identity), reportFileName(month));
  if (saved === true) ctx.toast(FILE_SAVED);
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "revenue-report": (ctx) => revenueReport(ctx),
  "report-print": (ctx) => ctx.window.print(),
  "report-save": (ctx, month) => saveReport(ctx, month),
};

/**
 * A month typed in the field draws its report at once, without waiting for the field to lose
 * the focus; the field itself is not drawn again, so the typing goes on where it was.
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} element
 */
function monthTyped(ctx, element) {
  const month = element.value;
  const layout = ctx.document.querySelector(".report-layout");
  if (!/^\d{4}-\d{2}$/.test(month) || !layout || layout.getAttribute("data-month") === month) return;
  const record = accountingOf(ctx);
  draw(layout, layoutMarkup(ctx, record, month));
  layout.setAttribute("data-month", month);
  ctx.document.querySelector("[data-action=report-save]")?.setAttribute("data-id", month);
  bindInvoicedForm(ctx, record, month);
}

/** @type {Record<string, ScreenInput>} */
export const inputs = { "report-month": monthTyped };

/** @type {Record<string, ScreenInput>} */
export const changeActions = { "report-month": monthTyped };
