// What one change costs while its business syncs, against the same change while it does not,
// each a ratio to a baseline timed in the same run (JSON.stringify of the state and setItem of
// the text), on the typical year:
//   - a stock stepper click and booking a sale, named as rule calls, made and saved through the
//     business store: not syncing (the rules run in turn, the state written), then syncing (the
//     calls recorded in the log, the log written, then the state);
//   - opening the business: load with no log, then with its log (the marks compared).
//
//   node bench/sync-change.bench.js [--runs=7]
//
// Node, the real rules and the real store over a storage in memory that keeps revisions as the
// host's does. Every measure alternates with its baseline after a full collection; medians of CPU
// times are printed.

import v8 from 'node:v8';
import vm from 'node:vm';

import { typicalState } from './state-generator.js';
import { median, runsOption } from './lib/options.js';
import { orderFor } from './lib/archived-history.js';
import { revisedMemoryStorage } from './lib/page-storage.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { sealState, validateState } from '../frontend/domain/state.js';
import { coreRules } from '../frontend/domain/core-rules.js';
import { receivableRules } from '../frontend/domain/receivable-rules.js';
import { createBusinessStore } from '../frontend/store/business-store.js';
import { changed } from '../frontend/app/change.js';

v8.setFlagsFromString('--expose-gc');
const collect = vm.runInNewContext('gc');
const runs = runsOption(7, 3);
const ROOT = 'quintara-comercial-v1';
const clock = { ...fixedClock('2024-12-31'), now: () => Date.UTC(2024, 11, 31) };
const rules = { ...coreRules, ...receivableRules };

function cpuMilliseconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

function timed(run) {
  collect();
  const start = cpuMilliseconds();
  const value = run();
  return [cpuMilliseconds() - start, value];
}

/** The business stored as text, opened as the page opens it, syncing or not. */
function opened(state, syncing) {
  const storage = revisedMemoryStorage();
  storage.setItem(ROOT, JSON.stringify(state));
  const store = createBusinessStore(storage, ROOT, () => state, clock);
  const loaded = sealState(store.load().state);
  if (syncing) store.startSync('device-a');
  return { storage, store, state: loaded };
}

/** The change named by `calls(round)`, made and saved, against stringify + setItem. */
function throughStore(state, syncing, calls) {
  const open = opened(state, syncing);
  let current = open.state;
  const times = { floor: [], change: [] };
  const warm = 3;
  for (let round = 0; round < runs + warm; round += 1) {
    const [floor] = timed(() => open.storage.setItem(`${ROOT}:baseline`, JSON.stringify(current)));
    const [spent, next] = timed(() => {
      const made = changed(rules, open.store.syncLog(), current, calls(current, round), Date.UTC(2024, 11, 31, 0, round));
      validateState(made.state);
      return made.log === undefined ? open.store.save(made.state) : open.store.save(made.state, made.log);
    });
    current = next;
    if (round >= warm) {
      times.floor.push(floor);
      times.change.push(spent);
    }
  }
  return { floor: median(times.floor), change: median(times.change), storage: open.storage };
}

/** Loading the business as stored by `storage`, against JSON.parse of its text. */
function loading(storage) {
  const times = { floor: [], load: [] };
  for (let round = 0; round < runs + 1; round += 1) {
    const [floor] = timed(() => JSON.parse(storage.getItem(ROOT)));
    const [spent] = timed(() => createBusinessStore(storage, ROOT, () => typical, clock).load());
    if (round >= 1) {
      times.floor.push(floor);
      times.load.push(spent);
    }
  }
  return { floor: median(times.floor), load: median(times.load) };
}

function line(label, value, base) {
  console.log(
    `  ${label.padEnd(44)} ${value.toFixed(2).padStart(9)} ms / ${base.toFixed(2).padStart(8)} ms   ratio ${(value / base).toFixed(3)}`,
  );
}

const stepper = (state, round) => {
  const product = state.products.find((candidate) => candidate.archived !== true);
  return [['adjustInventory', product.id, 'shelf', round % 2 ? -1 : 1]];
};
const typical = typicalState();
const order = orderFor(typical);
const booking = () => [['bookOrder', order]];
console.log(`typical year: ${typical.sales.length} sales; median of ${runs} runs`);
const stored = {};
for (const syncing of [false, true]) {
  const mode = syncing ? 'syncing' : 'not syncing';
  let figure = throughStore(typical, syncing, stepper);
  line(`stock stepper click, ${mode}`, figure.change, figure.floor);
  figure = throughStore(typical, syncing, booking);
  line(`booking a sale, ${mode}`, figure.change, figure.floor);
  stored[mode] = figure.storage;
}
for (const [mode, storage] of Object.entries(stored)) {
  const figure = loading(storage);
  line(`opening the business, ${mode}`, figure.load, figure.floor);
}
