// Receivables: what each credit sale still owes, what each customer owes, and
// the consistency rules between customers, credit sales and credit payments.
// Everything here reads the state defensively: these functions also judge
// restored files, so a wrong type anywhere must give "invalid", never an
// exception.

import { PAID_METHOD_SET } from './limits.js';
import { MAX, validDate, validNumber, toCentavos } from './money-and-dates.js';
import { isVisibleName } from './names.js';
import { listVerdict, tupleOf } from './record-checks.js';

const LIST_LIMIT = 10000;
const PAYMENT_METHODS = PAID_METHOD_SET;

/** @param {unknown} value @returns {value is Record<string, any>} */
export function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** @param {unknown} value @param {number} max */
function nameText(value, max) {
  return isVisibleName(value, max);
}

/**
 * A text that may be absent or null, and otherwise is at most max long.
 * @param {unknown} value
 * @param {number} max
 */
function optionalText(value, max) {
  return value === undefined || value === null || (typeof value === 'string' && value.length <= max);
}

/** @param {unknown} value */
function optionalBoolean(value) {
  return value === undefined || typeof value === 'boolean';
}

/**
 * An amount in [0.01, MAX] whose rounding to centavos is itself.
 * @param {unknown} value
 */
export function centavoAmount(value) {
  return validNumber(value, 0.01, MAX) && toCentavos(value) / 100 === value;
}

/** @param {any} state @param {string} field @returns {any[]} */
function listOf(state, field) {
  return Array.isArray(state?.[field]) ? state[field] : [];
}

/**
 * Centavos received by each sale id from the payments that are not voided.
 * Built once per call of a query; the walk is linear in the allocations.
 * @param {any} state
 * @returns {Map<string, number>}
 */
export function paidCentavosBySale(state) {
  /** @type {Map<string, number>} */
  const paid = new Map();
  for (const payment of listOf(state, 'creditPayments')) {
    if (!isRecord(payment) || payment.voided === true || !Array.isArray(payment.allocations)) continue;
    for (const allocation of payment.allocations) {
      if (!isRecord(allocation) || typeof allocation.amount !== 'number') continue;
      const id = allocation.saleId;
      paid.set(id, (paid.get(id) ?? 0) + toCentavos(allocation.amount));
    }
  }
  return paid;
}

// The paid map and the balances of each state already asked about. States are values: an
// operation returns a new state and never changes the one it was given, so what was worked out
// for a state holds as long as the state does. The payment and sale lists and their lengths are
// checked too, so that a list swapped or appended to in place is never answered from older maps.
/** @type {WeakMap<object, {key: unknown[], paid: Map<string, number>, balances?: Map<string, number>}>} */
const derivedByState = new WeakMap();

/**
 * @param {any} state
 * @returns {{key: unknown[], paid: Map<string, number>, balances?: Map<string, number>}}
 */
function derivedOf(state) {
  const key = [state.creditPayments, state.creditPayments?.length, state.sales, state.sales?.length];
  const known = derivedByState.get(state);
  if (known && known.key.every((part, i) => part === key[i])) return known;
  const fresh = { key, paid: paidCentavosBySale(state) };
  derivedByState.set(state, fresh);
  return fresh;
}

/**
 * The paid map of `state`, built once per state instead of once per question: drawing the
 * due amount of every credit sale of a full business asks it ten thousand times.
 * @param {any} state
 * @returns {Map<string, number>}
 */
export function paidCentavosOf(state) {
  return isRecord(state) ? derivedOf(state).paid : paidCentavosBySale(state);
}

/**
 * The balance in centavos of every customer id with credit sales, built once per state.
 * @param {any} state
 * @returns {Map<string, number>}
 */
export function balancesOf(state) {
  if (!isRecord(state)) return balanceCentavosByCustomer(state);
  const derived = derivedOf(state);
  derived.balances ??= balanceCentavosByCustomer(state, derived.paid);
  return derived.balances;
}

/**
 * Centavos still owed on a sale, given the paid map of its state: the total
 * less the paid amount, rounded to centavos.
 * @param {any} sale
 * @param {Map<string, number>} paid
 */
export function dueCentavos(sale, paid) {
  const paidCentavos = paid.get(sale?.id) ?? 0;
  const total = typeof sale?.total === 'number' ? sale.total : NaN;
  return toCentavos(total - paidCentavos / 100);
}

/** @param {any} sale @param {string} [customerId] */
export function isCreditSaleOf(sale, customerId) {
  return isRecord(sale) && sale.isCredit === true && (customerId === undefined || sale.customerId === customerId);
}

/**
 * Balance in centavos of every customer id that has credit sales in `sales`.
 * @param {any} state
 * @param {Map<string, number>} [paid]
 * @returns {Map<string, number>}
 */
export function balanceCentavosByCustomer(state, paid = paidCentavosBySale(state)) {
  /** @type {Map<string, number>} */
  const balances = new Map();
  for (const sale of listOf(state, 'sales')) {
    if (!isCreditSaleOf(sale)) continue;
    balances.set(sale.customerId, (balances.get(sale.customerId) ?? 0) + dueCentavos(sale, paid));
  }
  return balances;
}

/**
 * Balance in centavos of one customer, or of every credit sale without an id.
 * @param {any} state
 * @param {string} [customerId]
 * @param {Map<string, number>} [paid]
 */
export function balanceCentavos(state, customerId, paid = paidCentavosBySale(state)) {
  let total = 0;
  for (const sale of listOf(state, 'sales')) {
    if (isCreditSaleOf(sale, customerId)) total += dueCentavos(sale, paid);
  }
  return total;
}

/** @param {any} customer */
function validCustomer(customer) {
  return (
    isRecord(customer) &&
    nameText(customer.id, 100) &&
    nameText(customer.name, 100) &&
    optionalText(customer.phone, 30) &&
    optionalText(customer.note, 300) &&
    optionalBoolean(customer.archived)
  );
}

/**
 * @param {any} payment
 * @param {Map<string, any>} customersById
 */
function validPaymentFields(payment, customersById) {
  return (
    isRecord(payment) &&
    nameText(payment.id, 100) &&
    typeof payment.customerId === 'string' &&
    customersById.has(payment.customerId) &&
    validDate(payment.date) &&
    centavoAmount(payment.amount) &&
    PAYMENT_METHODS.has(payment.method) &&
    optionalText(payment.note, 200) &&
    optionalBoolean(payment.voided) &&
    Array.isArray(payment.allocations) &&
    payment.allocations.length >= 1 &&
    payment.allocations.length <= LIST_LIMIT
  );
}

/**
 * An optional list: absent is fine, anything else must be a list within the limit.
 * @param {unknown} value
 * @param {number} limit
 */
function optionalList(value, limit) {
  return value === undefined || (Array.isArray(value) && value.length <= limit);
}

/**
 * @param {any} state
 * @param {Map<string, any>} customersById
 * @param {number} limit
 */
function validCustomers(state, customersById, limit) {
  const customers = state.customers;
  if (!optionalList(customers, limit)) return false;
  for (const customer of customers ?? []) {
    if (!validCustomer(customer) || customersById.has(customer.id)) return false;
    customersById.set(customer.id, customer);
  }
  return true;
}

/**
 * @param {any} state
 * @param {Map<string, any>} customersById
 * @param {number} limit
 */
function validCustomerTrash(state, customersById, limit) {
  const trash = state.customerTrash;
  if (!optionalList(trash, limit)) return false;
  const seen = new Set();
  for (const id of trash ?? []) {
    if (typeof id !== 'string' || seen.has(id)) return false;
    if (customersById.get(id)?.archived !== true) return false;
    seen.add(id);
  }
  return true;
}

/**
 * The credit fields of one sale, in `sales` or in `saleTrash`.
 * @param {any} sale
 * @param {Map<string, any>} customersById
 */
function validSaleCredit(sale, customersById) {
  if (!isRecord(sale) || !optionalBoolean(sale.isCredit)) return false;
  const id = sale.customerId;
  if (id !== undefined && typeof id !== 'string') return false;
  if (typeof id === 'string' && id !== '' && !customersById.has(id)) return false;
  return sale.isCredit !== true || (typeof id === 'string' && customersById.has(id));
}

/**
 * Checks the allocations of every payment and fills the centavos allocated to
 * each active sale by the payments that are not voided.
 * @param {any} state
 * @param {Map<string, any>} customersById
 * @param {Map<string, any>} activeSales
 * @param {Set<unknown>} trashedIds
 * @param {Map<string, number>} allocated
 * @param {number} limit
 */
function validAllocations(state, customersById, activeSales, trashedIds, allocated, limit) {
  const payments = state.creditPayments;
  if (!optionalList(payments, limit)) return false;
  const paymentIds = new Set();
  for (const payment of payments ?? []) {
    if (!validPaymentFields(payment, customersById) || paymentIds.has(payment.id)) return false;
    paymentIds.add(payment.id);
    const active = payment.voided !== true;
    const saleIds = new Set();
    let sum = 0;
    for (const allocation of payment.allocations) {
      if (!isRecord(allocation) || !centavoAmount(allocation.amount)) return false;
      const saleId = allocation.saleId;
      if (typeof saleId !== 'string' || saleIds.has(saleId)) return false;
      if (!activeSales.has(saleId) && !trashedIds.has(saleId)) return false;
      saleIds.add(saleId);
      const centavos = toCentavos(allocation.amount);
      sum += centavos;
      if (!active) continue;
      const sale = activeSales.get(saleId);
      if (!sale || sale.isCredit !== true || sale.customerId !== payment.customerId) return false;
      if (typeof sale.date !== 'string' || sale.date > payment.date) return false;
      allocated.set(saleId, (allocated.get(saleId) ?? 0) + centavos);
    }
    if (sum !== toCentavos(payment.amount)) return false;
  }
  return true;
}

/**
 * The customers-and-credit rules of a state, all but the version rules.
 * Never throws: any wrong type makes the state invalid.
 * @param {unknown} state
 * @param {number} [limit] records of each list
 * @returns {boolean}
 */
export function receivablesValid(state, limit = LIST_LIMIT) {
  if (!isRecord(state) || !Array.isArray(state.sales)) return false;
  if (state.saleTrash !== undefined && !Array.isArray(state.saleTrash)) return false;
  const customers = kept(customerSides, [state.customers, state.customerTrash], limit, () => customerSide(state, limit));
  if (customers === null) return false;
  const sales = kept(saleSides, [state.sales, state.saleTrash], `${limit}\n${customers.ids}`, () =>
    saleSide(state, customers.byId),
  );
  if (sales === null) return false;

  /** @type {Map<string, number>} */
  const allocated = new Map();
  if (!validAllocations(state, customers.byId, sales.activeSales, sales.trashedIds, allocated, limit)) return false;
  for (const [saleId, centavos] of allocated) {
    const total = sales.activeSales.get(saleId).total;
    if (typeof total !== 'number' || centavos > toCentavos(total)) return false;
  }
  // An archived customer owes nothing: what its credit sales still owe, as the balances sum it.
  for (const archived of sales.archivedSales.values()) {
    let balance = 0;
    for (const sale of archived) balance += dueCentavos(sale, allocated);
    if (balance > 0) return false;
  }
  return true;
}

// What the credit rules read of the customers and of the sales, kept like the other list
// verdicts once a state is sealed: a payment received or voided changes neither, and a customer
// renamed changes no sale's check, so neither walks the year's sales again.

/**
 * @typedef {object} CustomerSide
 * @property {Map<string, any>} byId
 * @property {string} ids every id, with whether it is archived: what the sales' checks read
 */

/**
 * @typedef {object} SaleSide
 * @property {Map<string, any>} activeSales the first sale of each id in `sales`
 * @property {Set<unknown>} trashedIds
 * @property {Map<string, any[]>} archivedSales the credit sales of each archived customer, in order
 */

/** @type {WeakMap<object, {depends: unknown, value: CustomerSide | null}>} */
const customerSides = new WeakMap();
/** @type {WeakMap<object, {depends: unknown, value: SaleSide | null}>} */
const saleSides = new WeakMap();

/**
 * The verdict of `check` kept per combination of `lists` and `depends` (see listVerdict).
 * @template T
 * @param {WeakMap<object, {depends: unknown, value: T}>} store
 * @param {unknown[]} lists
 * @param {unknown} depends
 * @param {() => T} check
 * @returns {T}
 */
function kept(store, lists, depends, check) {
  const token = tupleOf(lists);
  return token === undefined ? check() : listVerdict(store, token, depends, check);
}

/**
 * The checks of the customers and the customer trash; null when one fails.
 * @param {any} state
 * @param {number} limit
 * @returns {CustomerSide | null}
 */
function customerSide(state, limit) {
  /** @type {Map<string, any>} */
  const byId = new Map();
  if (!validCustomers(state, byId, limit)) return null;
  if (!validCustomerTrash(state, byId, limit)) return null;
  let ids = '';
  for (const customer of byId.values()) ids += `${customer.archived === true ? '+' : '-'}${customer.id}\n`;
  return { byId, ids };
}

/**
 * The credit fields of every sale, in `sales` and in `saleTrash`; null when one fails.
 * @param {any} state
 * @param {Map<string, any>} customersById
 * @returns {SaleSide | null}
 */
function saleSide(state, customersById) {
  /** @type {Map<string, any>} */
  const activeSales = new Map();
  /** @type {Map<string, any[]>} */
  const archivedSales = new Map();
  for (const customer of customersById.values()) {
    if (customer.archived === true) archivedSales.set(customer.id, []);
  }
  for (const sale of state.sales) {
    if (!validSaleCredit(sale, customersById)) return null;
    if (!activeSales.has(sale.id)) activeSales.set(sale.id, sale);
    if (isCreditSaleOf(sale)) archivedSales.get(sale.customerId)?.push(sale);
  }
  const trashedIds = new Set();
  for (const sale of state.saleTrash ?? []) {
    if (!validSaleCredit(sale, customersById)) return null;
    trashedIds.add(sale.id);
  }
  return { activeSales, trashedIds, archivedSales };
}

/**
 * The customer steps of the closing step, applied to the new state in place:
 * an archived customer whose balance is above zero comes back (no debt stays
 * hidden), and the customer trash keeps only customers still archived.
 * @param {any} next a working copy owned by the operation
 * @returns {void}
 */
export function reopenDebtors(next) {
  if (!isRecord(next) || !Array.isArray(next.customers)) return;
  // Lists that stay as they are stay the same objects: the state they came from shares them.
  const isArchived = (/** @type {any} */ c) => isRecord(c) && c.archived === true;
  if (next.customers.some(isArchived)) {
    const balances = balanceCentavosByCustomer(next);
    const reopens = (/** @type {any} */ c) => isArchived(c) && (balances.get(c.id) ?? 0) > 0;
    if (next.customers.some(reopens)) {
      next.customers = next.customers.map((customer) => (reopens(customer) ? { ...customer, archived: false } : customer));
    }
  }
  if (Array.isArray(next.customerTrash)) {
    const archived = new Set(next.customers.filter(isArchived).map((/** @type {any} */ c) => c.id));
    if (!next.customerTrash.every((id) => archived.has(id))) {
      next.customerTrash = next.customerTrash.filter((id) => archived.has(id));
    }
  }
}
