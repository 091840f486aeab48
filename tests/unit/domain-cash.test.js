import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError } from '../../frontend/domain/state.js';
import { bookOrder } from '../../frontend/domain/sales.js';
import { receiveCredit, voidCreditPayment } from '../../frontend/domain/credit.js';
import { saveCash, deleteCash, restoreLastCash, daily, cashReport, messages } from '../../frontend/domain/cash.js';
import { makeProduct, makeCustomer, makeCash, makeState } from './domain-fixtures.js';

const TODAY = '2024-05-10';
const D = '2024-05-06';
const D2 = '2024-05-08';
// One clock for the file, so that ids never repeat between the states a test builds.
const clock = fixedClock(TODAY);

function shop(fields = {}) {
  return makeState({
    version: 2,
    products: [makeProduct({ id: 'p-bolo', name: 'Bolo', type: 'direct', price: 10, cost: 4, stock: 100 })],
    customers: [makeCustomer({ id: 'c-ana', name: 'Ana' })],
    ...fields,
  });
}

function sell(state, fields) {
  return bookOrder(state, { items: [{ productId: 'p-bolo', quantity: 1, origin: 'stock' }], date: D, total: 10, ...fields }, clock);
}

function entry(fields = {}) {
  return { date: D, income: 10, outflow: 0, note: '', ...fields };
}

/** The rule fails with exactly this sentence and leaves the state as it was. */
function assertRefused(state, run, message) {
  const before = structuredClone(state);
  assert.throws(run, (error) => error instanceof ValidationError && error.message === message);
  assert.deepEqual(state, before);
}

describe('saveCash', () => {
  test('appends an entry rounded, trimmed and with the empty code by default; dates after today are fine', () => {
    const next = saveCash(shop(), entry({ date: '2024-05-17', income: 10.005, outflow: 1.2, note: '  troco  ' }), undefined, fixedClock(TODAY));
    assert.deepEqual(next.cash, [{ id: 'cash-00000000-0000-4000-8000-000000000001', date: '2024-05-17', income: 10.01, outflow: 1.2, note: 'troco', paymentMethod: '' }]);
  });

  test('replaces an entry in place, keeping its payment code unless one is given', () => {
    const state = shop({ cash: [makeCash({ id: 'cash-a', paymentMethod: 'pix' }), makeCash({ id: 'cash-b' })] });
    const kept = saveCash(state, entry({ income: 3 }), 'cash-a', clock);
    assert.deepEqual(kept.cash[0], { id: 'cash-a', date: D, income: 3, outflow: 0, note: '', paymentMethod: 'pix' });
    assert.equal(saveCash(state, entry({ paymentMethod: 'card' }), 'cash-a', clock).cash[0].paymentMethod, 'card');
    assert.equal(kept.cash[1].id, 'cash-b');
  });

  const refusals = [
    ['an unknown entry', entry(), 'nope', messages.entryNotFound],
    ['a bad date', entry({ date: '2024-5-01' }), undefined, messages.date],
    ['a negative income', entry({ income: -1 }), undefined, messages.amounts],
    ['an outflow as text', entry({ outflow: '1' }), undefined, messages.amounts],
    ['0.004 that rounds to nothing', entry({ income: 0.004 }), undefined, messages.emptyEntry],
    ['a note of 201', entry({ note: 'a'.repeat(201) }), undefined, messages.note],
    ['a note that is not text', entry({ note: null }), undefined, messages.note],
    ['an unknown payment code', entry({ paymentMethod: 'boleto' }), undefined, messages.paymentCode],
  ];
  for (const [name, input, id, message] of refusals) {
    test(`refuses ${name}`, () => assertRefused(shop(), () => saveCash(shop(), input, id, clock), message));
  }
});

describe('deleteCash and restoreLastCash', () => {
  test('an entry goes to the trash and comes back at the end', () => {
    const state = shop({ cash: [makeCash({ id: 'cash-a' }), makeCash({ id: 'cash-b' })] });
    const deleted = deleteCash(state, 'cash-a');
    assert.deepEqual([deleted.cash.map((c) => c.id), deleted.cashTrash.map((c) => c.id)], [['cash-b'], ['cash-a']]);
    const restored = restoreLastCash(deleted);
    assert.deepEqual([restored.cash.map((c) => c.id), restored.cashTrash], [['cash-b', 'cash-a'], []]);
  });

  test('refusals', () => {
    assertRefused(shop(), () => deleteCash(shop(), 'nope'), messages.entryNotFound);
    assertRefused(shop(), () => restoreLastCash(shop()), messages.nothingToRestore);
    const empty = shop({ cashTrash: [] });
    assertRefused(empty, () => restoreLastCash(empty), messages.nothingToRestore);
  });
});

describe('daily and cashReport', () => {
  /** A Pix sale of 50 and a credit sale of 80 on D; 30 of the credit paid by card on D + 2. */
  function week() {
    const sold = sell(sell(shop(), { total: 50, paymentMethod: 'pix' }), { total: 80, isCredit: true, customerId: 'c-ana' });
    return receiveCredit(sold, { customerId: 'c-ana', date: D2, amount: 30, method: 'card' }, clock);
  }

  test('a credit sale counts on the days of its payments, never on its own', () => {
    const state = week();
    assert.deepEqual(daily(state), [
      { date: D, manual: 0, sales: 50, outflow: 0, entries: 50, balance: 50 },
      { date: D2, manual: 0, sales: 30, outflow: 0, entries: 30, balance: 30, creditReceipts: 30 },
    ]);
    assert.deepEqual(cashReport(state).methods, { cash: 0, pix: 50, card: 30, unknown: 0 });
  });

  test('a voided payment counts nowhere', () => {
    const state = week();
    const voided = voidCreditPayment(state, state.creditPayments[0].id);
    assert.deepEqual(daily(voided).map((row) => row.date), [D]);
    assert.deepEqual(cashReport(voided).methods, { cash: 0, pix: 50, card: 0, unknown: 0 });
  });

  test('a payment joins the row of a day that has other movements', () => {
    const state = saveCash(week(), entry({ date: D2, income: 5.1, outflow: 20, paymentMethod: 'cash' }), undefined, clock);
    assert.deepEqual(daily(state, D2, D2), [
      { date: D2, manual: 5.1, sales: 30, outflow: 20, entries: 35.1, balance: 15.1, creditReceipts: 30 },
    ]);
  });

  test('an outflow alone gives a negative balance', () => {
    const state = shop({ cash: [makeCash({ income: 0, outflow: 20, date: D })] });
    assert.deepEqual(daily(state), [{ date: D, manual: 0, sales: 0, outflow: 20, entries: 0, balance: -20 }]);
  });

  test('a delivered credit sale alone gives a report row of zeros and no daily row', () => {
    const state = sell(shop(), { total: 80, isCredit: true, customerId: 'c-ana', delivery: true, deliveryFee: 6 });
    assert.deepEqual(daily(state), []);
    const report = cashReport(state);
    assert.deepEqual(report.days, [{ date: D, manual: 0, sales: 0, outflow: 0, entries: 0, balance: 0, deliveries: 1, deliveryFees: 6 }]);
    assert.deepEqual([report.deliveries, report.deliveryFees], [1, 6]);
  });

  test('the empty code and a missing code count as unknown', () => {
    const state = shop({ cash: [{ id: 'cash-x', date: D, income: 7, outflow: 0, note: '' }] });
    assert.equal(cashReport(sell(state, { paymentMethod: '' })).methods.unknown, 17);
  });

  test('the period keeps the rows and receipts of its days only', () => {
    const state = saveCash(week(), entry({ date: '2024-05-09', income: 1, paymentMethod: 'cash' }), undefined, clock);
    assert.deepEqual(daily(state, D2).map((row) => row.date), [D2, '2024-05-09']);
    assert.deepEqual(daily(state, '', D2).map((row) => row.date), [D, D2]);
    assert.deepEqual(cashReport(state, D2, D2).methods, { cash: 0, pix: 0, card: 30, unknown: 0 });
    const late = cashReport(state, '2024-06-01');
    assert.deepEqual([daily(state, '2024-06-01'), late.methods, late.days], [[], { cash: 0, pix: 0, card: 0, unknown: 0 }, []]);
  });

  test('many small amounts are summed to the centavo', () => {
    const cash = Array.from({ length: 10 }, (_, i) => makeCash({ id: `cash-${i}`, date: D, income: 0.1, paymentMethod: 'cash' }));
    const state = shop({ cash });
    assert.deepEqual([daily(state)[0].entries, cashReport(state).methods.cash], [1, 1]);
  });
});

test('daily reads the sums kept for a sealed list the same as a walk of a copy, before and after a rule', async () => {
  const { generateState } = await import('../../bench/state-generator.js');
  const { sealState } = await import('../../frontend/domain/state.js');
  const counts = { materials: 3, products: 6, sales: 300, cash: 40, customers: 4, creditShare: 0.3, manualShare: 0.1, maxPayments: 3, days: 120 };
  const sealed = sealState(generateState(counts, 7));
  const changed = saveCash(sealed, { date: sealed.cash[0].date, income: 0.1, outflow: 0.2, note: '' }, undefined, clock);
  for (const state of [sealed, changed]) {
    for (const [start, end] of [['', ''], ['2024-09-01', '2024-09-30'], ['2024-12-31', '']]) {
      const walked = daily(structuredClone(state), start, end);
      assert.deepEqual(daily(state, start, end), walked, `${start}–${end}`);
      assert.deepEqual(daily(state, start, end), walked, `${start}–${end}, read again`);
    }
  }
});
