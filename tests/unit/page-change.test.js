// A change named as rule calls: while the business does not sync it is exactly what the screen
// made before (the published rules run in turn, the same bytes stored, no log); while it syncs,
// its calls become operations in the log saved beside the state, and a refusal records nothing.

import { test } from "node:test";
import assert from "node:assert/strict";
import { makeProduct, makeState } from "./domain-fixtures.js";
import { ROOT, makeStore, memoryStorage, testClock } from "./store-fixtures.js";
import { rules } from "./screens-fixtures.js";
import { applyCalls, changed } from "../../frontend/app/change.js";
import { bookOrder } from "../../frontend/domain/sales.js";
import { saveCustomer } from "../../frontend/domain/credit.js";
import { replayAll } from "../../frontend/sync/replay.js";

const SYNC_KEY = `${ROOT}:sync:primary`;
const SHOP = makeState({ products: [makeProduct({ type: "direct", cost: 2, price: 10, stock: 3 })] });
const ORDER = { items: [{ productId: "product-1", quantity: 1, origin: "stock" }], date: "2024-05-01", total: 10 };
const newest = (state) => state.customers[state.customers.length - 1].id;

/** The published rules with the clocked ones bound to a predictable clock, as the page binds the real one. */
function rulesOver(clock) {
  return {
    ...rules,
    bookOrder: (state, input) => bookOrder(state, input, clock),
    saveCustomer: (state, input, id) => saveCustomer(state, input, id, clock),
  };
}

function openedShop() {
  const storage = memoryStorage({ [ROOT]: JSON.stringify(SHOP) });
  const store = makeStore(storage);
  return { storage, store, state: store.load().state };
}

/** Saves as the controller does: the log goes with the state only when the change made one. */
function saveChange(store, made) {
  if (made.log === undefined) store.save(made.state);
  else store.save(made.state, made.log);
}

const CASES = [
  {
    name: "a sale",
    calls: [["bookOrder", ORDER]],
    before: (published, state) => published.bookOrder(state, ORDER),
  },
  {
    name: "a credit sale to a customer added with it",
    calls: [
      ["saveCustomer", { name: "Caio" }],
      (state) => ["bookOrder", { ...ORDER, isCredit: true, customerId: newest(state) }],
    ],
    before: (published, state) => {
      const added = published.saveCustomer(state, { name: "Caio" });
      return published.bookOrder(added, { ...ORDER, isCredit: true, customerId: newest(added) });
    },
  },
  {
    name: "a step of the stock",
    calls: [["adjustInventory", "product-1", "shelf", 1]],
    before: (published, state) => published.adjustInventory(state, "product-1", "shelf", 1),
  },
];

test("while a business does not sync, a change stores what committing the rules' result stored", () => {
  for (const { name, calls, before } of CASES) {
    const today = openedShop();
    today.store.save(before(rulesOver(testClock()), today.state));
    const now = openedShop();
    const made = changed(rulesOver(testClock()), now.store.syncLog(), now.state, calls, 1000);
    assert.equal(made.log, undefined, name);
    saveChange(now.store, made);
    assert.deepEqual(now.storage.snapshot(), today.storage.snapshot(), name);
    assert.equal(now.storage.items.has(SYNC_KEY), false, name);
  }
});

test("while a business syncs, a change's calls join its log as operations saved with the state", () => {
  const { storage, store, state } = openedShop();
  store.startSync("device-a");
  const made = changed(rules, store.syncLog(), state, CASES[1].calls, Date.UTC(2024, 4, 10));
  saveChange(store, made);
  const record = JSON.parse(storage.items.get(SYNC_KEY));
  const [added, booked] = record.log.operations;
  assert.deepEqual(
    record.log.operations.map((operation) => [operation.id, operation.rule]),
    [
      ["0.device-a.1", "saveCustomer"],
      ["0.device-a.2", "bookOrder"],
    ],
  );
  // The sale names the id the customer was given in the same change.
  assert.equal(booked.input[0].customerId, added.ids[0]);
  assert.deepEqual(JSON.parse(storage.items.get(ROOT)), made.state);
  assert.deepEqual(replayAll(record.log.checkpoint.state, record.log.operations).state, made.state);
  assert.deepEqual(store.syncLog(), record.log);
});

test("a refused call records nothing and throws the rule's own sentence, syncing or not", () => {
  const refused = [
    ["saveCustomer", { name: "Caio" }],
    ["bookOrder", { ...ORDER, total: -1 }],
  ];
  const sentence = (() => {
    try {
      applyCalls(rules, SHOP, refused);
    } catch (failure) {
      return failure.message;
    }
  })();
  assert.match(sentence, /\S/);
  const { storage, store, state } = openedShop();
  store.startSync("device-a");
  const log = store.syncLog();
  const stored = storage.snapshot();
  assert.throws(() => changed(rules, log, state, refused, 1000), { message: sentence });
  assert.deepEqual([store.syncLog(), storage.snapshot()], [log, stored]);
  // A name no log could carry is the page's mistake, whether the business syncs or not.
  for (const current of [null, log]) {
    assert.throws(() => changed(rules, current, state, [["validateState"]], 1000), TypeError);
  }
});
