// A customer's account: the credit sales with what is paid and missing on each, the payment
// history, and the dialogs that receive, void and restore payments. They share the one editor
// dialog; after a payment, a void or a restore the account is drawn afresh in its place.

import { cash, day, empty, field, html } from "../builders.js";
import { PAGE_ROWS, moreHTML, showMore } from "../paging.js";
import { FieldError, checkAmount, checkDate } from "../field-checks.js";
import { readNumberOrNull, typedAmount } from "../formats.js";
import { customerName } from "./cash.js";
import { openSaleEditor } from "./sale-editor.js";
import { archivedMark, problemsLine } from "./archive.js";
import { openDialog } from "./selling-dialog.js";
import { creditStatus, extrasHTML, originLabel } from "./sales-presentations.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Sale} Sale */
/** @typedef {import("../../domain/types.js").CreditPayment} CreditPayment */

export const CUSTOMER_NOT_FOUND = "Cliente não encontrado.";
export const NOTHING_OWED = "Este cliente não tem saldo pendente.";
export const PAYMENT_NOT_FOUND = "Pagamento não encontrado.";
const REVIEW = "Revise o valor";

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 */
function customerOf(ctx, id) {
  const customer = (ctx.state.customers ?? []).find((candidate) => candidate.id === id);
  if (!customer) throw new Error(CUSTOMER_NOT_FOUND);
  return customer;
}

/**
 * Sum of amounts in whole centavos.
 * @template T
 * @param {T[]} records
 * @param {(record: T) => number} amount
 */
function sum(records, amount) {
  return records.reduce((total, record) => total + Math.round(amount(record) * 100), 0) / 100;
}

// Only settled credit sales are archived; one whose payment lies in an unreadable year still
// reads as settled.
/**
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Sale} sale
 * @param {boolean} archived
 */
function saleCard(rules, state, sale, archived) {
  const due = archived ? 0 : rules.creditDue(state, sale);
  const paid = archived ? sale.total : rules.creditPaid(state, sale.id);
  const bullets =
    sale.manual === true
      ? html`<li>${sale.description} <small>(venda avulsa)</small></li>`
      : rules
          .saleItems(sale)
          .map((item) => html`<li>${item.quantity} × ${item.name} <small>(${originLabel(item.origin)})</small></li>`);
  const delivery =
    sale.delivery === true && html`<small class="cell-sub">Entrega incluída: ${cash(sale.deliveryFee)}</small>`;
  const controls = archived
    ? archivedMark(rules)
    : html`<button type="button" class="text-button" data-action="edit-sale" data-id="${sale.id}">Editar pedido</button><button type="button" class="text-button" data-action="sale-receipt" data-id="${sale.id}">Comprovante</button>`;
  return html`<article class="account-card"><div class="account-card-head"><strong>${day(sale.date)} · ${cash(sale.total)}</strong><span class="badge${due > 0 ? " warning" : ""}">${archived ? "Quitado" : creditStatus(rules, state, sale)}</span></div><ul>${bullets}</ul>${extrasHTML(rules, sale)}${delivery}<p>Pago: ${cash(paid)} · Falta: <strong>${cash(due)}</strong></p>${controls}</article>`;
}

/**
 * What a payment pays now, sale by sale, as the balances count it; a voided payment pays
 * nothing, whatever it paid before.
 * @param {CreditPayment} payment
 * @param {Map<string, Sale>} salesById
 */
export function splitLine(payment, salesById) {
  if (payment.voided === true) return "Estornado: não abate nenhuma compra.";
  const parts = payment.allocations.map((allocation) => {
    const sale = salesById.get(allocation.saleId);
    return `${cash(allocation.amount)} na compra de ${sale ? day(sale.date) : "uma venda excluída"}`;
  });
  return `Abate ${parts.join(" · ")}.`;
}

/**
 * @param {Rules} rules
 * @param {CreditPayment} payment
 * @param {boolean} archived
 * @param {Map<string, Sale>} salesById
 */
function paymentCard(rules, payment, archived, salesById) {
  const voided = payment.voided === true;
  const method = rules.paymentMethods[payment.method] ?? payment.method;
  const note = payment.note && ` · ${payment.note}`;
  const button = archived
    ? archivedMark(rules)
    : voided
      ? html`<button type="button" class="text-button" data-action="credit-restore" data-id="${payment.id}">Restaurar pagamento</button>`
      : html`<button type="button" class="text-button" data-action="credit-void" data-id="${payment.id}">Estornar registro</button>`;
  const receipt =
    !archived &&
    !voided &&
    html`<button type="button" class="text-button" data-action="payment-receipt" data-id="${payment.id}">Comprovante</button>`;
  return html`<article class="account-card${voided ? " muted" : ""}"><strong>${day(payment.date)} · ${cash(payment.amount)}</strong><p>${method}${voided && " · Estornado"}${note}</p><small class="cell-sub">${splitLine(payment, salesById)}</small>${button}${receipt}</article>`;
}

/** @type {import("../paging.js").PagedList} */
const SALES = { name: "account-sales", one: "compra", many: "compras" };
/** @type {import("../paging.js").PagedList} */
const PAYMENTS = { name: "account-payments", one: "pagamento", many: "pagamentos" };

/**
 * What the account lists, newest first, read over the whole history (archived years
 * included): the credit sales and the payments of the customer, as cards.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
function accountLists(ctx, id) {
  const { rules } = ctx;
  const view = ctx.periodView({ start: "", end: "" });
  const state = view.state;
  const sales = rules.creditSales(state, id);
  const payments = (state.creditPayments ?? []).filter((payment) => payment.customerId === id);
  const salesById = new Map([...state.sales, ...(state.saleTrash ?? [])].map((sale) => [sale.id, sale]));
  const newestSales = [...sales].reverse();
  const newestPayments = [...payments].reverse();
  return {
    view,
    sales,
    payments,
    /**
     * @param {number} from
     * @param {number} to
     */
    saleCards: (from, to) =>
      html`${newestSales.slice(from, to).map((sale) => saleCard(rules, state, sale, view.archivedIds.has(sale.id)))}`,
    /**
     * @param {number} from
     * @param {number} to
     */
    paymentCards: (from, to) =>
      html`${newestPayments
        .slice(from, to)
        .map((payment) => paymentCard(rules, payment, view.archivedIds.has(payment.id), salesById))}`,
  };
}

/**
 * The customer's account: the whole history, archived years included; the balance is the live one.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function customerLedger(ctx, id) {
  const { rules } = ctx;
  const customer = customerOf(ctx, id);
  const archived = customer.archived === true;
  const { view, sales, payments, saleCards, paymentCards } = accountLists(ctx, id);
  const active = payments.filter((payment) => payment.voided !== true);
  const balance = rules.customerBalance(ctx.state, id);
  /**
   * @param {string} label
   * @param {number} value
   */
  const figure = (label, value) =>
    html`<div class="info-row"><span>${label}</span><strong>${cash(value)}</strong></div>`;
  const salesShown = Math.min(PAGE_ROWS, sales.length);
  const paymentsShown = Math.min(PAGE_ROWS, payments.length);
  const salesHTML = sales.length
    ? html`<div class="account-list" id="account-sales">${saleCards(0, salesShown)}</div>${moreHTML(SALES, salesShown, sales.length, id)}`
    : html`<div class="account-list">${empty("Nenhuma compra fiada", "Use Nova compra fiada para selecionar os produtos.")}</div>`;
  const paymentsHTML = payments.length
    ? html`<div class="account-list" id="account-payments">${paymentCards(0, paymentsShown)}</div>${moreHTML(PAYMENTS, paymentsShown, payments.length, id)}`
    : html`<div class="account-list"><p class="muted">Nenhum pagamento registrado.</p></div>`;
  const owes = balance > 0;
  const markup = html`<div class="account">${problemsLine(view)}${
    archived &&
    html`<p class="form-tip">Cliente excluído. O histórico foi preservado. Restaure o cadastro para registrar novas compras.</p>`
  }<div class="account-head"><p>${customer.phone || "Sem telefone cadastrado"}${customer.note && html`<br>${customer.note}`}</p><div class="actions"><button type="button" class="button" data-action="customer-sale" data-id="${id}"${archived && html` disabled`}>Nova compra fiada</button><button type="button" class="button" data-action="payment-reminder" data-id="${id}"${!owes && html` disabled`}>Lembrete de cobrança</button><button type="button" class="button primary" data-action="credit-receive" data-id="${id}"${!owes && html` disabled`}>Registrar pagamento</button></div></div><div class="info-list account-summary">${figure(
    "Compras fiadas",
    sum(sales, (sale) => sale.total),
  )}${figure("Pagamentos recebidos", rules.money(sum(active, (payment) => payment.amount)))}${figure(
    "Saldo devedor",
    balance,
  )}</div><h3>Compras e produtos</h3>${salesHTML}<h3>Histórico de pagamentos</h3>${paymentsHTML}<div class="form-foot"><button type="button" class="button" data-action="close">Fechar</button></div></div>`;
  openDialog(ctx, `Conta de ${customer.name}`, markup, "EXTRATO DO CLIENTE");
}

/**
 * Lists the next page of the account's credit sales or payments under those already listed.
 * @param {ScreenContext} ctx
 * @param {string} id
 * @param {import("../paging.js").PagedList} list
 */
function showMoreOfAccount(ctx, id, list) {
  const body = ctx.document.getElementById(list === SALES ? "account-sales" : "account-payments");
  if (!body) return;
  const lists = accountLists(ctx, id);
  if (list === SALES) showMore(SALES, body, lists.sales.length, lists.saleCards);
  else showMore(PAYMENTS, body, lists.payments.length, lists.paymentCards);
}

/**
 * The payment editor of a customer who owes.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function creditPaymentEditor(ctx, id) {
  const { rules } = ctx;
  const customer = customerOf(ctx, id);
  const balance = rules.customerBalance(ctx.state, id);
  if (!(balance > 0)) throw new Error(NOTHING_OWED);
  const today = rules.today();
  const body = html`<div class="info-list full"><div class="info-row"><span>Saldo devedor atual</span><strong>${cash(balance)}</strong></div><div class="info-row"><span>Após este pagamento</span><strong id="credit-after">${cash(0)}</strong></div></div>${field(
    "Valor recebido (R$)",
    "amount",
    typedAmount(balance),
    "text",
    { inputmode: "decimal", autocomplete: "off" },
  )}${field("Data do pagamento", "date", today, "date")}<div class="field"><label for="f-method">Forma de pagamento</label><select id="f-method" name="method" required><option value="">Selecione</option><option value="cash">Dinheiro</option><option value="pix">Pix</option><option value="card">Cartão</option></select></div>${field(
    "Observação (opcional)",
    "note",
    "",
    "text",
    { maxlength: 200 },
  )}<p class="form-tip">Você pode receber apenas uma parte da conta. O pagamento quita primeiro as compras mais antigas e entra no caixa somente na data informada. Não lance esse valor novamente no caixa manual.</p>`;
  ctx.openEditor({
    title: `Receber de ${customer.name}`,
    kicker: "PAGAMENTO DE FIADO",
    id: "credit-payment-form",
    body,
    submitLabel: "Confirmar pagamento",
    submit(input) {
      const amount = checkAmount(input.amount, "“Valor recebido (R$)”", { field: "amount", min: 0.01, max: balance });
      const date = checkDate(input.date, "“Data do pagamento”", { field: "date", latest: rules.today() });
      if (!input.method) throw new FieldError("Selecione a “Forma de pagamento”.", "method");
      const payment = {
        customerId: id,
        amount,
        date,
        method: input.method,
        note: input.note,
      };
      ctx.change([["receiveCredit", payment]], "Pagamento registrado e saldo atualizado.");
      customerLedger(ctx, id);
    },
  });
  const amount = /** @type {HTMLInputElement} */ (ctx.document.getElementById("f-amount"));
  amount.addEventListener("input", () => {
    const value = readNumberOrNull(amount.value);
    const fits = value !== null && value > 0 && value <= balance;
    /** @type {HTMLElement} */ (ctx.document.getElementById("credit-after")).textContent = fits
      ? cash(rules.money(balance - value))
      : REVIEW;
  });
}

/**
 * The confirmation that voids a payment or restores a voided one.
 * @param {ScreenContext} ctx
 * @param {string} id
 * @param {boolean} restore
 */
export function creditPaymentCorrection(ctx, id, restore) {
  const payment = (ctx.state.creditPayments ?? []).find((candidate) => candidate.id === id);
  if (!payment) throw new Error(PAYMENT_NOT_FOUND);
  const text = restore
    ? "O recebimento voltará ao caixa da data original e será descontado da dívida, se o saldo e as compras vinculadas permitirem."
    : "Este registro deixará de compor o caixa da data original e o valor voltará ao saldo devedor do cliente. O histórico continuará visível como estornado.";
  const body = html`<p class="full"><strong>${customerName(ctx.state, payment.customerId)}</strong> · ${day(payment.date)} · ${cash(payment.amount)}</p><p class="form-tip">${text}</p>`;
  ctx.openEditor({
    title: restore ? "Restaurar pagamento?" : "Estornar este registro?",
    kicker: "CORREÇÃO DE PAGAMENTO",
    id: "credit-correction-form",
    body,
    submitLabel: restore ? "Restaurar pagamento" : "Estornar registro",
    submit() {
      ctx.change(
        [["voidCreditPayment", id, restore]],
        restore ? "Pagamento restaurado." : "Registro estornado. Caixa e saldo recalculados.",
      );
      customerLedger(ctx, payment.customerId);
    },
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "customer-ledger": (ctx, id) => customerLedger(ctx, id),
  "customer-sale": (ctx, id) => openSaleEditor(ctx, undefined, id),
  "credit-receive": (ctx, id) => creditPaymentEditor(ctx, id),
  "credit-void": (ctx, id) => creditPaymentCorrection(ctx, id, false),
  "credit-restore": (ctx, id) => creditPaymentCorrection(ctx, id, true),
  "account-sales-more": (ctx, id) => showMoreOfAccount(ctx, id, SALES),
  "account-payments-more": (ctx, id) => showMoreOfAccount(ctx, id, PAYMENTS),
};
