// Archiving closed periods, case by case: what moves for a cut-off and what stays live, the
// records and manifest written, the proposal and preview, the reading of archive records and
// the check of an archived business that a backup must pass.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError, messages as stateMessages, validateState } from '../../frontend/domain/state.js';
import { deleteSale, editSale, messages as saleMessages, restoreLastSale } from '../../frontend/domain/sales.js';
import { deleteCash, messages as cashMessages } from '../../frontend/domain/cash.js';
import {
  customerBalance,
  messages as creditMessages,
  restoreCustomer,
  voidCreditPayment,
} from '../../frontend/domain/credit.js';
import {
  archivePreview,
  messages as planMessages,
  planArchive,
  proposeCutoff,
} from '../../frontend/domain/archive-plan.js';
import {
  archiveView,
  checkArchivedBusiness,
  messages as viewMessages,
  readArchive,
} from '../../frontend/domain/archive-view.js';
import { makeCash, makeCustomer, makeOrder, makeProduct, makeState } from './domain-fixtures.js';

const TODAY = '2024-12-31';

function credit(id, date, total, customerId = 'customer-1') {
  return makeOrder({ id, date, total, isCredit: true, customerId, customerName: 'Ana', paymentMethod: '' });
}

function payment(id, date, allocations, fields = {}) {
  const amount = allocations.reduce((sum, [, part]) => sum + part * 100, 0) / 100;
  const parts = allocations.map(([saleId, part]) => ({ saleId, amount: part }));
  return { id, customerId: 'customer-1', date, amount, method: 'pix', note: '', allocations: parts, ...fields };
}

/** A business with Ana, the deleted customer Bia, and an old cash entry that always moves. */
function business({ sales = [], payments = [], saleTrash = [], cash = [] } = {}) {
  return validateState(
    makeState({
      version: 2,
      products: [makeProduct({ stock: 5 })],
      customers: [makeCustomer(), makeCustomer({ id: 'customer-2', name: 'Bia', archived: true })],
      customerTrash: ['customer-2'],
      sales,
      creditPayments: payments,
      saleTrash,
      cash: [makeCash({ id: 'cash-old', date: '2023-05-01' }), ...cash],
    }),
  );
}

function archive(state, cutoff, stored = new Map(), clock = fixedClock(TODAY)) {
  const plan = planArchive(state, cutoff, (entry) => stored.get(entry.id) ?? null, clock);
  for (const { entry, text } of plan.writes) stored.set(entry.id, text);
  for (const entry of plan.replaced) stored.delete(entry.id);
  return { plan, stored };
}

function archivedIds(plan) {
  const records = plan.writes.map((write) => write.record);
  return records.flatMap((record) => [...record.sales, ...record.cash, ...record.creditPayments].map((item) => item.id));
}

const paidLate = { sales: [credit('s1', '2023-11-01', 50)], payments: [payment('r1', '2024-01-15', [['s1', 50]])] };
const twoYears = {
  sales: [credit('s1', '2023-12-20', 30), credit('s2', '2024-01-05', 20)],
  payments: [payment('r1', '2024-01-10', [['s1', 30], ['s2', 20]])],
};

const cases = [
  {
    name: 'an old credit sale still owed stays, with its partial payment',
    history: { sales: [credit('s1', '2023-03-01', 100)], payments: [payment('r1', '2023-03-10', [['s1', 40]])] },
    cutoff: '2024-01-01',
    moved: [],
  },
  { name: 'an old credit sale never paid stays', history: { sales: [credit('s1', '2022-03-01', 100)] }, cutoff: '2024-01-01', moved: [] },
  { name: 'a sale settled by a payment after the cut-off stays with it', history: paidLate, cutoff: '2024-01-01', moved: [] },
  { name: 'the same sale moves once its payment is before the cut-off', history: paidLate, cutoff: '2024-02-01', moved: ['s1', 'r1'] },
  { name: 'a payment spanning two years moves with both its sales', history: twoYears, cutoff: '2024-06-01', moved: ['s1', 's2', 'r1'] },
  { name: 'a payment spanning two years holds both sales when the cut-off falls between', history: twoYears, cutoff: '2024-01-08', moved: [] },
  {
    name: 'a voided then paid sale moves with both payments',
    history: {
      sales: [credit('s1', '2023-03-01', 40)],
      payments: [payment('r1', '2023-03-05', [['s1', 40]], { voided: true }), payment('r2', '2023-04-01', [['s1', 40]])],
    },
    cutoff: '2024-01-01',
    moved: ['s1', 'r1', 'r2'],
  },
  {
    name: 'a voided payment of a deleted sale stays with the sale trash',
    history: { saleTrash: [credit('s1', '2023-03-01', 40)], payments: [payment('r1', '2023-03-05', [['s1', 40]], { voided: true })] },
    cutoff: '2024-01-01',
    moved: [],
  },
  {
    name: 'a voided payment reaching a sale still owed holds the settled sale it also reached',
    history: {
      sales: [credit('s1', '2023-02-01', 10), credit('s2', '2023-02-02', 10)],
      payments: [
        payment('r1', '2023-02-03', [['s1', 10], ['s2', 10]], { voided: true }),
        payment('r2', '2023-02-04', [['s1', 10]]),
      ],
    },
    cutoff: '2024-01-01',
    moved: [],
  },
  {
    name: 'the settled purchases of a deleted customer move',
    history: {
      sales: [credit('s1', '2023-02-01', 25, 'customer-2')],
      payments: [payment('r1', '2023-02-02', [['s1', 25]], { customerId: 'customer-2' })],
    },
    cutoff: '2024-01-01',
    moved: ['s1', 'r1'],
  },
  {
    name: 'sales paid at once move by their own dates',
    history: { sales: [makeOrder({ id: 's1', date: '2023-12-31' }), makeOrder({ id: 's2', date: '2024-01-01' })] },
    cutoff: '2024-01-01',
    moved: ['s1'],
  },
];

for (const { name, history, cutoff, moved } of cases) {
  test(`archiving: ${name}`, () => {
    const state = business(history);
    const { plan, stored } = archive(state, cutoff);
    assert.deepEqual(archivedIds(plan).filter((id) => id !== 'cash-old').sort(), [...moved].sort());
    const live = [...plan.state.sales, ...plan.state.cash, ...(plan.state.creditPayments ?? [])].map((item) => item.id);
    assert.ok(moved.every((id) => !live.includes(id)));
    assert.equal(checkArchivedBusiness(plan.state, stored).sales.length, state.sales.length);
  });
}

test('each record goes to the year of its own date, and the manifest describes each year', () => {
  const { plan } = archive(business(twoYears), '2024-06-01');
  const years = plan.writes.map(({ record }) => [record.year, record.sales.map((s) => s.id), record.creditPayments.map((p) => p.id)]);
  assert.deepEqual(years, [
    [2023, ['s1'], []],
    [2024, ['s2'], ['r1']],
  ]);
  assert.deepEqual(plan.state.archive, {
    cutoff: '2024-06-01',
    years: plan.writes.map(({ entry }) => entry),
  });
  const [first] = plan.writes;
  assert.deepEqual(first.entry, {
    id: 'archive-00000000-0000-4000-8000-000000000001',
    year: 2023,
    first: '2023-05-01',
    last: '2023-12-20',
    counts: { sales: 1, cash: 1, creditPayments: 0 },
    size: first.text.length,
  });
  assert.deepEqual(JSON.parse(first.text), first.record);
  assert.equal(plan.state.version, 4);
});

test('a year archived again gets a new record with its earlier records first; the old one is replaced', () => {
  const state = business({ sales: [makeOrder({ id: 's1', date: '2023-08-01' })] });
  const clock = fixedClock(TODAY);
  const first = archive(state, '2023-07-01', new Map(), clock);
  const second = archive(first.plan.state, '2024-01-01', first.stored, clock);
  assert.deepEqual(second.plan.replaced, first.plan.state.archive.years);
  const [write] = second.plan.writes;
  assert.deepEqual(
    [...write.record.cash, ...write.record.sales].map((item) => item.id),
    ['cash-old', 's1'],
  );
  assert.deepEqual(second.plan.state.archive.years, [write.entry]);
  assert.deepEqual([...second.stored.keys()], [write.entry.id]);
});

test('archiving refuses a bad cut-off, nothing to move and an earlier year it cannot read', () => {
  const { plan } = archive(business(), '2024-01-01');
  const refusals = [
    ['a date that does not exist', business(), '2023-02-30', planMessages.cutoff],
    ['a date after today', business(), '2025-01-01', planMessages.cutoff],
    ['before the last cut-off', plan.state, '2023-12-01', planMessages.cutoffBefore],
    ['nothing closed before it', business(), '2023-01-01', planMessages.nothingToArchive],
    [
      'an archived year whose record is missing',
      validateState({ ...plan.state, cash: [...plan.state.cash, makeCash({ id: 'cash-2', date: '2023-06-01' })] }),
      '2024-01-01',
      planMessages.unreadableYear(2023),
    ],
  ];
  for (const [name, state, cutoff, message] of refusals) {
    assert.throws(() => planArchive(state, cutoff, () => null, fixedClock(TODAY)), { message }, name);
  }
});

test('after archiving, what stays works as before and an archived id is a missing one', () => {
  const history = {
    sales: [credit('s1', '2023-02-01', 25, 'customer-2'), credit('s3', '2023-02-05', 5)],
    payments: [
      payment('r1', '2023-02-02', [['s1', 25]], { customerId: 'customer-2' }),
      payment('r9', '2023-03-05', [['s8', 40]], { voided: true }),
    ],
    saleTrash: [credit('s8', '2023-03-01', 40)],
  };
  const { plan } = archive(business(history), '2024-01-01');
  const live = plan.state;
  const restored = restoreLastSale(live);
  assert.deepEqual([restored.sales.at(-1), restored.version], [history.saleTrash[0], 4]);
  assert.equal(restoreCustomer(live, 'customer-2').customers[1].archived, false);
  assert.equal(customerBalance(live, 'customer-1'), 5);
  const missing = [
    ['delete an archived sale', () => deleteSale(live, 's1'), saleMessages.saleNotFound],
    ['edit an archived sale', () => editSale(live, 's1', {}, fixedClock(TODAY)), saleMessages.saleNotFound],
    ['delete an archived cash entry', () => deleteCash(live, 'cash-old'), cashMessages.entryNotFound],
    ['void an archived payment', () => voidCreditPayment(live, 'r1'), creditMessages.paymentNotFound],
  ];
  for (const [name, rule, message] of missing) assert.throws(rule, { message }, name);
});

test('the preview counts what moves and stays, per year, and the credit sales still owed', () => {
  const state = business({ ...twoYears, sales: [...twoYears.sales, credit('s4', '2023-09-01', 12)] });
  assert.deepEqual(archivePreview(state, '2024-06-01'), {
    moving: { sales: 2, cash: 1, creditPayments: 1 },
    staying: { sales: 1, cash: 0, creditPayments: 0 },
    openCredit: 1,
    byYear: [
      { year: 2023, sales: 1, cash: 1, creditPayments: 0 },
      { year: 2024, sales: 1, cash: 0, creditPayments: 1 },
    ],
  });
});

/** `perDay` sales a day over the `days` days up to today. */
function busyState(perDay, days) {
  const sales = [];
  for (let day = 0; day < days; day += 1) {
    const date = new Date(Date.UTC(2024, 11, 31 - day)).toISOString().slice(0, 10);
    for (let i = 0; i < perDay; i += 1) sales.push(makeOrder({ id: `s-${day}-${i}`, date }));
  }
  return makeState({ products: [makeProduct()], sales });
}

test('the proposed cut-off: 1 January, else the first month start that halves every list', () => {
  const quiet = business();
  const proposals = [
    ['a quiet business', quiet, '2024-01-01'],
    ['thirty sales a day since June', busyState(30, 200), '2024-08-01'],
    ['more than half the limit today alone', busyState(6000, 1), '2024-12-01'],
    ['never before the last cut-off', { ...quiet, archive: { cutoff: '2024-10-01', years: [] } }, '2024-10-01'],
    ['a last cut-off later than every month start', { ...quiet, archive: { cutoff: '2024-12-20', years: [] } }, '2024-12-20'],
  ];
  for (const [name, state, expected] of proposals) assert.equal(proposeCutoff(state, TODAY), expected, name);
});

test('an archive record is read only when it is exactly the one its entry names', () => {
  const { plan, stored } = archive(business(twoYears), '2024-06-01');
  const entry = plan.state.archive.years[0];
  const text = stored.get(entry.id);
  const readings = [
    ['its text', text, { record: JSON.parse(text) }],
    ['nothing stored', null, { problem: viewMessages.missing(2023) }],
    ['a shorter text', text.slice(1), { problem: viewMessages.damaged(2023) }],
    ['not JSON', `x${text.slice(1)}`, { problem: viewMessages.damaged(2023) }],
    ['a date changed', text.replace('2023-12-20', '2023-12-21'), { problem: viewMessages.damaged(2023) }],
    ['another year', text.replace('"year":2023', '"year":2022'), { problem: viewMessages.damaged(2023) }],
  ];
  for (const [name, given, expected] of readings) assert.deepEqual(readArchive(entry, given), expected, name);
});

test('the view of a period joins only the years it touches, and names a year it cannot read', () => {
  const { plan, stored } = archive(business(twoYears), '2024-06-01');
  const asked = [];
  const read = (entry) => {
    asked.push(entry.year);
    return readArchive(entry, entry.year === 2023 ? null : stored.get(entry.id));
  };
  const year2024 = archiveView(plan.state, read, '2024-01-01', '2024-12-31');
  assert.deepEqual(asked, [2024]);
  assert.deepEqual(year2024.problems, []);
  assert.deepEqual([...year2024.archivedIds].sort(), ['r1', 's2']);

  const all = archiveView(plan.state, read);
  assert.deepEqual(all.problems, [viewMessages.missing(2023)]);
  assert.deepEqual(
    all.state.sales.map((sale) => sale.id),
    ['s2'],
  );
});

/** A record and the manifest entry that names it, as archiving writes them. */
function stored(id, year, lists) {
  const record = { kind: 'quintara-archive', year, sales: [], cash: [], creditPayments: [], ...lists };
  const text = JSON.stringify(record);
  const dates = [...record.sales, ...record.cash, ...record.creditPayments].map((item) => item.date).sort();
  const counts = { sales: record.sales.length, cash: record.cash.length, creditPayments: record.creditPayments.length };
  return { entry: { id, year, first: dates[0], last: dates.at(-1), counts, size: text.length }, text };
}

/** A live state naming the given records, and their texts by id. */
function archived(history, records) {
  const live = { ...business(history), version: 4, archive: { cutoff: '2024-01-01', years: records.map((r) => r.entry) } };
  return [live, new Map(records.map((r) => [r.entry.id, r.text]))];
}

test('an archived business is refused unless every record its manifest names is there and fits', () => {
  const { plan, stored: texts } = archive(business(twoYears), '2024-06-01');
  const [first, second] = plan.state.archive.years;
  const without = new Map(texts);
  without.delete(second.id);
  const altered = new Map(texts).set(first.id, texts.get(first.id).replace('2023-12-20', '2023-12-21'));
  const open = stored('archive-open', 2023, {
    sales: [credit('s9', '2023-06-01', 100)],
    creditPayments: [payment('r9', '2023-06-02', [['s9', 40]])],
  });
  const reachesLive = stored('archive-reach', 2023, { creditPayments: [payment('r9', '2023-06-02', [['s1', 10]])] });
  const trashed = stored('archive-trash', 2023, { sales: [makeOrder({ id: 's7', date: '2023-06-01' })] });
  const twice = stored('archive-twice', 2023, { cash: [makeCash({ id: 'cash-old', date: '2023-05-01' })] });
  const refusals = [
    ['a record missing', plan.state, without],
    ['a record the manifest does not name', plan.state, new Map(texts).set('archive-extra', '{}')],
    ['a record changed', plan.state, altered],
    ['an archived sale still owed', ...archived({}, [open])],
    ['an archived payment reaching a live sale', ...archived({ sales: [credit('s1', '2023-06-01', 50)] }, [reachesLive])],
    ['an archived sale also in the sale trash', ...archived({ saleTrash: [makeOrder({ id: 's7', date: '2023-06-01' })] }, [trashed])],
    ['a record both live and archived', ...archived({}, [twice])],
  ];
  for (const [name, live, given] of refusals) {
    assert.throws(() => checkArchivedBusiness(live, given), { message: viewMessages.archives }, name);
  }
});

test('only version 4 carries a manifest, and only a sound one', () => {
  const { plan } = archive(business(twoYears), '2024-06-01');
  const live = plan.state;
  const [entry] = live.archive.years;
  const manifest = (change) => ({ ...live, archive: { ...live.archive, ...change } });
  const broken = [
    ['version 3 with a manifest', { ...live, version: 3 }],
    ['version 4 without one', { ...live, archive: undefined }],
    ['no archived year', manifest({ years: [] })],
    ['years out of order', manifest({ years: [...live.archive.years].reverse() })],
    ['a year dated on the cut-off', manifest({ cutoff: '2024-01-10' })],
    ['an id of another shape', manifest({ years: [{ ...entry, id: '../x' }] })],
    ['a year of no records', manifest({ years: [{ ...entry, counts: { sales: 0, cash: 0, creditPayments: 0 } }] })],
  ];
  for (const [name, state] of broken) {
    assert.throws(() => validateState(state), (error) => error instanceof ValidationError && error.message === stateMessages.data, name);
  }
});
