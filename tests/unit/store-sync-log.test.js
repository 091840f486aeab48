// The log of a business kept beside it while sync is on: none for a business that does not
// sync, created from the stored state when sync is turned on, dropped when it is turned off,
// written before the state with every change, and brought together with the state at the next
// start whatever a crash left between the two writes.

import { test } from "node:test";
import assert from "node:assert/strict";
import { makeProduct, makeState } from "./domain-fixtures.js";
import { ROOT, failingStorage, makeStore, memoryStorage } from "./store-fixtures.js";
import { rules } from "./screens-fixtures.js";
import { changed } from "../../frontend/app/change.js";
import { ARCHIVE_WHILE_SYNCING } from "../../frontend/store/business-store.js";
import { markOf } from "../../frontend/store/sync-record.js";

const SYNC_KEY = `${ROOT}:sync:primary`;
const SHOP = makeState({ products: [makeProduct({ type: "direct", cost: 2, price: 10, stock: 3, shelf: 0 })] });
const STEP = [["adjustInventory", "product-1", "shelf", 1]];

function syncingShop(storage = memoryStorage({ [ROOT]: JSON.stringify(SHOP) })) {
  const store = makeStore(storage);
  const { state } = store.load();
  store.startSync("device-a");
  return { storage, store, state };
}

const recordIn = (storage) => JSON.parse(storage.items.get(SYNC_KEY));

test("a business keeps a log only while it syncs: made from the stored state, read at start, dropped when turned off", () => {
  const storage = memoryStorage({ [ROOT]: JSON.stringify(SHOP) });
  const store = makeStore(storage);
  const { state } = store.load();
  assert.equal(store.syncLog(), null);
  store.save(changed(rules, null, state, STEP, 1000).state);
  assert.equal(storage.items.has(SYNC_KEY), false);

  const log = store.startSync("device-a");
  assert.deepEqual(
    [log.device, log.operations, log.checkpoint.state],
    ["device-a", [], JSON.parse(storage.items.get(ROOT))],
  );
  assert.equal(recordIn(storage).after, markOf(storage.items.get(ROOT)));
  assert.equal(store.startSync("device-b"), log, "turning it on again keeps the log it has");
  const again = makeStore(storage);
  again.load();
  assert.deepEqual(again.syncLog(), log);

  store.stopSync();
  assert.deepEqual([store.syncLog(), storage.items.has(SYNC_KEY)], [null, false]);
  store.save(changed(rules, null, store.load().state, STEP, 2000).state);
  assert.equal(storage.items.has(SYNC_KEY), false);
});

test("a first business never stored is stored before its log starts from it", () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  const log = store.startSync("device-a");
  assert.deepEqual(JSON.parse(storage.items.get(ROOT)), log.checkpoint.state);
});

test("whatever a failed change left between the log and the state, the next start finds the change whole or absent", () => {
  const cases = [
    // The state write fails and the log is put back: nothing of the change stays.
    { name: "state refused, log put back", fail: { failOn: 2 }, kept: false },
    // Nothing is written after the log (a crash): the log is one change ahead, and replayed.
    { name: "stopped after the log", fail: { failFrom: 2 }, kept: true },
  ];
  for (const { name, fail, kept } of cases) {
    const inner = memoryStorage({ [ROOT]: JSON.stringify(SHOP) });
    const storage = failingStorage(inner, fail);
    const { store, state } = syncingShop(storage);
    const before = inner.snapshot();
    const made = changed(rules, store.syncLog(), state, STEP, 5000);
    storage.arm();
    assert.throws(() => store.save(made.state, made.log), name);
    if (!kept) assert.deepEqual(inner.snapshot(), before, name);

    const next = makeStore(inner);
    const opened = next.load().state;
    assert.deepEqual(opened, kept ? made.state : state, name);
    assert.deepEqual(next.syncLog().operations.length, kept ? 1 : 0, name);
    // The repair is stored: the start after it finds state and log together.
    assert.equal(recordIn(inner).after, markOf(inner.items.get(ROOT)), name);
    assert.deepEqual(JSON.parse(inner.items.get(ROOT)), opened, name);
  }
});

test("a state written without the log starts a new epoch from it, so no device replays older changes over it", () => {
  const { storage, store, state } = syncingShop();
  const made = changed(rules, store.syncLog(), state, STEP, 5000);
  store.save(made.state, made.log);
  const restored = makeState({ settings: { business: "Restaurada" } });

  // A backup restored through the page: saved with no log.
  store.save(restored);
  const epoch = store.syncLog();
  assert.deepEqual([epoch.epoch.number, epoch.operations, epoch.checkpoint.state], [1, [], restored]);
  assert.deepEqual(recordIn(storage).log, epoch);

  // Written by something that does not keep the log (a full restore): found at the next start.
  storage.setItem(ROOT, JSON.stringify(SHOP));
  const next = makeStore(storage);
  assert.deepEqual(next.load().state, SHOP);
  assert.deepEqual([next.syncLog().epoch.number, next.syncLog().checkpoint.state], [2, SHOP]);
  assert.equal(recordIn(storage).after, markOf(storage.items.get(ROOT)));
});

test("archiving is refused while the business syncs, and writes nothing", () => {
  const { storage, store } = syncingShop();
  const before = storage.snapshot();
  assert.throws(() => store.archive("2024-01-01"), { message: ARCHIVE_WHILE_SYNCING });
  assert.deepEqual(storage.snapshot(), before);
});
