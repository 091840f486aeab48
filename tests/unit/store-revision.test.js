// The guarded save by revision: the store compares a number, never the whole old text, and every
// writer of a key gives it a new revision, so a save that read an older one is refused. Here over
// the page's own adapter in its localStorage form, where the revision sits under a side key; the
// host's database keeps it in the record's row (tests/native/kv_store_test.cpp).

import { test } from "node:test";
import assert from "node:assert/strict";
import { createStorageAdapter } from "../../frontend/store/storage-adapter.js";
import { SAVE_CONFLICT } from "../../frontend/store/business-store.js";
import { accountingKeyOf, readRevised } from "../../frontend/store/registry.js";
import { defaultAccounting } from "../../frontend/domain/accounting.js";
import { validateState } from "../../frontend/domain/state.js";
import { makeOrder, makeProduct, makeState } from "./domain-fixtures.js";
import { REGISTRY_KEY, ROOT, makeStore, memoryStorage, named, testClock } from "./store-fixtures.js";

/** localStorage's own shape over a map: length and key(index), no keys(). */
function webStorage(initial = {}) {
  const inner = memoryStorage(initial);
  return {
    inner,
    getItem: inner.getItem,
    setItem: inner.setItem,
    removeItem: inner.removeItem,
    get length() {
      return inner.items.size;
    },
    key: (index) => [...inner.items.keys()][index] ?? null,
  };
}

/** The adapter over a fresh localStorage, and the calls of compareAndSet it answered. */
function adapterOver(local = webStorage()) {
  const adapter = createStorageAdapter({ localStorage: local, crypto: globalThis.crypto });
  const guarded = [];
  return {
    local,
    guarded,
    storage: {
      ...adapter,
      compareAndSet(key, expected, value) {
        guarded.push(typeof expected);
        return adapter.compareAndSet(key, expected, value);
      },
    },
  };
}

const revisionOf = (storage, key) => readRevised(storage, key).revision;

test("the adapter answers a revision with each text, and only a write over that revision lands", () => {
  const { storage } = adapterOver();
  assert.deepEqual(storage.getItem("k", true), { value: null, revision: 0 });
  const first = storage.compareAndSet("k", 0, "primeiro");
  assert.ok(Number.isSafeInteger(first) && first > 0);
  assert.equal(storage.compareAndSet("k", 0, "de novo"), false);
  assert.deepEqual(storage.getItem("k", true), { value: "primeiro", revision: first });
  const second = storage.compareAndSet("k", first, "segundo");
  assert.ok(Number.isSafeInteger(second) && second !== first);
  assert.equal(storage.compareAndSet("k", first, "velho"), false);
  assert.equal(storage.getItem("k"), "segundo");
  // The side key is the adapter's own: never listed, gone with its record.
  assert.deepEqual(storage.keys(), ["k"]);
  storage.removeItem("k");
  assert.deepEqual(storage.getItem("k", true), { value: null, revision: 0 });
  assert.deepEqual(storage.keys(), []);
});

test("every write through the adapter gives the key a new revision, so an older one is refused", () => {
  const cases = [
    ["a plain write", (storage) => storage.setItem("k", "deles")],
    ["a write of the same text", (storage) => storage.setItem("k", "antes")],
    ["a save guarded by the text", (storage) => storage.compareAndSet("k", "antes", "deles")],
    ["a save guarded by the revision", (storage) => storage.compareAndSet("k", revisionOf(storage, "k"), "deles")],
    ["a removal", (storage) => storage.removeItem("k")],
    ["a removal and a write anew", (storage) => (storage.removeItem("k"), storage.setItem("k", "deles"))],
  ];
  for (const [name, write] of cases) {
    const local = webStorage();
    const mine = adapterOver(local).storage;
    const theirs = adapterOver(local).storage;
    mine.setItem("k", "antes");
    const read = revisionOf(mine, "k");
    write(theirs);
    const after = theirs.getItem("k");
    assert.equal(mine.compareAndSet("k", read, "minha"), false, name);
    assert.equal(mine.getItem("k"), after, name);
  }
});

test("a record with no revision yet is guarded by its text, and has one once written", () => {
  const local = webStorage({ k: "de uma versão anterior" });
  const { storage } = adapterOver(local);
  assert.deepEqual(storage.getItem("k", true), { value: "de uma versão anterior", revision: null });
  assert.equal(storage.compareAndSet("k", 0, "minha"), false);
  assert.equal(storage.compareAndSet("k", 1, "minha"), false);
  assert.equal(storage.compareAndSet("k", "de uma versão anterior", "minha"), true);
  assert.ok(revisionOf(storage, "k") > 0);
});

test("a revision that cannot be stored leaves none, so every older one is refused", () => {
  const local = webStorage();
  const { storage } = adapterOver(local);
  storage.setItem("k", "antes");
  const read = revisionOf(storage, "k");
  const setItem = local.setItem;
  local.setItem = (key, value) => {
    if (key !== "k") throw Object.assign(new Error("quota"), { name: "QuotaExceededError" });
    setItem(key, value);
  };
  assert.equal(storage.compareAndSet("k", read, "minha"), false);
  assert.equal(storage.getItem("k"), "minha");
  assert.equal(revisionOf(storage, "k"), null);
  local.setItem = setItem;
  assert.equal(storage.compareAndSet("k", read, "outra"), false);
});

// The history of the archive tests: two closed years and one open, by the test clock's today.
const history = () =>
  validateState(
    makeState({
      products: [makeProduct({ stock: 5 })],
      sales: [makeOrder({ id: "s-2023", date: "2023-02-14" }), makeOrder({ id: "s-2024", date: "2024-04-02" })],
    }),
  );

test("the business store saves by revision, and a save after any other writer of the record is refused", () => {
  // Each writer is another window of the page: its own store over the same storage. (A build
  // that knew no revisions writes the host's database, whose trigger clears the row's revision:
  // tests/native/kv_store_test.cpp. In a plain browser no such build is installed.)
  const cases = [
    ["another window’s save", (theirs) => theirs.save(named("Doceria da Outra Janela"))],
    ["another window’s archiving", (theirs) => theirs.archive("2024-01-01")],
    ["a restore of a backup in another window", (theirs) => theirs.restoreAll(theirs.exportAll())],
    ["a restore of another business’s backup", (theirs) => theirs.restoreAll(backupOf())],
  ];
  for (const [name, write] of cases) {
    const { storage, guarded } = adapterOver(webStorage());
    storage.setItem(ROOT, JSON.stringify(history()));
    const mine = makeStore(storage, testClock());
    const theirs = makeStore(storage, testClock());
    mine.load();
    theirs.load();
    mine.save(renamed(history(), "Doceria Minha"));
    assert.deepEqual(guarded, ["number"], name);
    theirs.load();
    write(theirs);
    const stored = storage.getItem(ROOT);
    assert.throws(() => mine.save(named("Doceria Minha de Novo")), { message: SAVE_CONFLICT }, name);
    assert.equal(storage.getItem(ROOT), stored, name);
  }
});

const renamed = (state, business) => ({ ...state, settings: { ...state.settings, business } });

/** A backup of one business, from another storage altogether. */
function backupOf() {
  const elsewhere = makeStore(adapterOver(webStorage()).storage, testClock());
  elsewhere.load();
  elsewhere.save(named("Doceria do Backup"));
  return elsewhere.exportAll();
}

test("the accounting record and the registry get a new revision with every write", () => {
  const { storage } = adapterOver(webStorage());
  const store = makeStore(storage, testClock());
  store.load();
  store.save(named("Doceria"));
  const writers = [
    ["the accounting record", accountingKeyOf(ROOT, "primary"), () => store.saveAccounting(defaultAccounting())],
    [
      "the accounting record again",
      accountingKeyOf(ROOT, "primary"),
      () => store.saveAccounting(store.readAccounting()),
    ],
    ["the registry, by a new business", REGISTRY_KEY, () => store.create("Brechó")],
    ["the registry, by a switch of business", REGISTRY_KEY, () => store.activate("primary")],
    ["the registry, by a new name", REGISTRY_KEY, () => store.save(named("Doceria Nova"))],
  ];
  for (const [name, key, write] of writers) {
    const before = revisionOf(storage, key);
    write();
    const after = revisionOf(storage, key);
    assert.ok(Number.isSafeInteger(after) && after > 0 && after !== before, name);
  }
});

test("a record written before revisions is saved once by its text, then by its revision", () => {
  const { local, storage, guarded } = adapterOver(webStorage());
  local.inner.setItem(ROOT, JSON.stringify(named("Doceria")));
  const mine = makeStore(storage, testClock());
  mine.load();
  mine.save(named("Doceria Minha"));
  mine.save(named("Doceria Minha de Novo"));
  assert.deepEqual(guarded, ["string", "number"]);
  assert.equal(JSON.parse(storage.getItem(ROOT)).settings.business, "Doceria Minha de Novo");

  // Read by its text, refused once another writer changed that text.
  local.inner.setItem(ROOT, JSON.stringify(named("Doceria")));
  local.inner.removeItem(`quintara-revision:${ROOT}`);
  const theirs = makeStore(storage, testClock());
  mine.load();
  theirs.load();
  theirs.save(named("Doceria da Outra Janela"));
  assert.throws(() => mine.save(named("Doceria Minha")), { message: SAVE_CONFLICT });
});

test("a storage without revisions keeps the guard by the text", () => {
  const storage = memoryStorage({ [ROOT]: JSON.stringify(named("Doceria")) });
  const calls = [];
  const mine = makeStore(
    {
      ...storage,
      compareAndSet: (key, expected, text) => (
        calls.push(typeof expected),
        storage.getItem(key) === expected && (storage.setItem(key, text), true)
      ),
    },
    testClock(),
  );
  mine.load();
  mine.save(named("Doceria Minha"));
  mine.save(named("Doceria Minha de Novo"));
  assert.deepEqual(calls, ["string", "string"]);
});
