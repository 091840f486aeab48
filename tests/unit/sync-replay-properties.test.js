// Merging by replay over random journeys of the real rules. One device: replaying its log from
// the starting point gives its live state, byte for byte. Two and three devices changing the
// business apart, now and then restoring a backup, and merging in random order: once all have
// merged, every device holds the same state, the full validation accepts it, and nothing made
// since the last restore was lost or counted twice.
//
// Seeded: PROPERTY_SEED=<n> repeats a run; the seed of each run is printed on failure.

import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { ValidationError, sealState, validateState } from "../../frontend/domain/state.js";
import { replayingClock } from "../../frontend/sync/operation-clock.js";
import { toCentavos } from "../../frontend/domain/money-and-dates.js";
import { replayAll } from "../../frontend/sync/replay.js";
import { startEpoch } from "../../frontend/sync/epochs.js";
import { JOURNEY_STEPS, nth, numbersArbitrary, richState } from "./journey-steps.js";
import { customerBalance } from "../../frontend/domain/credit.js";
import { act, deviceClock, devicesOf, merge } from "./sync-fixtures.js";

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));
const runs = Number(process.env.PROPERTY_RUNS ?? 200);

/** @param {fc.IProperty<any>} property */
function check(property, numRuns) {
  try {
    fc.assert(property, { seed, numRuns });
  } catch (error) {
    const reason = error.cause instanceof Error ? `\n${error.cause.message}` : "";
    throw new Error(`PROPERTY_SEED=${seed}: ${error.message}${reason}`, { cause: error });
  }
}

// Besides every rule, the steps that make devices collide: selling all a product has left, and
// receiving all a customer owes. They are drawn more often than the others.
const COLLIDING = [
  {
    name: "bookOrder",
    args: (s, n) => {
      const product = nth(
        s.products.filter((p) => p.archived !== true && p.price > 0 && p.stock > 0),
        n[0],
      );
      const items = product ? [{ productId: product.id, quantity: product.stock, origin: "stock" }] : [];
      return [{ items, date: "2024-12-31", total: 10 }];
    },
  },
  {
    name: "receiveCredit",
    args: (s, n) => {
      const customer = nth(
        (s.customers ?? []).filter((c) => customerBalance(s, c.id) > 0),
        n[0],
      );
      const amount = customer ? customerBalance(s, customer.id) : 1;
      return [{ customerId: customer?.id, date: "2024-12-31", amount, method: "pix" }];
    },
  },
];

const stepArbitrary = fc.record({ rule: fc.nat(JOURNEY_STEPS.length + 7), n: numbersArbitrary });

/** The device after a random step; a step its rule refuses changes nothing. */
function step(device, now, { rule, n }) {
  const { name, args } = rule < JOURNEY_STEPS.length ? JOURNEY_STEPS[rule] : COLLIDING[rule % 2];
  const done = act(device, now, name, ...args(device.state, n));
  return done.refused === undefined ? done : device;
}

/**
 * A recorded change gives what the rule gives when sync is off, called as the page calls it
 * (its arguments as they were, not as the operation keeps them), with the same day and ids.
 */
function sameAsWithoutSync(before, after, { rule, args }, n) {
  const operation = after.log.operations.at(-1);
  const recorded = after !== before;
  const clock = recorded ? replayingClock(operation.day, operation.ids) : deviceClock("X");
  let direct;
  try {
    direct = JSON.stringify(rule(before.state, ...args(before.state, n), clock));
  } catch (error) {
    if (!(error instanceof ValidationError)) throw error;
    direct = error.message;
  }
  if (recorded) assert.equal(JSON.stringify(after.state), direct, operation.rule);
  else assert.equal(typeof direct === "string" && !direct.startsWith("{"), true, "refused either way");
}

test("replaying a device log from its starting point gives its live state byte for byte", () => {
  check(
    fc.property(
      fc.integer({ min: 1, max: 10_000 }),
      fc.array(stepArbitrary, { minLength: 1, maxLength: 25 }),
      (variant, steps) => {
        let [device] = devicesOf(["A"], richState(variant));
        const start = device.log.checkpoint.state;
        steps.forEach((drawn, at) => {
          const before = device;
          device = step(device, 1000 + at, drawn);
          if (drawn.rule < JOURNEY_STEPS.length) sameAsWithoutSync(before, device, JOURNEY_STEPS[drawn.rule], drawn.n);
        });
        const replay = replayAll(start, device.log.operations);
        assert.deepEqual(replay.conflicts, []);
        assert.equal(JSON.stringify(replay.state), JSON.stringify(device.state));
      },
    ),
    runs,
  );
});

// An event: a device makes a step, or merges the log of another; its clock may run behind.
const eventArbitrary = fc.record({
  merge: fc.nat(3).map((k) => k === 0),
  restore: fc.nat(24).map((k) => k === 0),
  device: fc.nat(2),
  other: fc.nat(2),
  skew: fc.integer({ min: -5000, max: 5000 }),
  slice: fc.integer({ min: 1, max: 4 }),
  drawn: stepArbitrary,
});

/** Every sale, receipt and record id in one list, to find repeats. */
const idsOf = (list) => (list ?? []).map((record) => record.id);

/** The ids the merges listed (the operations concerned). */
const listedIds = (devices) => new Set(devices.flatMap((device) => device.conflicts.flatMap((c) => c.operations)));

function assertSound(state, made, listed) {
  validateState(structuredClone(state));
  const sales = [...idsOf(state.sales), ...idsOf(state.saleTrash)];
  assert.equal(new Set(sales).size, sales.length, "no sale held twice");
  const receipts = idsOf(state.creditPayments);
  assert.equal(new Set(receipts).size, receipts.length, "no receipt counted twice");
  for (const payment of state.creditPayments ?? []) {
    if (payment.voided === true) continue;
    const allocated = payment.allocations.reduce((sum, allocation) => sum + toCentavos(allocation.amount), 0);
    assert.equal(allocated, toCentavos(payment.amount), `the allocations of ${payment.id} add up to its amount`);
  }
  const held = new Set(sales);
  for (const operation of made) {
    for (const id of operation.ids.filter((made) => /^(order|sale)-/.test(made))) {
      assert.ok(
        held.has(id) || listed.has(operation.id),
        `sale ${id} of ${operation.id} is held or its operation listed`,
      );
    }
  }
  for (const product of state.products)
    assert.ok(product.stock >= 0 && product.shelf >= 0, `${product.name} never below zero`);
}

for (const count of [2, 3]) {
  test(`${count} devices changing apart and merging in any order all reach one sound state`, () => {
    check(
      fc.property(
        fc.integer({ min: 1, max: 10_000 }),
        fc.array(eventArbitrary, { minLength: 1, maxLength: 24 }),
        (variant, events) => {
          const names = ["A", "B", "C"].slice(0, count);
          let devices = devicesOf(names, richState(variant));
          /** @type {Map<string, any>} every operation any device made */
          const made = new Map();
          const backup = devices[0].state;
          events.forEach(({ merge: merging, restore, device, other, skew, slice, drawn }, at) => {
            const d = device % count;
            const o = other % count;
            const now = 100_000 + at * 1000 + skew;
            // A backup restored: the business as it started.
            if (restore) devices[d] = { ...devices[d], state: backup, log: startEpoch(devices[d].log, backup, now) };
            else if (merging && d !== o) devices[d] = merge(devices[d], devices[o], now, slice);
            else devices[d] = step(devices[d], now, drawn);
            for (const operation of devices[d].log.operations) made.set(operation.id, operation);
          });
          // Everyone merges everyone, twice round: then each holds every operation.
          let now = 1_000_000;
          for (let round = 0; round < 2; round += 1) {
            for (let d = 0; d < count; d += 1) {
              for (let o = 0; o < count; o += 1) if (d !== o) devices[d] = merge(devices[d], devices[o], (now += 1));
            }
          }
          const text = JSON.stringify(devices[0].state);
          for (const device of devices)
            assert.equal(JSON.stringify(device.state), text, `${device.name} holds the same state`);
          // What a restore replaced is gone by design; since the last one nothing may be lost.
          const epoch = devices[0].log.epoch.number;
          const since = [...made.values()].filter((operation) => operation.epoch === epoch);
          assertSound(devices[0].state, since, listedIds(devices));
          for (const device of devices) {
            for (const listed of device.conflicts) {
              if (listed.kind === "stock-correction")
                assert.ok(/^(bookOrder|bookSale|editSale|restoreTrashed)$/.test(made.get(listed.operations[0])?.rule));
            }
          }
          // Every device acknowledged everything: the logs keep no operation, only the checkpoint.
          for (const device of devices) assert.deepEqual(device.log.operations, [], `${device.name} folded its log`);
          // Replayed from its checkpoint, a device's log gives its state too.
          const { log } = devices[0];
          assert.equal(JSON.stringify(replayAll(sealState(log.checkpoint.state), log.operations).state), text);
        },
      ),
      Math.ceil(runs / count),
    );
  });
}
