// Cost of the business store in memory, against the least any store must do:
//  - save of a typical year's state, against JSON.stringify + setItem of the same state
//    (goal: at most 1.3);
//  - exportAll + restoreAll of 20 typical businesses, against parsing every record once
//    and writing every state once.
//
//   node bench/store.bench.js [--runs=9]   (the backup comparison runs a third as often)

import { createBusinessStore } from '../frontend/store/business-store.js';
import { sealState, seed, validateState } from '../frontend/domain/state.js';
import { option } from './lib/options.js';
import { typicalState } from './state-generator.js';

const ROOT = 'quintara-comercial-v1';
const runs = Number(option('runs', 9));

function memoryStorage() {
  const items = new Map();
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Times baseline and subject alternately, so that both see the same machine load. */
function compare(baseline, subject, count = runs) {
  const times = { baseline: [], subject: [] };
  for (let run = 0; run < count + 2; run += 1) {
    for (const [name, work] of [
      ['baseline', baseline],
      ['subject', subject],
    ]) {
      const start = performance.now();
      work();
      if (run >= 2) times[name].push(performance.now() - start);
    }
  }
  return { baseline: median(times.baseline), subject: median(times.subject) };
}

const ms = (value) => `${value.toFixed(1)} ms`;

function saveCost() {
  // As in the page: the state reaches the save sealed by the operation that made it.
  const state = sealState(typicalState(1));
  const unsealed = typicalState(1);
  const text = JSON.stringify(state);
  const plain = memoryStorage();
  const storage = memoryStorage();
  const store = createBusinessStore(storage, ROOT, seed);
  store.load();
  const { baseline, subject } = compare(
    () => plain.setItem(ROOT, JSON.stringify(state)),
    () => store.save(state),
  );
  const validation = compare(
    () => {},
    () => validateState(unsealed),
  ).subject;
  console.log(
    `save of a typical year (${state.sales.length} sales, ${(text.length / 1e6).toFixed(2)} M characters): ` +
      `${ms(subject)} against JSON.stringify + setItem ${ms(baseline)}: ratio ${(subject / baseline).toFixed(2)} (goal ≤ 1.3)`,
  );
  console.log(
    `  validateState of a state not yet sealed: ${ms(validation)} (${(validation / baseline).toFixed(2)} of the baseline), ` +
      `which the save of a sealed state no longer spends`,
  );
}

function backupCost() {
  const businesses = [];
  for (let n = 0; n < 20; n += 1) {
    businesses.push({ id: n === 0 ? 'primary' : `business-${n}`, state: typicalState(n + 1) });
  }
  const backup = { kind: 'quintara-multi-backup', version: 1, activeId: 'primary', businesses };
  const storage = memoryStorage();
  const store = createBusinessStore(storage, ROOT, seed);
  store.restoreAll(backup);
  const texts = businesses.map(({ state }) => JSON.stringify(state));
  const characters = texts.reduce((sum, text) => sum + text.length, 0);
  const plain = memoryStorage();
  const { baseline, subject } = compare(
    () => {
      const states = texts.map((text) => JSON.parse(text));
      states.forEach((state, n) => plain.setItem(`k${n}`, JSON.stringify(state)));
    },
    () => store.restoreAll(store.exportAll()),
    Math.max(1, Math.round(runs / 3)),
  );
  console.log(
    `exportAll + restoreAll of 20 typical years (${(characters / 1e6).toFixed(1)} M characters): ${ms(subject)}; ` +
      `parsing and writing every record once: ${ms(baseline)}: ratio ${(subject / baseline).toFixed(2)}`,
  );
}

saveCost();
backupCost();
