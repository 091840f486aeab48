// What merging two devices' offline days costs, against a baseline timed in the same run:
//   - two devices each made 100 operations apart on a typical year (sales mostly, cash
//     entries, stock steps; then the same with credit received and customers edited); one
//     merges the other's log: the union replayed through the rules from the common checkpoint,
//     against one JSON.stringify of the business (goal ≤ 3); beside it, the rules alone run
//     over the same operations, which is what the merge cannot go below;
//   - the same merge when the checkpoint was just read back from its text, so it is sealed
//     (validated whole) first: reported beside it, for the first merge after a start;
//   - the mean size of an operation as JSON text, in bytes (goal ≤ 400).
//
//   node bench/sync-merge.bench.js [--runs=5]
//
// CPU times of the process after a full collection; the medians are printed.

import { typicalState } from "./state-generator.js";
import { median, runsOption } from "./lib/options.js";
import { timed } from "./lib/cpu-time.js";
import { sealState } from "../frontend/domain/state.js";
import { compareOperations, newLog, pairDevice } from "../frontend/sync/operation-log.js";
import { replayRule } from "../frontend/sync/rule-registry.js";
import { recordChange } from "../frontend/sync/record.js";
import { finishMerge, prepareMerge } from "../frontend/sync/merge.js";

const runs = runsOption(5, 3);
const OPERATIONS = 100;

/** Device ids and record ids as long as the UUIDs the real ones are. */
const uuid = (device, count) => `${device.slice(0, 8)}-0000-4000-8000-${String(count).padStart(12, "0")}`;
function deviceClock(device) {
  let count = 0;
  return { today: () => "2024-12-31", id: (prefix) => `${prefix}-${uuid(device, (count += 1))}` };
}

/**
 * The n-th change of a day's work, drawn from the state as it stands: sales mostly, cash
 * entries and stock steps; with `credit`, also credit received and a customer's phone changed.
 */
function change(state, n, credit) {
  const products = state.products.filter((p) => p.archived !== true && p.price > 0 && p.stock > 2);
  const product = products[n % products.length];
  const customers = (state.customers ?? []).filter((c) => c.archived !== true);
  const kind = credit ? n % 20 : n % 17;
  if (kind < 12) {
    return [
      "bookOrder",
      {
        items: [{ productId: product.id, quantity: 1 + (n % 2), origin: "stock" }],
        date: "2024-12-31",
        total: 25 + (n % 7),
        paymentMethod: "pix",
      },
    ];
  }
  if (kind < 15)
    return ["saveCash", { date: "2024-12-31", income: 0, outflow: 12.5, note: "Gás", paymentMethod: "cash" }];
  if (kind < 17) return ["adjustInventory", product.id, "shelf", 1];
  if (kind < 19) {
    const owing = state.sales.find((sale) => sale.isCredit === true && customers.some((c) => c.id === sale.customerId));
    if (owing) return ["receiveCredit", { customerId: owing.customerId, date: "2024-12-31", amount: 1, method: "pix" }];
  }
  return ["saveCustomer", { phone: `1199${n}` }, customers[n % customers.length].id];
}

// The devices have synced before: the checkpoint holds a thousand operations of each.
const EARLIER = 1000;

/** A device's log after `count` changes made apart from the checkpoint. */
function offline(device, start, peers, count, wallStart, credit) {
  let log = newLog(device, start);
  for (const peer of peers) log = pairDevice(log, peer);
  const vector = Object.fromEntries(peers.map((peer) => [peer, EARLIER]));
  log = {
    ...log,
    checkpoint: { ...log.checkpoint, vector },
    acks: Object.fromEntries(peers.map((peer) => [peer, vector])),
  };
  let state = start;
  const clock = deviceClock(device);
  for (let n = 0; n < count; n += 1) {
    const [rule, ...args] = change(state, n + (device === peers[0] ? 0 : 7), credit);
    const done = recordChange(log, state, rule, args, wallStart + n * 60_000, clock);
    if (done.refused !== undefined) throw new Error(`${rule}: ${done.refused}`);
    ({ log, state } = done);
  }
  return log;
}

const start = sealState(typicalState());
const devices = ["5f0c2a9e-3b1d-4c6e-9a7f-1e2d3c4b5a69", "b71e4d02-8a3c-4f5b-8e6d-7c9a0b1f2e34"];
console.log(
  `typical year: ${start.sales.length} sales, ${(JSON.stringify(start).length / 1e6).toFixed(1)} M characters; 2 × ${OPERATIONS} operations; median of ${runs} runs`,
);

/** @param {string} label @param {number} value @param {number} base @param {number | string} goal */
const line = (label, value, base, goal) =>
  console.log(
    `  ${label.padEnd(60)} ${value.toFixed(2).padStart(8)} ms / ${base.toFixed(2).padStart(7)} ms   ratio ${(value / base).toFixed(3)}   (goal ≤ ${goal})`,
  );

/** @type {object[]} */
const operations = [];
for (const [title, credit] of [
  ["sales, cash entries and stock steps", false],
  ["the same with credit received and customers edited (1 in 7)", true],
]) {
  const a = offline(devices[0], start, devices, OPERATIONS, 1_735_000_000_000, credit);
  const b = offline(devices[1], start, devices, OPERATIONS, 1_735_000_030_000, credit);
  operations.push(...a.operations, ...b.operations);
  const stored = JSON.stringify(a);
  const union = [...a.operations, ...b.operations].sort(compareOperations);
  const times = { floor: [], merge: [], fromText: [], rules: [] };
  let conflicts = 0;
  for (let round = 0; round < runs + 1; round += 1) {
    const [floor] = timed(() => JSON.stringify(start));
    const [merge, merged] = timed(() => finishMerge(prepareMerge(a, b, 1_735_100_000_000)));
    const local = JSON.parse(stored);
    const [fromText] = timed(() => finishMerge(prepareMerge(local, b, 1_735_100_000_000)));
    const [rules] = timed(() => union.reduce((state, op) => replayRule(op, state).state ?? state, start));
    conflicts = merged.conflicts.length;
    if (round >= 1) {
      times.floor.push(floor);
      times.merge.push(merge);
      times.fromText.push(fromText);
      times.rules.push(rules);
    }
  }
  const floor = median(times.floor);
  console.log(`${title}: ${conflicts} listed`);
  line("merge: the union replayed from the checkpoint", median(times.merge), floor, 3);
  line("merge, the checkpoint read back from its text first", median(times.fromText), floor, "—");
  line("  the rules alone on the same operations (no merge)", median(times.rules), floor, "—");
}

// The device ids are UUIDs here; each operation names its device three times (id, device, and
// in the others' vectors), so a shorter id the host may choose is shown beside.
const sizes = (rename) =>
  operations.reduce((sum, op) => sum + Buffer.byteLength(rename(JSON.stringify(op))), 0) / operations.length;
const short = (text) =>
  devices.reduce((renamed, device, at) => renamed.replaceAll(device, `dev${at}-${device.slice(0, 8)}`), text);
console.log(
  `  mean bytes per operation as JSON${" ".repeat(29)} ${sizes((text) => text)
    .toFixed(0)
    .padStart(8)} B   (goal ≤ 400)`,
);
console.log(`    the same with 12-character device ids${" ".repeat(22)} ${sizes(short).toFixed(0).padStart(8)} B`);
