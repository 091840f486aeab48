// What one change costs against what it changes, each figure a ratio to a baseline timed in the
// same run (goals are ceilings):
//   - a stock stepper click, the rule, the commit's check and the save through the business
//     store, on the typical year: against JSON.stringify of the state and setItem of the text
//     (goal ≤ 1.3);
//   - booking a sale, the rule and the save, on the typical year and on the maximal state:
//     against the same baseline (goal ≤ 1.3);
//   - a rule alone (its copy, its validation, its freezing) on the maximal state: against one
//     structuredClone of the state (goal ≤ 0.05);
//   - 100 sales booked in a row by the rule alone on a state of 9,000 sales (the maximal state
//     with room): against one JSON.stringify of the state (goal ≤ 1).
//
//   node bench/change-cost.bench.js [--runs=7]
//
// It runs in Node with the real rules and the real business store over a storage held in memory,
// so that the figures are those of the rules and the store, not of a browser's storage. The
// business is opened as the page opens it: loaded from its stored text, then sealed once.
// Every measure alternates with its baseline, after a full collection, so both see the same load
// of a shared machine; the medians of the CPU times are printed.

import { maximalState, typicalState } from './state-generator.js';
import { median, runsOption } from './lib/options.js';
import { timed } from './lib/cpu-time.js';
import { orderFor } from './lib/archived-history.js';
import { revisedMemoryStorage } from './lib/page-storage.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { saveBusiness, sealState, validateState } from '../frontend/domain/state.js';
import { adjustInventory } from '../frontend/domain/inventory.js';
import { bookOrder } from '../frontend/domain/sales.js';
import { saveCash } from '../frontend/domain/cash.js';
import { createBusinessStore } from '../frontend/store/business-store.js';

const runs = runsOption(7, 3);
const ROOT = 'quintara-comercial-v1';
const clock = fixedClock('2024-12-31');

/** The state with room for `count` more sales: that many sales paid at once taken out. */
function withRoom(state, count) {
  const room = structuredClone(state);
  let left = count;
  for (let i = room.sales.length - 1; i >= 0 && left > 0; i -= 1) {
    if (room.sales[i].isCredit !== true) {
      room.sales.splice(i, 1);
      left -= 1;
    }
  }
  return validateState(room);
}

/** The business stored as text, then opened as the page opens it. */
function opened(state) {
  const storage = revisedMemoryStorage();
  storage.setItem(ROOT, JSON.stringify(state));
  const store = createBusinessStore(storage, ROOT, () => state, clock);
  const loaded = sealState(store.load().state);
  return { storage, store, state: loaded };
}

/** A change through the rule, the commit's check and the store, against stringify + setItem. */
function throughStore(state, change) {
  const open = opened(state);
  let current = open.state;
  const times = { floor: [], change: [] };
  // The first rounds compile what the change and the save run: untimed, or the figure measured
  // first in the run would carry that warm-up and the others not.
  const warm = 3;
  for (let round = 0; round < runs + warm; round += 1) {
    // The baseline writes beside the record, so the store's revision of it stays its own.
    const [floor] = timed(() => open.storage.setItem(`${ROOT}:baseline`, JSON.stringify(current)));
    const [spent, next] = timed(() => {
      const result = change(current, round);
      validateState(result);
      return open.store.save(result);
    });
    current = next;
    if (round >= warm) {
      times.floor.push(floor);
      times.change.push(spent);
    }
  }
  return { floor: median(times.floor), change: median(times.change) };
}

/** A rule alone against one structuredClone of the state it starts from. */
function ruleAlone(state, rule) {
  const times = { floor: [], rule: [] };
  for (let round = 0; round < runs + 1; round += 1) {
    const [floor] = timed(() => structuredClone(state));
    const [spent] = timed(() => rule(state, round));
    if (round >= 1) {
      times.floor.push(floor);
      times.rule.push(spent);
    }
  }
  return { floor: median(times.floor), rule: median(times.rule) };
}

function line(label, value, base, goal) {
  console.log(
    `  ${label.padEnd(52)} ${value.toFixed(2).padStart(9)} ms / ${base.toFixed(2).padStart(8)} ms   ratio ${(value / base).toFixed(3)}   (goal ≤ ${goal})`,
  );
}

const stepper = (state, round) => {
  const product = state.products.find((candidate) => candidate.archived !== true);
  return adjustInventory(state, product.id, 'shelf', round % 2 ? -1 : 1);
};
const booking = (order) => (state) => bookOrder(state, order, clock);

const typical = withRoom(typicalState(), 0);
console.log(`typical year: ${typical.sales.length} sales, ${(JSON.stringify(typical).length / 1e6).toFixed(1)} M characters; median of ${runs} runs`);
let figure = throughStore(typical, stepper);
line('stock stepper click: rule + commit + save', figure.change, figure.floor, 1.3);
figure = throughStore(typical, booking(orderFor(typical)));
line('booking a sale: rule + save', figure.change, figure.floor, 1.3);

const maximal = sealState(withRoom(maximalState(), 1_000));
console.log(`maximal state with room: ${maximal.sales.length} sales; median of ${runs} runs`);
figure = throughStore(maximal, booking(orderFor(maximal)));
line('booking a sale: rule + save', figure.change, figure.floor, 1.3);
const order = orderFor(maximal);
for (const [name, rule] of [
  ['stock stepper click', stepper],
  ['booking a sale', booking(order)],
  ['renaming the business', (state, round) => saveBusiness(state, { business: `Negócio ${round}` })],
  [
    'a cash entry changed',
    (state, round) =>
      saveCash(state, { date: '2024-12-31', income: 10 + round, outflow: 0, note: 'Troco' }, state.cash[0].id, clock),
  ],
]) {
  figure = ruleAlone(maximal, rule);
  line(`a rule alone: ${name}`, figure.rule, figure.floor, 0.05);
}

const rows = { floor: [], rule: [] };
for (let round = 0; round < Math.max(1, Math.floor(runs / 2)); round += 1) {
  const [floor] = timed(() => JSON.stringify(maximal));
  const [spent] = timed(() => {
    let state = maximal;
    for (let sale = 0; sale < 100; sale += 1) state = bookOrder(state, order, clock);
    return state;
  });
  rows.floor.push(floor);
  rows.rule.push(spent);
}
line('100 sales in a row by the rule alone', median(rows.rule), median(rows.floor), 1);
