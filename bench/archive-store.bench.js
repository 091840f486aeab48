// Benchmark of archiving closed periods through the business store, over a storage held in
// memory that compares and writes in one step: a business of about 100,000 sales over eighteen
// years, all but the current year archived, against a business of one typical year, measured in
// the same run.
//   - a commit (booking an order on the state the store serves, then the store's guarded save):
//     ratio to the same on the typical year; goal at most 1.2;
//   - the first "Todo o período" after start (every archive record read through the store,
//     joined, and the dashboard's cash book, the cash report and the sales figures): ratio to the
//     same screen on the typical year, printed with where the time goes and its milliseconds;
//   - the same screen a second time, its records read from the session's cache: the same ratio.
//   Run: node bench/archive-store.bench.js

import { typicalState } from './state-generator.js';
import { allTimeFigures, history, orderFor } from './lib/archived-history.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { bookOrder } from '../frontend/domain/sales.js';
import { seed } from '../frontend/domain/state.js';
import { planArchive } from '../frontend/domain/archive-plan.js';
import { archiveView } from '../frontend/domain/archive-view.js';
import { createBusinessStore } from '../frontend/store/business-store.js';
import { archiveKeyOf } from '../frontend/store/registry.js';

const ROOT = 'bench-archive-store';
const COMMIT_GOAL = 1.2;
const clock = fixedClock('2024-12-31');
const storeClock = { ...clock, now: () => Date.UTC(2024, 11, 31) };

/** Key-value storage in memory, with the one-step comparison and write of the application's. */
function memoryStorage() {
  const items = new Map();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
    keys: () => [...items.keys()],
    compareAndSet(key, expected, value) {
      if ((items.get(key) ?? null) !== expected) return false;
      items.set(key, value);
      return true;
    },
  };
}

/** A storage holding the typical year as the only business. */
function typicalStorage(typical) {
  const storage = memoryStorage();
  storage.setItem(ROOT, JSON.stringify(typical));
  return storage;
}

/** A storage holding the whole history archived up to the current year, as archiving leaves it. */
function archivedStorage(whole) {
  const storage = memoryStorage();
  const plan = planArchive(whole, '2024-01-01', () => null, clock);
  for (const { entry, text } of plan.writes) storage.setItem(archiveKeyOf(ROOT, 'primary', entry.id), text);
  storage.setItem(ROOT, JSON.stringify(plan.state));
  return storage;
}

const opened = (storage) => {
  const store = createBusinessStore(storage, ROOT, seed, storeClock);
  return { store, state: store.load().state };
};

/** A commit the way the page makes one: the rule on the state served, then the store's save. */
function commitOn(storage) {
  const { store, state } = opened(storage);
  const order = orderFor(state);
  return () => store.save(bookOrder(state, order, clock));
}

/** Milliseconds of one run. */
function timed(run) {
  const start = performance.now();
  run();
  return performance.now() - start;
}

/** The fastest of `runs` runs of `run(prepare())`, timing only `run`, after one warm-up. */
function fastestAfter(prepare, run, runs) {
  run(prepare());
  let fastest = Infinity;
  for (let n = 0; n < runs; n += 1) {
    const prepared = prepare();
    fastest = Math.min(
      fastest,
      timed(() => run(prepared)),
    );
  }
  return fastest;
}

const allTime = ({ store, state }) => allTimeFigures(archiveView(state, store.readArchive).state);
const readEvery = ({ store, state }) => state.archive.years.map((entry) => store.readArchive(entry));

const typical = typicalState();
const typicalStored = typicalStorage(typical);
// The whole history is let go once archived: only what the store keeps stays in the heap.
const { archivedStored, historySales } = (() => {
  const whole = history(typical);
  return { archivedStored: archivedStorage(whole), historySales: whole.sales.length };
})();

// Alternated run by run, the fastest of each: the two commits are close, and a busy machine (the
// benchmarks share it with builds) must not decide.
const commits = { typical: Infinity, archived: Infinity };
const commitTypical = commitOn(typicalStored);
const commitArchived = commitOn(archivedStored);
commitTypical();
commitArchived();
for (let run = 0; run < 20; run += 1) {
  commits.typical = Math.min(commits.typical, timed(commitTypical));
  commits.archived = Math.min(commits.archived, timed(commitArchived));
}

const typicalView = fastestAfter(() => opened(typicalStored), allTime, 10);
// A store opened afresh holds no reading yet: each run is the first view after start. Its records
// are read first, then the view is drawn from the readings just kept, so both parts come from the
// same run, the fastest.
let first = { reading: Infinity, rest: Infinity };
for (let run = 0; run <= 5; run += 1) {
  const prepared = opened(archivedStored);
  const start = performance.now();
  readEvery(prepared);
  const read = performance.now();
  allTime(prepared);
  const parts = { reading: read - start, rest: performance.now() - read };
  if (run > 0 && parts.reading + parts.rest < first.reading + first.rest) first = parts;
}
const firstView = first.reading + first.rest;
const warm = opened(archivedStored);
allTime(warm);
const secondView = fastestAfter(() => warm, allTime, 10);

const ratio = (value) => value.toFixed(2);
const live = warm.state;
console.log(
  `history: ${historySales} sales, ${live.archive.years.length} archived years, ${live.sales.length} live sales`,
);
console.log(
  `commit through the store, archived business / typical year: ${ratio(commits.archived / commits.typical)} (goal <= ${COMMIT_GOAL})`,
);
console.log(`"Todo o período" on the typical year: ${typicalView.toFixed(1)} ms (the baseline below)`);
console.log(
  `first "Todo o período" after start, archived business / typical year: ${ratio(firstView / typicalView)} (${firstView.toFixed(0)} ms)`,
);
console.log(`  reading the archive records through the store: ${ratio(first.reading / firstView)} of it`);
console.log(`  joining and the figures over the joined history: ${ratio(first.rest / firstView)} of it`);
console.log(
  `second "Todo o período", records from the cache / typical year: ${ratio(secondView / typicalView)} (${secondView.toFixed(0)} ms)`,
);
if (commits.archived / commits.typical > COMMIT_GOAL) {
  console.log('commit goal missed');
  process.exitCode = 1;
}
