// The cash book: manual entries, the day-by-day summary and the cash report.
// Money comes in from sales paid at once (on the sale's day), from payments of
// credit sales (on the day they are received) and from manual entries; it goes
// out only through manual entries.

import { PAID_METHOD_SET } from './limits.js';
import { systemClock } from './clock.js';
import { MAX, validNumber, validDate, money, toCentavos, fromCentavos, isPaymentCode } from './money-and-dates.js';
import { finish, draft, fail, ownList } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').CashEntry} CashEntry */
/** @typedef {import('./clock.js').Clock} Clock */

/**
 * @typedef {object} DayRow
 * @property {string} date
 * @property {number} manual income of the day's manual entries
 * @property {number} sales sales paid at once plus credit payments received that day
 * @property {number} outflow
 * @property {number} entries manual + sales
 * @property {number} balance entries - outflow
 * @property {number} [creditReceipts] only on days with credit payments
 */

/**
 * @typedef {DayRow & {deliveries: number, deliveryFees: number}} ReportRow
 */

/**
 * @typedef {object} CashReport
 * @property {{cash: number, pix: number, card: number, unknown: number}} methods gross receipts per payment code
 * @property {ReportRow[]} days
 * @property {number} deliveries
 * @property {number} deliveryFees
 */

export const messages = Object.freeze({
  entryNotFound: 'Lançamento não encontrado.',
  date: 'Informe uma data válida.',
  amounts: 'Informe valores válidos, maiores ou iguais a zero.',
  emptyEntry: 'Informe pelo menos uma entrada ou uma saída maior que zero.',
  note: 'A descrição deve ter até 200 caracteres.',
  paymentCode: 'Selecione uma forma de pagamento válida.',
  nothingToRestore: 'Não há lançamento para restaurar.',
  alreadyInCash: 'Este lançamento já está no caixa.',
});

// ------------------------------------------------------------- operations

/**
 * Adds a cash entry, or changes the one with the given id in place. For a stored entry the
 * input holds only the fields the user changed; a field it leaves undefined keeps its stored
 * value. Dates after today are accepted: an entry may be scheduled.
 * @param {BusinessState} state
 * @param {{date?: unknown, income?: unknown, outflow?: unknown, note?: unknown, paymentMethod?: unknown}} input
 * @param {string} [id]
 * @param {Clock} [clock]
 * @returns {BusinessState}
 */
export function saveCash(state, input, id, clock = systemClock) {
  const replacing = id !== undefined && id !== null;
  const index = replacing ? state.cash.findIndex((entry) => entry.id === id) : -1;
  if (replacing && index < 0) fail(messages.entryNotFound);
  /** @type {Record<string, unknown>} */
  const stored = replacing ? state.cash[index] : {};
  /** @type {Record<string, unknown>} */
  const named = typeof input === 'object' && input !== null ? input : {};
  const typed = (/** @type {string} */ field) => named[field] ?? stored[field];
  const [date, income, outflow, note, paymentMethod] = ['date', 'income', 'outflow', 'note', 'paymentMethod'].map(typed);
  if (!validDate(date)) fail(messages.date);
  if (!validNumber(income, 0, MAX) || !validNumber(outflow, 0, MAX)) fail(messages.amounts);
  const moneyIn = money(income);
  const moneyOut = money(outflow);
  if (!(moneyIn > 0) && !(moneyOut > 0)) fail(messages.emptyEntry);
  if (typeof note !== 'string' || note.length > 200) fail(messages.note);
  const code = paymentMethod ?? '';
  if (!isPaymentCode(code)) fail(messages.paymentCode);

  const next = draft(state);
  /** @type {CashEntry} */
  const entry = {
    id: replacing ? /** @type {string} */ (id) : clock.id('cash'),
    date,
    income: moneyIn,
    outflow: moneyOut,
    note: note.trim(),
    paymentMethod: /** @type {CashEntry['paymentMethod']} */ (code),
  };
  if (replacing) ownList(next, 'cash')[index] = entry;
  else ownList(next, 'cash').push(entry);
  return finish(next, state);
}

/**
 * Moves a cash entry to the cash trash.
 * @param {BusinessState} state @param {string} id
 */
export function deleteCash(state, id) {
  const index = state.cash.findIndex((entry) => entry.id === id);
  if (index < 0) fail(messages.entryNotFound);
  const next = draft(state);
  const [entry] = ownList(next, 'cash').splice(index, 1);
  ownList(next, 'cashTrash').push(entry);
  return finish(next, state);
}

/**
 * Brings the last deleted cash entry back to the end of the cash book.
 * @param {BusinessState} state
 */
export function restoreLastCash(state) {
  const trash = state.cashTrash ?? [];
  if (trash.length === 0) fail(messages.nothingToRestore);
  const last = trash[trash.length - 1];
  if (state.cash.some((entry) => entry.id === last.id)) fail(messages.alreadyInCash);
  const next = draft(state);
  ownList(next, 'cash').push(/** @type {CashEntry} */ (ownList(next, 'cashTrash').pop()));
  return finish(next, state);
}

// ---------------------------------------------------------------- queries

/** @param {string} start @param {string} end */
function periodTest(start, end) {
  /** @param {string} date */
  return (date) => (!start || date >= start) && (!end || date <= end);
}

/** @param {{date: string}} a @param {{date: string}} b */
function byDate(a, b) {
  return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

/** @param {string} date @returns {DayRow} */
function emptyRow(date) {
  return { date, manual: 0, sales: 0, outflow: 0, entries: 0, balance: 0 };
}

/** @param {BusinessState} state */
function activeCreditPayments(state) {
  return (state.creditPayments ?? []).filter((payment) => payment.voided !== true);
}

// The sums of each day of a list of sales or of cash entries, kept per list: a frozen list
// never changes, and every redraw of the dashboard and every rule's result that left the list
// alone read the same sums without walking the list again. Each sum adds its list's values in
// list order, as a walk of the whole list would.
/** @type {WeakMap<object, Map<string, number>>} */
const salesByDay = new WeakMap();
/** @type {WeakMap<object, Map<string, {manual: number, outflow: number}>>} */
const cashByDay = new WeakMap();

/**
 * @template T
 * @param {WeakMap<object, Map<string, T>>} store
 * @param {any[]} list
 * @param {(list: any[]) => Map<string, T>} sum
 * @returns {Map<string, T>}
 */
function kept(store, list, sum) {
  if (!Object.isFrozen(list)) return sum(list);
  let sums = store.get(list);
  if (sums === undefined) {
    sums = sum(list);
    store.set(list, sums);
  }
  return sums;
}

/** @param {import('./types.js').Sale[]} sales @returns {Map<string, number>} */
function saleSums(sales) {
  const sums = new Map();
  for (const sale of sales) {
    if (sale.isCredit !== true) sums.set(sale.date, (sums.get(sale.date) ?? 0) + sale.total);
  }
  return sums;
}

/** @param {CashEntry[]} entries @returns {Map<string, {manual: number, outflow: number}>} */
function cashSums(entries) {
  const sums = new Map();
  for (const entry of entries) {
    let day = sums.get(entry.date);
    if (!day) sums.set(entry.date, (day = { manual: 0, outflow: 0 }));
    day.manual += entry.income;
    day.outflow += entry.outflow;
  }
  return sums;
}

/**
 * The cash book day by day: what came in and went out on each day of the
 * period that had a movement. A credit sale counts only through its payments,
 * on the days they were received.
 * @param {BusinessState} state
 * @param {string} [start] first day included ('' leaves it open)
 * @param {string} [end] last day included ('' leaves it open)
 * @returns {DayRow[]}
 */
export function daily(state, start = '', end = '') {
  const inPeriod = periodTest(start, end);
  /** @type {Map<string, {manual: number, sales: number, outflow: number}>} */
  const sums = new Map();
  const sumsOf = (/** @type {string} */ date) => {
    let day = sums.get(date);
    if (!day) sums.set(date, (day = { manual: 0, sales: 0, outflow: 0 }));
    return day;
  };
  for (const [date, total] of kept(salesByDay, state.sales, saleSums)) sumsOf(date).sales = total;
  for (const [date, entry] of kept(cashByDay, state.cash, cashSums)) {
    const day = sumsOf(date);
    day.manual = entry.manual;
    day.outflow = entry.outflow;
  }

  /** @type {Map<string, DayRow>} */
  const rows = new Map();
  for (const [date, day] of sums) {
    if (!inPeriod(date)) continue;
    rows.set(date, {
      date,
      manual: money(day.manual),
      sales: money(day.sales),
      outflow: money(day.outflow),
      entries: money(day.manual + day.sales),
      balance: money(day.manual + day.sales - day.outflow),
    });
  }
  const centavos = (/** @type {number} */ value) => fromCentavos(toCentavos(value));
  for (const payment of activeCreditPayments(state)) {
    if (!inPeriod(payment.date)) continue;
    let row = rows.get(payment.date);
    if (!row) rows.set(payment.date, (row = { ...emptyRow(payment.date), creditReceipts: 0 }));
    row.sales = centavos(row.sales + payment.amount);
    row.creditReceipts = centavos((row.creditReceipts ?? 0) + payment.amount);
    row.entries = centavos(row.manual + row.sales);
    row.balance = centavos(row.entries - row.outflow);
  }
  return [...rows.values()].sort(byDate);
}

/**
 * The cash book of a period with its gross receipts per payment code and its
 * deliveries. Payments count on the day they were received, deliveries on the
 * day of their sale.
 * @param {BusinessState} state
 * @param {string} [start]
 * @param {string} [end]
 * @returns {CashReport}
 */
export function cashReport(state, start = '', end = '') {
  const inPeriod = periodTest(start, end);
  const methods = { cash: 0, pix: 0, card: 0, unknown: 0 };
  const receive = (/** @type {number} */ amount, /** @type {unknown} */ code) => {
    const key = PAID_METHOD_SET.has(code) ? code : 'unknown';
    methods[/** @type {keyof typeof methods} */ (key)] += toCentavos(amount);
  };

  /** @type {Map<string, ReportRow>} */
  const rows = new Map();
  for (const row of daily(state, start, end)) rows.set(row.date, { ...row, deliveries: 0, deliveryFees: 0 });
  for (const sale of state.sales) {
    if (!inPeriod(sale.date)) continue;
    if (sale.isCredit !== true) receive(sale.total, sale.paymentMethod);
    if (sale.delivery !== true) continue;
    let row = rows.get(sale.date);
    if (!row) rows.set(sale.date, (row = { ...emptyRow(sale.date), deliveries: 0, deliveryFees: 0 }));
    row.deliveries += 1;
    row.deliveryFees = money(row.deliveryFees + (sale.deliveryFee ?? 0));
  }
  for (const payment of activeCreditPayments(state)) {
    if (inPeriod(payment.date)) receive(payment.amount, payment.method);
  }
  for (const entry of state.cash) {
    if (inPeriod(entry.date)) receive(entry.income, entry.paymentMethod);
  }

  const days = [...rows.values()].sort(byDate);
  let deliveries = 0;
  let deliveryFees = 0;
  for (const row of days) {
    deliveries += row.deliveries;
    deliveryFees += row.deliveryFees;
  }
  return {
    methods: {
      cash: fromCentavos(methods.cash),
      pix: fromCentavos(methods.pix),
      card: fromCentavos(methods.card),
      unknown: fromCentavos(methods.unknown),
    },
    days,
    deliveries,
    deliveryFees: money(deliveryFees),
  };
}
