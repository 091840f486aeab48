// The sales screen: the period's four figures, every sale with how it was paid (a select put in
// place on request), delete with its confirmation and the restore of the last deleted sale.

import { cash, day, edit, heading, html, icon } from "../builders.js";
import { draw, drawAfter } from "../draw.js";
import { count } from "../formats.js";
import { moreHTML, showMore, shownCount } from "../paging.js";
import { openSaleEditor } from "./sale-editor.js";
import { archivedMark, problemsLine } from "./archive.js";
import { originLabel, paymentOptions, periodReading, recentSales, saleRows } from "./sales-presentations.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../../domain/types.js").Sale} Sale */

export const SALE_NOT_FOUND = "Venda não encontrada.";

// A register of thousands of sales shows its newest rows at once and the rest of its first page
// right after, in one more step: a commit or a change of period shows the screen without waiting
// for the whole page. (Appending in many small batches would lay the whole table out again each
// time.) Older rows are listed a page at a time, on request.
const FIRST_ROWS = 100;
export { PAGE_ROWS } from "../paging.js";

/** @type {import("../paging.js").PagedList} */
export const SALES_LIST = {
  name: "sales",
  one: "venda",
  many: "vendas",
  listed: (shown, total) => `Exibindo as últimas ${count(shown)} de ${count(total)} vendas do período.`,
};

/**
 * How many rows of the period the register lists now.
 * @param {ScreenContext} ctx
 * @param {number} total
 */
const shownOf = (ctx, total) => shownCount(ctx.view.shown, total);

/**
 * The line under a register that lists only part of its period, with the way to list more.
 * @param {number} shown
 * @param {number} total
 */
export function moreRowsHTML(shown, total) {
  return moreHTML(SALES_LIST, shown, total);
}

/**
 * @param {ScreenContext} ctx
 * @param {readonly Sale[]} sales
 */
function figures(ctx, sales) {
  let total = 0;
  let units = 0;
  for (const sale of sales) {
    total += sale.total;
    units += sale.quantity;
  }
  const average = sales.length ? total / sales.length : 0;
  return html`<section class="kpis" aria-label="Indicadores de vendas">${[
    ctx.kpi("Total vendido", cash(total), "Valor dos pedidos · inclui fiado", "cart", "accent"),
    ctx.kpi("Vendas registradas", String(sales.length), "No período selecionado", "file"),
    ctx.kpi("Unidades vendidas", String(units), "Estoque, prateleira e encomendas", "box"),
    ctx.kpi("Ticket médio", cash(average), "Valor médio por venda", "wallet"),
  ]}</section>`;
}

/**
 * @param {Rules} rules
 * @param {Sale} sale
 */
const methodOf = (rules, sale) => rules.paymentMethods[sale.paymentMethod ?? ""] ?? rules.paymentMethods[""];

/**
 * @param {Rules} rules
 * @param {Sale} sale
 */
function paymentSelect(rules, sale) {
  return html`<select class="payment-select" aria-label="Forma de pagamento" data-sale-payment="${sale.id}">${paymentOptions(rules.paymentMethods, sale.paymentMethod ?? "")}</select>`;
}

// A select per row would cost the register most of its drawing time, so a row shows its method
// as a button that looks like the closed select and puts the select in its place.
/**
 * @param {Rules} rules
 * @param {Sale} sale
 */
function paymentChoice(rules, sale) {
  const method = methodOf(rules, sale);
  return html`<button type="button" class="payment-choice" data-action="choose-payment" data-id="${sale.id}" aria-label="${method}, alterar forma de pagamento">${method}</button>`;
}

/**
 * The two management cells of a row: how it was paid, and its pencil and bin. An archived
 * sale shows how it was paid and its mark, with nothing to change. The sale `choosing` (the
 * one whose method the user is changing) has its select in place.
 * @param {import("./sales-presentations.js").SalesReading} reading
 * @param {string} [choosing]
 */
export function manageCells(reading, choosing = "") {
  const { rules, state } = reading;
  /** @param {Sale} sale */
  const archived = (sale) => reading.archivedIds?.has(sale.id) === true;
  return {
    /** @param {Sale} sale */
    payment(sale) {
      if (archived(sale)) {
        const paid = sale.isCredit === true ? "Fiado quitado" : rules.paymentMethods[sale.paymentMethod ?? ""];
        return html`<td>${paid ?? rules.paymentMethods[""]}</td>`;
      }
      if (sale.isCredit === true) {
        const due = rules.creditDue(state, sale);
        return html`<td><button type="button" class="text-button" data-action="customer-ledger" data-id="${sale.customerId}">Ver conta · ${cash(due)} pendente</button></td>`;
      }
      return html`<td>${sale.id === choosing ? paymentSelect(rules, sale) : paymentChoice(rules, sale)}</td>`;
    },
    /** @param {Sale} sale */
    actions(sale) {
      if (archived(sale)) return html`<td>${archivedMark(rules)}</td>`;
      return html`<td><div class="row-actions"><button type="button" class="icon-button" data-action="sale-receipt" data-id="${sale.id}" aria-label="Comprovante da venda" title="Comprovante da venda">${icon("file")}</button>${edit("edit-sale", sale.id, "Editar venda")}<button type="button" class="icon-button danger" data-action="delete-sale" data-id="${sale.id}" aria-label="Excluir venda" title="Excluir venda">${icon("trash")}</button></div></td>`;
    },
  };
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const sales = ctx.periodSales();
  const reading = periodReading(ctx);
  const trash = (ctx.state.saleTrash ?? []).length > 0;
  const end = trash
    ? html`<button type="button" class="text-button" data-action="restore-sale">Restaurar última venda excluída</button>`
    : html`<span>Pagamento pode ser informado ou alterado após o registro.</span>`;
  return html`${heading("REGISTRO DE VENDAS", "Cada venda, registrada.", "Preço, custo e margem ficam preservados no histórico.")}${ctx.periodHTML()}${problemsLine(ctx.periodView())}${figures(ctx, sales)}<section class="panel sales-panel">${recentSales(reading, sales, FIRST_ROWS, manageCells(reading, ctx.view.choosingPayment))}${moreRowsHTML(shownOf(ctx, sales.length), sales.length)}<div class="table-foot"><span>Fiado compõe o total vendido; o recebimento aparece no Caixa diário quando o cliente paga.</span><span class="table-foot-end">${end}</span></div></section>`;
}

let mounts = 0;

/**
 * Appends the rows after the first screenful once the screen is shown, while it still is.
 * @param {ScreenContext} ctx
 * @param {HTMLElement} main
 */
export function mount(ctx, main) {
  const sales = ctx.periodSales();
  const shown = shownOf(ctx, sales.length);
  const body = main.querySelector(".sales-table tbody");
  if (!body || body.children.length >= shown) return;
  const reading = periodReading(ctx);
  const manage = manageCells(reading, ctx.view.choosingPayment);
  // The register is updated in place by a later redraw, which fills it itself: this turn is over.
  const turn = (mounts += 1);
  ctx.window.setTimeout(() => {
    const listed = body.children.length;
    if (turn === mounts && body.isConnected && listed < shown) {
      drawAfter(body, saleRows(reading, [...sales].reverse().slice(listed, shown), manage));
    }
  }, 0);
}

/**
 * Lists the next page of the period's older sales under those already listed.
 * @param {ScreenContext} ctx
 */
function showMoreSales(ctx) {
  const body = ctx.document.getElementById("main")?.querySelector(".sales-table tbody");
  if (!body) return;
  const sales = ctx.periodSales();
  const reading = periodReading(ctx);
  const manage = manageCells(reading, ctx.view.choosingPayment);
  const newestFirst = [...sales].reverse();
  const shown = showMore(SALES_LIST, body, sales.length, (from, to) =>
    saleRows(reading, newestFirst.slice(from, to), manage),
  );
  ctx.setView({ shown });
}

/**
 * @param {Rules} rules
 * @param {Sale} sale
 */
function deleteBody(rules, sale) {
  const who = sale.customerName && html`<strong>${sale.customerName}</strong> · `;
  const bullets =
    sale.manual === true
      ? html`<li>${sale.description}</li>`
      : rules
          .saleItems(sale)
          .map((item) => html`<li>${item.quantity} × ${item.name} · ${originLabel(item.origin)}</li>`);
  const money =
    sale.isCredit === true
      ? "A dívida desta venda será retirada da conta do cliente. Havendo pagamentos ativos, estorne-os antes de excluir."
      : "O valor será retirado do caixa desta data.";
  return html`<p class="full">${who}${day(sale.date)} · <strong>${cash(sale.total)}</strong></p><ul class="full confirm-list">${bullets}</ul><p class="form-tip">${money} Os itens de estoque e prateleira serão devolvidos à origem; encomendas não movimentam estoque.</p><p class="full">Você poderá desfazer pela opção “Restaurar última venda excluída”.</p>`;
}

/**
 * The delete confirmation of a sale.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function deleteSaleEditor(ctx, id) {
  const sale = ctx.state.sales.find((candidate) => candidate.id === id);
  if (!sale) throw new Error(SALE_NOT_FOUND);
  ctx.openEditor({
    title: "Excluir esta venda?",
    kicker: "VENDAS",
    id: "delete-sale-form",
    body: deleteBody(ctx.rules, sale),
    submitLabel: "Excluir venda",
    submit: () => changeOf(["deleteSale", id]),
    message: "Venda excluída. Caixa e quantidades atualizados.",
  });
}

/**
 * Puts the sale's payment select in place of its method, focused and, where the web view can,
 * open; another row's select in place goes back to its method. The area's view remembers the
 * sale, so a redraw keeps the select where the user is.
 * @param {ScreenContext} ctx
 * @param {string} id
 * @param {HTMLElement} button
 */
function choosePayment(ctx, id, button) {
  const sale = ctx.state.sales.find((candidate) => candidate.id === id);
  if (!sale) throw new Error(SALE_NOT_FOUND);
  const register = /** @type {HTMLElement} */ (button.closest("tbody"));
  for (const open of /** @type {NodeListOf<HTMLSelectElement>} */ (
    register.querySelectorAll("select[data-sale-payment]")
  )) {
    const other = ctx.state.sales.find((candidate) => candidate.id === open.dataset.salePayment);
    if (other) draw(/** @type {HTMLElement} */ (open.parentElement), paymentChoice(ctx.rules, other));
  }
  ctx.setView({ choosingPayment: id });
  const cell = /** @type {HTMLElement} */ (button.parentElement);
  draw(cell, paymentSelect(ctx.rules, sale));
  const select = /** @type {HTMLSelectElement} */ (cell.firstElementChild);
  select.focus();
  try {
    select.showPicker?.();
  } catch {
    // Without the user's own gesture (a click from a script) the list stays closed; the select
    // has the focus all the same.
  }
}

/**
 * A payment select changed: save the method, or put the select back and say why.
 * @param {ScreenContext} ctx
 * @param {HTMLSelectElement} select
 */
function paymentChanged(ctx, select) {
  const id = /** @type {string} */ (select.dataset.salePayment);
  const stored = ctx.state.sales.find((sale) => sale.id === id)?.paymentMethod ?? "";
  try {
    // The select stays in place and focused, so the arrow keys can go on through the methods.
    ctx.change([["setPaymentMethod", id, select.value]], "Forma de pagamento atualizada.", {
      keepView: true,
    });
  } catch (failure) {
    select.value = stored;
    throw failure;
  }
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  sale: (ctx) => openSaleEditor(ctx),
  "edit-sale": (ctx, id) => openSaleEditor(ctx, id),
  "delete-sale": (ctx, id) => deleteSaleEditor(ctx, id),
  "sales-more": (ctx) => showMoreSales(ctx),
  "choose-payment": (ctx, id, element) => choosePayment(ctx, id, element),
  "restore-sale": (ctx) => ctx.change([["restoreLastSale"]], "Venda restaurada. Caixa e quantidades atualizados."),
};

export const changes = { "data-sale-payment": paymentChanged };
