// Random sequences of sales, cash, customer, payment and restock operations,
// from a seeded generator so that every run is the same. Each operation either
// fails with a sentence and leaves its input as it was, or gives a state that
// the validation accepts; the cash figures and the balances stay coherent.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError, validateState } from '../../frontend/domain/state.js';
import { toCentavos } from '../../frontend/domain/money-and-dates.js';
import { bookOrder, editSale, deleteSale, restoreLastSale, setPaymentMethod } from '../../frontend/domain/sales.js';
import { saveCash, deleteCash, restoreLastCash, daily, cashReport } from '../../frontend/domain/cash.js';
import {
  saveCustomer,
  deleteCustomer,
  restoreCustomer,
  receiveCredit,
  voidCreditPayment,
  customerBalance,
} from '../../frontend/domain/credit.js';
import { restockProducts } from '../../frontend/domain/purchases.js';
import { makeProduct, makeState } from './domain-fixtures.js';

const TODAY = '2024-05-10';
const DAYS = ['2024-05-03', '2024-05-04', '2024-05-05', '2024-05-06', '2024-05-07', '2024-05-08', '2024-05-09', TODAY, '2024-05-11'];
const SEQUENCES = 40;
const STEPS = 60;

/** mulberry32: a small seeded generator, good enough to pick operations. */
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  return { next, int, pick, chance: (p) => next() < p };
}

function start() {
  return makeState({
    products: [
      makeProduct({ id: 'p-refri', name: 'Refrigerante', type: 'direct', price: 6, cost: 3, stock: 20, shelf: 5 }),
      makeProduct({ id: 'p-torta', name: 'Torta', price: 30 }),
      makeProduct({ id: 'p-bala', name: 'Bala', type: 'direct', price: 0.1, cost: 0.05, stock: 50, shelf: 0 }),
    ],
  });
}

/** Amounts with two decimals mostly, now and then a bad one. */
function amount(r, max = 60) {
  if (r.chance(0.05)) return r.pick([0, 0.004, -1, 10.005, '5', null]);
  return Math.max(1, r.int(max * 100)) / 100;
}

const ids = (list = []) => list.map((record) => record.id);

/** Product and origin pairs that can be sold, while the units last. */
const SELLABLE = [
  ['p-refri', 'stock'],
  ['p-refri', 'shelf'],
  ['p-torta', 'production'],
  ['p-bala', 'stock'],
];

/** One random operation: its name and a function of the state. */
function operation(r, state, clock) {
  const customerIds = ids(state.customers);
  const saleIds = ids(state.sales);
  const anySale = () => (saleIds.length && r.chance(0.95) ? r.pick(saleIds) : 'order-x');
  const anyCustomer = () => (customerIds.length && r.chance(0.95) ? r.pick(customerIds) : 'customer-x');
  const orderInput = () => {
    const manual = r.chance(0.1);
    const credit = customerIds.length > 0 && r.chance(0.5);
    const items = manual
      ? []
      : Array.from({ length: 1 + r.int(3) }, () => {
          const [productId, origin] = r.chance(0.95) ? r.pick(SELLABLE) : ['p-bala', 'production'];
          return { productId, quantity: 1 + r.int(4), origin };
        });
    return {
      items,
      ...(manual ? { manual: true, description: 'Serviço' } : {}),
      date: r.pick(DAYS),
      total: amount(r),
      delivery: r.chance(0.3),
      paymentMethod: r.pick(['', 'cash', 'pix', 'card']),
      ...(credit ? { isCredit: true, customerId: anyCustomer() } : r.chance(0.2) ? { isCredit: false } : {}),
    };
  };
  const receive = ['receiveCredit', () => {
    const debtors = [...new Set(state.sales.filter((sale) => sale.isCredit).map((sale) => sale.customerId))];
    const customerId = debtors.length && r.chance(0.8) ? r.pick(debtors) : anyCustomer();
    // Mostly within what the customer owes, so that payments are taken and not only refused.
    const owed = toCentavos(customerBalance(state, customerId));
    const paid = owed > 0 && r.chance(0.8) ? (1 + r.int(owed)) / 100 : amount(r, 40);
    return receiveCredit(state, { customerId, date: r.pick(DAYS), amount: paid, method: r.pick(['cash', 'pix', 'card']) }, clock);
  }];
  const voidOrRestore = ['voidCreditPayment', () => {
    const id = state.creditPayments?.length ? r.pick(ids(state.creditPayments)) : 'receipt-x';
    return voidCreditPayment(state, id, r.chance(0.4));
  }];
  const book = ['bookOrder', () => bookOrder(state, orderInput(), clock)];
  // Operations listed more than once come up more often.
  const choices = [
    book,
    book,
    book,
    ['editSale', () => editSale(state, anySale(), orderInput(), clock)],
    ['deleteSale', () => deleteSale(state, anySale())],
    ['restoreLastSale', () => restoreLastSale(state)],
    ['setPaymentMethod', () => setPaymentMethod(state, anySale(), r.pick(['', 'cash', 'pix', 'card', 'boleto']))],
    ['saveCash', () => saveCash(state, { date: r.pick(DAYS), income: amount(r), outflow: r.chance(0.5) ? amount(r) : 0, note: '', paymentMethod: r.pick(['', 'cash', 'pix']) }, undefined, clock)],
    ['deleteCash', () => deleteCash(state, state.cash.length ? r.pick(ids(state.cash)) : 'cash-x')],
    ['restoreLastCash', () => restoreLastCash(state)],
    ['saveCustomer', () => saveCustomer(state, { name: r.pick(['Ana', 'Bia', ' ', 'Caio']) }, undefined, clock)],
    ['deleteCustomer', () => deleteCustomer(state, anyCustomer())],
    ['restoreCustomer', () => restoreCustomer(state, r.chance(0.5) ? undefined : anyCustomer())],
    receive,
    receive,
    voidOrRestore,
    voidOrRestore,
    ['restockProducts', () => restockProducts(state, [{ productId: r.pick(['p-refri', 'p-bala', 'p-torta']), quantity: 1 + r.int(10), total: amount(r) }], r.chance(0.5) ? { amount: amount(r, 5), date: r.pick(DAYS) } : null, clock)],
  ];
  return r.pick(choices);
}

function checkCashFigures(state) {
  const report = cashReport(state);
  const entries = daily(state).reduce((sum, row) => sum + toCentavos(row.entries), 0);
  const methods = Object.values(report.methods).reduce((sum, value) => sum + toCentavos(value), 0);
  const movements =
    state.sales.filter((sale) => sale.isCredit !== true).length +
    state.cash.length +
    (state.creditPayments ?? []).filter((payment) => payment.voided !== true).length;
  assert.ok(Math.abs(entries - methods) <= movements, `methods ${methods} against entries ${entries}`);
}

test('random sequences either fail cleanly or give valid, coherent states', () => {
  const tally = new Map();
  for (let seed = 1; seed <= SEQUENCES; seed += 1) {
    const r = generator(seed);
    const clock = fixedClock(TODAY);
    let state = start();
    for (let step = 0; step < STEPS; step += 1) {
      const [name, run] = operation(r, state, clock);
      const before = structuredClone(state);
      let next;
      try {
        next = run();
      } catch (error) {
        assert.ok(error instanceof ValidationError, `${name} (seed ${seed}, step ${step}) threw ${error}`);
        assert.deepEqual(state, before, `${name} changed its input while failing`);
        continue;
      }
      assert.deepEqual(state, before, `${name} changed its input`);
      assert.equal(validateState(next), next);
      assert.ok(next.version >= state.version, `${name} lowered the version`);
      tally.set(name, (tally.get(name) ?? 0) + 1);
      state = next;
    }
    checkCashFigures(state);
    for (const customer of state.customers ?? []) assert.ok(customerBalance(state, customer.id) >= 0);
  }
  // The sequences must exercise the operations, not only their refusals.
  for (const name of ['bookOrder', 'editSale', 'deleteSale', 'receiveCredit', 'voidCreditPayment', 'saveCash', 'restockProducts']) {
    assert.ok((tally.get(name) ?? 0) > 10, `${name} succeeded only ${tally.get(name) ?? 0} times`);
  }
});
