// Benchmark of the sales, cash, credit and restock rules, as ratios to one
// structuredClone of the same state measured in the same run. Goals: each
// changing operation at most 3; daily, cashReport, creditSummary and the
// balance of all credit sales (all dates) at most 0.5; receiveCredit for a
// customer with 10,000 credit sales at most 3.
//   Run: node bench/rules-receivables.bench.js

import { maximalState, typicalState } from './state-generator.js';
import { measure } from './lib/measure.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { validateState } from '../frontend/domain/state.js';
import {
  bookOrder,
  bookSale,
  deleteSale,
  editSale,
  restoreLastSale,
  setDefaultDeliveryFee,
  setPaymentMethod,
} from '../frontend/domain/sales.js';
import { cashReport, daily, deleteCash, restoreLastCash, saveCash } from '../frontend/domain/cash.js';
import {
  creditSummary,
  customerBalance,
  deleteCustomer,
  receiveCredit,
  restoreCustomer,
  saveCustomer,
  voidCreditPayment,
} from '../frontend/domain/credit.js';
import { restockProducts } from '../frontend/domain/purchases.js';

// The generated states end on this day.
const clock = fixedClock('2024-12-31');
const CHANGE_GOAL = 3;
const QUERY_GOAL = 0.5;

/**
 * The state with a free place in `sales`, `cash`, `customers` and
 * `creditPayments`, so that appending operations succeed on a full state. A
 * full payment list loses the payments of its last credit sale together with
 * that sale, so that no balance changes; the other full lists each lose a
 * record nothing refers to.
 */
function withRoom(state) {
  const room = structuredClone(state);
  if (room.creditPayments.length >= 10_000) {
    const saleId = room.creditPayments.at(-1).allocations[0].saleId;
    room.creditPayments = room.creditPayments.filter((p) => !p.allocations.some((a) => a.saleId === saleId));
    room.sales = room.sales.filter((sale) => sale.id !== saleId);
  }
  const referenced = new Set([...room.sales, ...(room.saleTrash ?? []), ...room.creditPayments].map((r) => r.customerId));
  const dropLast = (list, keep) => {
    if (list.length < 10_000) return;
    const index = list.findLastIndex((record) => !keep(record));
    if (index < 0) throw new Error('no record can make room');
    list.splice(index, 1);
  };
  dropLast(room.sales, (sale) => sale.isCredit === true);
  dropLast(room.cash, () => false);
  // A customer who never bought, archived where possible so that the active ones stay.
  dropLast(room.customers, (customer) => referenced.has(customer.id) || customer.archived !== true);
  room.customerTrash = room.customerTrash.filter((id) => room.customers.some((customer) => customer.id === id));
  return validateState(room);
}

const itemsOf = (sale) => sale.items.map(({ productId, quantity, origin }) => ({ productId, quantity, origin }));

/** The measured operations on one state; each is a function of no arguments. */
function operations(state) {
  const room = withRoom(state);
  const sellable = state.products.find((p) => p.archived !== true && p.price > 0 && p.stock > 0);
  const order = { items: [{ productId: sellable.id, quantity: 1, origin: 'stock' }], date: '2024-12-31', total: 25 };
  const paidAtOnce = state.sales.find((sale) => sale.isCredit !== true && !sale.manual && sale.items.every((item) => item.unitPrice > 0));
  const buyer = state.customers.find((customer) => customer.archived !== true);
  // A fresh credit sale gives the payment something to settle on any state.
  const owing = bookOrder(room, { ...order, isCredit: true, customerId: buyer.id }, clock);
  // Every generated customer may owe; a new one owes nothing and can be deleted.
  const withNewCustomer = saveCustomer(room, { name: 'Sem compras' }, undefined, clock);
  const settled = withNewCustomer.customers.at(-1);
  // Voiding a payment of an archived customer also brings the customer back.
  const payment = state.creditPayments.find((p) => p.voided !== true);
  const afterSaleDelete = deleteSale(state, paidAtOnce.id);
  const afterCashDelete = deleteCash(state, state.cash[0].id);
  const afterVoid = voidCreditPayment(state, payment.id);
  const restockLine = { productId: sellable.type === 'direct' ? sellable.id : state.products.find((p) => p.type === 'direct' && p.archived !== true).id, quantity: 12, total: 44 };
  return {
    'bookOrder (paid at once)': () => bookOrder(room, order, clock),
    'bookOrder (credit)': () => bookOrder(room, { ...order, isCredit: true, customerId: buyer.id }, clock),
    editSale: () => editSale(state, paidAtOnce.id, { items: itemsOf(paidAtOnce), date: paidAtOnce.date, total: paidAtOnce.total + 1 }, clock),
    deleteSale: () => deleteSale(state, paidAtOnce.id),
    restoreLastSale: () => restoreLastSale(afterSaleDelete),
    setPaymentMethod: () => setPaymentMethod(state, paidAtOnce.id, 'card'),
    bookSale: () => bookSale(room, { productId: sellable.id, quantity: 1, origin: 'stock', date: '2024-12-31', total: 25 }, clock),
    setDefaultDeliveryFee: () => setDefaultDeliveryFee(state, 6),
    saveCash: () => saveCash(room, { date: '2024-12-31', income: 10, outflow: 0, note: 'Troco' }, undefined, clock),
    deleteCash: () => deleteCash(state, state.cash[0].id),
    restoreLastCash: () => restoreLastCash(afterCashDelete),
    saveCustomer: () => saveCustomer(room, { name: 'Nova cliente' }, undefined, clock),
    deleteCustomer: () => deleteCustomer(withNewCustomer, settled.id),
    restoreCustomer: () => restoreCustomer(state),
    receiveCredit: () => receiveCredit(owing, { customerId: buyer.id, date: '2024-12-31', amount: 0.01, method: 'pix' }, clock),
    'voidCreditPayment (void)': () => voidCreditPayment(state, payment.id),
    'voidCreditPayment (restore)': () => voidCreditPayment(afterVoid, payment.id, true),
    restockProducts: () => restockProducts(room, [restockLine], { amount: 44, date: '2024-12-31', note: 'NF 1' }, clock),
  };
}

/** @param {any} state */
function queries(state) {
  return {
    daily: () => daily(state),
    cashReport: () => cashReport(state),
    creditSummary: () => creditSummary(state),
    'customerBalance (all sales)': () => customerBalance(state),
  };
}

/** One customer who bought on credit 10,000 times, paid for in one walk. */
function oneBigDebtor() {
  const state = typicalState();
  const customer = state.customers.find((candidate) => candidate.archived !== true);
  const customerId = customer.id;
  const template = state.sales.find((sale) => !sale.manual);
  const sales = Array.from({ length: 10_000 }, (_, i) => ({
    ...structuredClone(template),
    id: `order-credit-${i}`,
    date: `2024-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
    total: 1 + (i % 50),
    isCredit: true,
    customerId,
    customerName: customer.name,
    paymentMethod: '',
  }));
  const big = validateState({ ...state, sales, saleTrash: [], creditPayments: [] });
  const owed = customerBalance(big, customerId);
  return { big, run: () => receiveCredit(big, { customerId, date: '2024-12-31', amount: owed - 0.01, method: 'pix' }, clock) };
}

function report(title, state, cases, goal) {
  const clone = measure(() => structuredClone(state));
  console.log(`\n${title}: structuredClone ${clone.toFixed(1)} ms`);
  let met = true;
  for (const [name, run] of Object.entries(cases)) {
    const ms = measure(run);
    const ratio = ms / clone;
    if (ratio > goal) met = false;
    const verdict = ratio <= goal ? `ok (goal ${goal})` : `OVER goal ${goal}`;
    console.log(`  ${name.padEnd(30)} ${ratio.toFixed(3).padStart(7)} × clone  ${ms.toFixed(2).padStart(9)} ms  ${verdict}`);
  }
  return met;
}

let met = true;
for (const [title, state] of [
  ['Typical year (5,500 sales, 50 customers)', typicalState()],
  ['Maximal state (every list at 10,000)', maximalState()],
]) {
  met = report(`${title}, changing operations`, state, operations(state), CHANGE_GOAL) && met;
  met = report(`${title}, queries over all dates`, state, queries(state), QUERY_GOAL) && met;
}
const { big, run } = oneBigDebtor();
met = report('One customer with 10,000 credit sales', big, { receiveCredit: run }, CHANGE_GOAL) && met;
console.log(`\nGoals ${met ? 'met' : 'NOT met'}.`);
