// Archiving closed periods over generated histories of several years: states of several sizes,
// with later payments, voided ones and deleted records made by the rules themselves, archived
// at a cut-off before all data, in the middle of a year or today, once or twice. Nothing is lost
// or doubled, the reports read on the joined view and the balances read on the live state are
// those of the whole history, and the rules that change data behave as before.
//
// Seeded: PROPERTY_SEED=<n> repeats a run; the seed of each run is printed.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { generateState } from '../../bench/state-generator.js';
import { fixedClock } from '../../frontend/domain/clock.js';
import { daysBefore, toCentavos } from '../../frontend/domain/money-and-dates.js';
import { ValidationError } from '../../frontend/domain/state.js';
import { deleteSale, restoreLastSale } from '../../frontend/domain/sales.js';
import { cashReport, daily, deleteCash, restoreLastCash } from '../../frontend/domain/cash.js';
import {
  creditPaid,
  creditSales,
  creditSummary,
  customerBalance,
  receiveCredit,
  voidCreditPayment,
} from '../../frontend/domain/credit.js';
import { archivePreview, messages as planMessages, planArchive } from '../../frontend/domain/archive-plan.js';
import { archiveView, checkArchivedBusiness, readArchive } from '../../frontend/domain/archive-view.js';

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));
const runs = Number(process.env.PROPERTY_RUNS ?? 40);
const settings = { seed, numRuns: runs };

const TODAY = '2024-12-31';
const LISTS = ['sales', 'cash', 'creditPayments'];
// The history's own clock counts its ids up from 1; records made afterwards need others.
const laterClock = { today: () => TODAY, id: (prefix) => `${prefix}-later` };

/** Runs a rule, keeping the state when it refuses. */
function attempt(state, rule) {
  try {
    return rule();
  } catch (error) {
    if (error instanceof ValidationError) return state;
    throw error;
  }
}

/** One change made through the rules: a later payment, a void, a restore or a delete. */
function apply(state, { kind, pick, day, share }, clock) {
  const one = (list) => (list.length === 0 ? undefined : list[Math.floor(pick * list.length)]);
  const customer = one(state.customers ?? []);
  const payment = one(state.creditPayments ?? []);
  switch (kind) {
    case 'pay': {
      if (!customer) return state;
      const owed = toCentavos(customerBalance(state, customer.id));
      const amount = Math.max(1, Math.round(owed * share)) / 100;
      const input = { customerId: customer.id, date: daysBefore(TODAY, day), amount, method: 'pix' };
      return attempt(state, () => receiveCredit(state, input, clock));
    }
    case 'void':
      return payment ? attempt(state, () => voidCreditPayment(state, payment.id)) : state;
    case 'restorePayment':
      return payment ? attempt(state, () => voidCreditPayment(state, payment.id, true)) : state;
    case 'deleteSale': {
      // A paid sale is deleted once its payments are voided; they stay, voided, in the history.
      const sale = one(state.sales);
      if (!sale) return state;
      let next = state;
      for (const paid of state.creditPayments ?? []) {
        if (paid.voided || !paid.allocations.some((allocation) => allocation.saleId === sale.id)) continue;
        next = attempt(next, () => voidCreditPayment(next, paid.id));
      }
      return attempt(next, () => deleteSale(next, sale.id));
    }
    default: {
      const entry = one(state.cash);
      return entry ? attempt(state, () => deleteCash(state, entry.id)) : state;
    }
  }
}

const historyArbitrary = fc.record({
  variant: fc.integer({ min: 1, max: 1_000_000 }),
  sales: fc.integer({ min: 0, max: 60 }),
  cash: fc.integer({ min: 0, max: 15 }),
  days: fc.integer({ min: 30, max: 4 * 365 }),
  changes: fc.array(
    fc.record({
      kind: fc.constantFrom('pay', 'pay', 'void', 'restorePayment', 'deleteSale', 'deleteCash'),
      pick: fc.double({ min: 0, max: 0.999, noNaN: true }),
      day: fc.integer({ min: 0, max: 4 * 365 }),
      share: fc.double({ min: 0.1, max: 1, noNaN: true }),
    }),
    { maxLength: 25 },
  ),
});

function historyOf({ variant, sales, cash, days, changes }) {
  let state = generateState(
    {
      materials: 2,
      products: 3,
      sales,
      cash,
      customers: 3,
      saleTrash: 1,
      cashTrash: 1,
      customerTrash: 1,
      creditShare: 0.5,
      manualShare: 0.1,
      maxPayments: 40,
      days,
    },
    variant,
  );
  const clock = fixedClock(TODAY);
  for (const change of changes) state = apply(state, change, clock);
  return state;
}

/** A cut-off before all data, within the history, or today. */
const cutoffArbitrary = fc.oneof(
  fc.constant('2000-01-01'),
  fc.integer({ min: 1, max: 4 * 365 }).map((days) => daysBefore(TODAY, days)),
  fc.constant(TODAY),
);

/** Archives at `cutoff`, reading earlier records from `stored`, which receives the new ones. */
function archive(state, cutoff, stored, clock) {
  const plan = planArchive(state, cutoff, (entry) => stored.get(entry.id) ?? null, clock);
  for (const { entry, text } of plan.writes) stored.set(entry.id, text);
  for (const entry of plan.replaced) stored.delete(entry.id);
  return plan.state;
}

function moving(preview) {
  return LISTS.reduce((sum, list) => sum + preview.moving[list], 0);
}

function viewOf(live, stored, start = '', end = '') {
  const view = archiveView(live, (entry) => readArchive(entry, stored.get(entry.id)), start, end);
  assert.deepEqual(view.problems, []);
  return view.state;
}

function byId(records) {
  return new Map(records.map((record) => [record.id, record]));
}

function salesFigures(state, start, end) {
  const sales = state.sales.filter((sale) => (!start || sale.date >= start) && (!end || sale.date <= end));
  return {
    count: sales.length,
    total: sales.reduce((sum, sale) => sum + toCentavos(sale.total), 0),
    units: sales.reduce((sum, sale) => sum + sale.quantity, 0),
  };
}

/** The outcome of a rule: the sentence it refused with, or the value picked from its result. */
function outcome(rule, pickResult) {
  try {
    return { result: pickResult(rule()) };
  } catch (error) {
    if (error instanceof ValidationError) return { refused: error.message };
    throw error;
  }
}

function assertSameHistory(original, live, stored, periods) {
  const whole = checkArchivedBusiness(live, stored);
  for (const list of LISTS) {
    const records = whole[list] ?? [];
    assert.equal(new Set(records.map((record) => record.id)).size, records.length, `${list} holds a record twice`);
    assert.deepEqual(byId(records), byId(original[list] ?? []), `${list} differ from the original`);
  }
  for (const [start, end] of periods) {
    const view = viewOf(live, stored, start, end);
    assert.deepEqual(daily(view, start, end), daily(original, start, end), `daily ${start}..${end}`);
    assert.deepEqual(cashReport(view, start, end), cashReport(original, start, end), `cashReport ${start}..${end}`);
    assert.deepEqual(salesFigures(view, start, end), salesFigures(original, start, end), `sales ${start}..${end}`);
  }

  const before = creditSummary(original);
  const after = creditSummary(live);
  assert.deepEqual([after.outstanding, after.debtors], [before.outstanding, before.debtors]);
  assert.equal(creditSummary(whole).received, before.received);
  for (const customer of original.customers ?? []) {
    assert.equal(customerBalance(live, customer.id), customerBalance(original, customer.id));
    const sales = creditSales(original, customer.id);
    assert.deepEqual(byId(creditSales(whole, customer.id)), byId(sales));
    for (const sale of sales) assert.equal(creditPaid(whole, sale.id), creditPaid(original, sale.id));

    const amount = customerBalance(original, customer.id);
    if (amount === 0) continue;
    const input = { customerId: customer.id, date: TODAY, amount, method: 'cash' };
    const newPayment = (state) => state.creditPayments.at(-1);
    assert.deepEqual(
      outcome(() => receiveCredit(live, input, laterClock), newPayment),
      outcome(() => receiveCredit(original, input, laterClock), newPayment),
    );
  }
  const lastSale = (state) => state.sales.at(-1);
  assert.deepEqual(
    outcome(() => restoreLastSale(live), lastSale),
    outcome(() => restoreLastSale(original), lastSale),
  );
  const lastEntry = (state) => state.cash.at(-1);
  assert.deepEqual(
    outcome(() => restoreLastCash(live), lastEntry),
    outcome(() => restoreLastCash(original), lastEntry),
  );
}

/** The whole history, each year of it, and the random periods. */
function periodsOf(extra) {
  const years = [2020, 2021, 2022, 2023, 2024].map((year) => [`${year}-01-01`, `${year}-12-31`]);
  return [['', ''], ...years, ...extra.map(([a, b]) => [daysBefore(TODAY, Math.max(a, b)), daysBefore(TODAY, Math.min(a, b))])];
}

test('archiving keeps every record once, every figure and every rule of the whole history', (t) => {
  t.diagnostic(`PROPERTY_SEED=${seed}`);
  fc.assert(
    fc.property(
      historyArbitrary,
      cutoffArbitrary,
      fc.option(cutoffArbitrary, { nil: undefined }),
      fc.array(fc.tuple(fc.integer({ min: 0, max: 1500 }), fc.integer({ min: 0, max: 1500 })), { maxLength: 3 }),
      (history, firstCutoff, secondCutoff, extra) => {
        const original = historyOf(history);
        const stored = new Map();
        const clock = fixedClock(TODAY);
        let live = original;
        for (const cutoff of [firstCutoff, secondCutoff]) {
          if (cutoff === undefined || cutoff < (live.archive?.cutoff ?? '')) continue;
          const preview = archivePreview(live, cutoff);
          if (moving(preview) === 0) {
            assert.throws(() => planArchive(live, cutoff, () => null, clock), {
              message: planMessages.nothingToArchive,
            });
            continue;
          }
          const next = archive(live, cutoff, stored, clock);
          for (const list of LISTS) {
            assert.equal((next[list] ?? []).length, preview.staying[list]);
          }
          live = next;
        }
        if (live === original) return;
        assert.equal(live.version, 4);
        assert.deepEqual(new Set(stored.keys()), new Set(live.archive.years.map((entry) => entry.id)));
        assertSameHistory(original, live, stored, periodsOf(extra));
      },
    ),
    settings,
  );
});
