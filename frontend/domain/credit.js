// Customers and accounts receivable: customers, credit payments and the
// credit step that marks an order as sold on credit. Amounts owed and paid are
// worked out in whole centavos (see receivables.js).

import { PAID_METHOD_SET } from './limits.js';
import { systemClock } from './clock.js';
import { validDate, toCentavos, fromCentavos } from './money-and-dates.js';
import { finish, draft, fail, isRecord, ownList, ownRecord, ValidationError } from './state.js';
import {
  centavoAmount,
  isCreditSaleOf,
  paidCentavosBySale,
  paidCentavosOf,
  balancesOf,
  dueCentavos,
  balanceCentavos,
} from './receivables.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Sale} Sale */
/** @typedef {import('./clock.js').Clock} Clock */

export const messages = Object.freeze({
  creditFlag: 'Informe se a venda é fiado.',
  creditCustomer: 'Selecione um cliente cadastrado para registrar o fiado.',
  archivedCustomer: 'Este cliente foi excluído. Restaure o cadastro antes de registrar uma nova compra fiada.',
  paidSaleChange:
    'Esta venda já tem pagamentos. Estorne-os na conta do cliente antes de mudar o cliente ou retirar o fiado.',
  totalBelowPaid: 'O total não pode ser menor que o valor já recebido. Corrija os pagamentos primeiro.',
  dateAfterPayment: 'A data da venda não pode ficar depois de um pagamento já registrado.',
  deletePaidSale: 'Esta venda tem pagamentos recebidos. Estorne-os na conta do cliente antes de excluir a venda.',
  creditPaymentMethod: 'Registre o pagamento do fiado na conta do cliente.',
  customerFields: 'Informe um nome de até 100 caracteres, telefone de até 30 e observações de até 300.',
  customerNotFound: 'Cliente não encontrado.',
  customerGone: 'Cliente não encontrado ou já excluído.',
  customerOwes: 'Este cliente tem saldo pendente. Registre a quitação ou corrija as compras antes de excluir.',
  nothingToRestore: 'Não há cliente excluído para restaurar.',
  paymentCustomer: 'Selecione um cliente cadastrado.',
  paymentDate: 'Informe uma data de pagamento válida, até hoje.',
  paymentAmount: 'Informe um valor recebido maior que zero, com até duas casas decimais.',
  paymentMethod: 'Selecione Dinheiro, Pix ou Cartão.',
  paymentNote: 'A observação deve ter até 200 caracteres.',
  paymentAboveBalance: 'O pagamento não pode superar o saldo devedor do cliente.',
  paymentTooEarly:
    'Nesta data ainda não havia saldo suficiente. O pagamento não pode ser anterior às compras que ele quita.',
  paymentNotFound: 'Pagamento não encontrado.',
  paymentActive: 'Este pagamento já está ativo.',
  paymentVoided: 'Este pagamento já foi estornado.',
  paymentRestore: 'Não é possível restaurar este pagamento: confira o saldo, o cliente e as vendas vinculadas.',
});

const RECEIPT_METHODS = PAID_METHOD_SET;

/** @param {BusinessState} state @returns {import('./types.js').Customer[]} */
function customersOf(state) {
  return Array.isArray(state.customers) ? state.customers : [];
}

/** @param {unknown} id */
function given(id) {
  return id !== undefined && id !== null;
}

// ---------------------------------------------------------------- queries

/**
 * The customer's credit sales in `sales`, in list order; every credit sale
 * when no customer id is given.
 * @param {BusinessState} state
 * @param {string} [customerId]
 * @returns {Sale[]}
 */
export function creditSales(state, customerId) {
  const id = given(customerId) ? customerId : undefined;
  return state.sales.filter((sale) => isCreditSaleOf(sale, id));
}

/**
 * The credit payments that are not voided, in list order.
 * @param {BusinessState} state
 */
export function creditPayments(state) {
  return (state.creditPayments ?? []).filter((payment) => payment.voided !== true);
}

/** @param {BusinessState} state @param {string} saleId */
export function creditPaid(state, saleId) {
  return fromCentavos(paidCentavosOf(state).get(saleId) ?? 0);
}

/** @param {BusinessState} state @param {Sale} sale */
export function creditDue(state, sale) {
  return fromCentavos(dueCentavos(sale, paidCentavosOf(state)));
}

/** @param {BusinessState} state @param {string} [customerId] */
export function customerBalance(state, customerId) {
  if (!given(customerId)) return fromCentavos(balanceCentavos(state, undefined, paidCentavosOf(state)));
  return fromCentavos(balancesOf(state).get(/** @type {string} */ (customerId)) ?? 0);
}

/**
 * @param {BusinessState} state
 * @returns {{outstanding: number, debtors: number, received: number}}
 */
export function creditSummary(state) {
  const balances = balancesOf(state);
  let outstanding = 0;
  for (const centavos of balances.values()) outstanding += centavos;
  const debtors = customersOf(state).filter((customer) => (balances.get(customer.id) ?? 0) > 0).length;
  let received = 0;
  for (const payment of creditPayments(state)) received += toCentavos(payment.amount);
  return { outstanding: fromCentavos(outstanding), debtors, received: fromCentavos(received) };
}

// ------------------------------------------------ the credit step and guards

/**
 * The credit step of booking and editing an order: decides `isCredit` and
 * `customerId` of the sale in `next` and ends with the closing step.
 * `beforeChecks` runs when a check fails, so that a broken core result is
 * reported before a credit complaint.
 * @param {BusinessState} before the state the operation started from
 * @param {BusinessState} next the core's result, owned by the operation
 * @param {any} input the order input
 * @param {Sale | undefined} oldSale the stored sale, for an edit
 * @param {(next: BusinessState) => void} [beforeChecks]
 * @returns {BusinessState}
 */
export function applyCredit(before, next, input, oldSale, beforeChecks = () => {}) {
  /** @type {(message: string) => never} */
  const refuse = (message) => {
    beforeChecks(next);
    return fail(message);
  };
  const index = oldSale ? next.sales.findIndex((sale) => sale.id === oldSale.id) : next.sales.length - 1;
  const sale = next.sales[index];

  const isCredit = input.isCredit !== undefined ? input.isCredit : (oldSale?.isCredit ?? false);
  if (typeof isCredit !== 'boolean') refuse(messages.creditFlag);

  const customerId = given(input.customerId) ? input.customerId : oldSale?.customerId;
  const hasId = customerId !== undefined && customerId !== null && customerId !== '';
  const customer = hasId ? customersOf(next).find((c) => c.id === customerId) : undefined;
  if ((hasId || isCredit) && !customer) return refuse(messages.creditCustomer);
  if (isCredit && !oldSale && customer?.archived === true) refuse(messages.archivedCustomer);

  const paid = oldSale ? (paidCentavosBySale(before).get(oldSale.id) ?? 0) : 0;
  const sameCustomer = (hasId ? customerId : '') === (oldSale?.customerId || '');
  if (paid > 0 && (!isCredit || !sameCustomer)) refuse(messages.paidSaleChange);
  if (toCentavos(sale.total) < paid) refuse(messages.totalBelowPaid);
  if (oldSale && paymentsBefore(before, oldSale.id, sale.date)) refuse(messages.dateAfterPayment);

  const marked = { ...sale };
  if (!customer) {
    delete marked.isCredit;
    delete marked.customerId;
  } else if (isCredit) {
    Object.assign(marked, { isCredit: true, customerId, customerName: customer.name, paymentMethod: '' });
  } else {
    delete marked.isCredit;
    Object.assign(marked, { customerId, customerName: customer.name });
  }
  ownList(next, 'sales')[index] = marked;
  return finish(next, before);
}

/**
 * Whether an active payment allocated to the sale is dated before `date`.
 * @param {BusinessState} state
 * @param {string} saleId
 * @param {string} date
 */
function paymentsBefore(state, saleId, date) {
  return creditPayments(state).some(
    (payment) => payment.date < date && payment.allocations.some((allocation) => allocation.saleId === saleId),
  );
}

/**
 * A sale that has received payments cannot be deleted.
 * @param {BusinessState} state @param {string} saleId
 */
export function guardDeleteSale(state, saleId) {
  if ((paidCentavosBySale(state).get(saleId) ?? 0) > 0) fail(messages.deletePaidSale);
}

/**
 * A credit sale is paid through the customer's account, not by a method.
 * @param {BusinessState} state @param {string} saleId
 */
export function guardPaymentMethod(state, saleId) {
  const sale = state.sales.find((candidate) => candidate.id === saleId);
  if (sale?.isCredit === true) fail(messages.creditPaymentMethod);
}

// -------------------------------------------------------------- customers

/** @param {unknown} value */
function trimmed(value) {
  return typeof value === 'string' ? value.trim() : '';
}

/**
 * Adds a customer, or changes the one with the given id in place. For a stored customer the
 * input holds only the fields the user changed: a field it does not name keeps its stored
 * value (as does one it leaves undefined), so that what changed elsewhere since the editor opened is not written back.
 * @param {BusinessState} state
 * @param {{name?: unknown, phone?: unknown, note?: unknown}} input
 * @param {string} [id]
 * @param {Clock} [clock]
 */
export function saveCustomer(state, input, id, clock = systemClock) {
  const customers = customersOf(state);
  const index = given(id) ? customers.findIndex((customer) => customer.id === id) : -1;
  /** @type {Record<string, unknown>} */
  const stored = index >= 0 ? customers[index] : {};
  /** @type {Record<string, unknown>} */
  const named = isRecord(input) ? input : {};
  const typed = (/** @type {string} */ field) => trimmed(named[field] ?? stored[field]);
  const name = typed('name');
  const phone = typed('phone');
  const note = typed('note');
  if (!name || name.length > 100 || phone.length > 30 || note.length > 300) fail(messages.customerFields);
  if (given(id) && index < 0) fail(messages.customerNotFound);

  const next = draft(state);
  const list = ownList(next, 'customers');
  const record = { id: index < 0 ? clock.id('customer') : /** @type {string} */ (id), name, phone, note };
  if (index < 0) {
    list.push(record);
  } else {
    list[index] = customers[index].archived === true ? { ...record, archived: true } : record;
  }
  return finish(next, state);
}

/**
 * Archives a customer who owes nothing.
 * @param {BusinessState} state @param {string} id
 */
export function deleteCustomer(state, id) {
  const index = customersOf(state).findIndex((customer) => customer.id === id);
  if (index < 0 || customersOf(state)[index].archived === true) fail(messages.customerGone);
  if (balanceCentavos(state, id) > 0) fail(messages.customerOwes);

  const next = draft(state);
  ownRecord(ownList(next, 'customers'), index).archived = true;
  next.customerTrash = [...(next.customerTrash ?? []).filter((trashed) => trashed !== id), id];
  return finish(next, state);
}

/**
 * Brings back the customer with the id, or the last one deleted.
 * @param {BusinessState} state @param {string} [id]
 */
export function restoreCustomer(state, id) {
  const trash = state.customerTrash ?? [];
  const wanted = given(id) ? id : trash[trash.length - 1];
  const index = customersOf(state).findIndex((customer) => customer.id === wanted);
  if (wanted === undefined || index < 0 || customersOf(state)[index].archived !== true) fail(messages.nothingToRestore);

  const next = draft(state);
  ownRecord(ownList(next, 'customers'), index).archived = false;
  next.customerTrash = trash.filter((trashed) => trashed !== wanted);
  return finish(next, state);
}

// --------------------------------------------------------------- payments

/**
 * Records money received from a customer and spreads it over the customer's
 * open credit sales, oldest first.
 * @param {BusinessState} state
 * @param {{customerId?: unknown, date?: unknown, amount?: unknown, method?: unknown, note?: unknown}} input
 * @param {Clock} [clock]
 */
export function receiveCredit(state, input, clock = systemClock) {
  const { customerId, date, amount, method, note } = /** @type {Record<string, any>} */ (input ?? {});
  if (!customersOf(state).some((customer) => customer.id === customerId)) fail(messages.paymentCustomer);
  if (!validDate(date) || date > clock.today()) fail(messages.paymentDate);
  if (!centavoAmount(amount)) fail(messages.paymentAmount);
  if (!RECEIPT_METHODS.has(method)) fail(messages.paymentMethod);
  if (given(note) && (typeof note !== 'string' || note.length > 200)) fail(messages.paymentNote);

  const paid = paidCentavosBySale(state);
  const sales = creditSales(state, customerId);
  const owed = sales.reduce((sum, sale) => sum + dueCentavos(sale, paid), 0);
  const amountCentavos = toCentavos(amount);
  if (amountCentavos > owed) fail(messages.paymentAboveBalance);

  const allocations = allocate(sales, paid, date, amountCentavos);
  if (!allocations) fail(messages.paymentTooEarly);

  const next = draft(state);
  ownList(next, 'creditPayments').push({
    id: clock.id('receipt'),
    customerId,
    date,
    amount,
    method,
    note: typeof note === 'string' ? note.trim() : '',
    allocations,
  });
  return finish(next, state);
}

/**
 * The allocation walk: sales by ascending date (list order within a date),
 * skipping those dated after the payment, each taking what it owes until the
 * amount is spent. Undefined when the amount outlasts the debts of its date.
 * @param {Sale[]} sales the customer's credit sales in list order
 * @param {Map<string, number>} paid
 * @param {string} date
 * @param {number} amountCentavos
 */
function allocate(sales, paid, date, amountCentavos) {
  const byDate = sales.filter((sale) => sale.date <= date);
  // Array.prototype.sort is stable, so sales of one date keep their list order.
  byDate.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  const allocations = [];
  let remainder = amountCentavos;
  for (const sale of byDate) {
    if (remainder === 0) break;
    const take = Math.min(dueCentavos(sale, paid), remainder);
    if (take <= 0) continue;
    allocations.push({ saleId: sale.id, amount: fromCentavos(take) });
    remainder -= take;
  }
  return remainder === 0 ? allocations : undefined;
}

/**
 * Voids a payment, or restores a voided one with the allocations it had.
 * @param {BusinessState} state @param {string} id @param {boolean} [restore]
 */
export function voidCreditPayment(state, id, restore = false) {
  const next = draft(state);
  const position = (next.creditPayments ?? []).findIndex((candidate) => candidate.id === id);
  if (position < 0) fail(messages.paymentNotFound);
  const payment = ownRecord(ownList(next, 'creditPayments'), position);
  if (restore === true && payment.voided !== true) fail(messages.paymentActive);
  if (restore !== true && payment.voided === true) fail(messages.paymentVoided);
  payment.voided = restore !== true;
  try {
    return finish(next, state);
  } catch (error) {
    if (!(error instanceof ValidationError)) throw error;
    return fail(messages.paymentRestore);
  }
}
