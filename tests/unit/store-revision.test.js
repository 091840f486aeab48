// The guarded save by revision: the store compares a number, never the whole old text, and every
// writer of a key gives it a new revision, so a save that read an older one is refused. The store
// runs through the page's adapter over a storage that keeps revisions as the host's database
// does; the database itself is proven in tests/native/kv_store_test.cpp.

import { test } from "node:test";
import assert from "node:assert/strict";
import { createStorageAdapter } from "../../frontend/store/storage-adapter.js";
import { SAVE_CONFLICT } from "../../frontend/store/business-store.js";
import { accountingKeyOf, readRevised } from "../../frontend/store/registry.js";
import { defaultAccounting } from "../../frontend/domain/accounting.js";
import { validateState } from "../../frontend/domain/state.js";
import { makeOrder, makeProduct, makeState } from "./domain-fixtures.js";
import { REGISTRY_KEY, ROOT, makeStore, memoryStorage, named, testClock } from "./store-fixtures.js";

/**
 * The host's storage as the page sees it: every write draws the next number of one counter, and a
 * build that knew no revisions writes the value alone, which leaves its row without one.
 * `guarded` lists what each compareAndSet compared: a revision ("number") or a text.
 */
function revisingHost() {
  const rows = new Map();
  const guarded = [];
  let last = 0;
  const write = (key, value) => {
    last += 1;
    rows.set(key, { value: String(value), revision: last });
    return last;
  };
  return {
    guarded,
    getItem(key, withRevision) {
      const row = rows.get(key);
      if (!withRevision) return row ? row.value : null;
      return row ? { value: row.value, revision: row.revision } : { value: null, revision: 0 };
    },
    setItem: (key, value) => void write(key, value),
    removeItem: (key) => void rows.delete(key),
    keys: () => [...rows.keys()],
    compareAndSet(key, expected, value) {
      guarded.push(typeof expected);
      const row = rows.get(key);
      if (typeof expected === "number") return (row ? row.revision : 0) === expected ? write(key, value) : false;
      if ((row ? row.value : null) !== expected) return false;
      write(key, value);
      return true;
    },
    olderBuildWrite: (key, value) => void rows.set(key, { value, revision: null }),
  };
}

/** The page's adapter over a fresh host storage, and that host. */
function overHost() {
  const host = revisingHost();
  return { host, storage: createStorageAdapter({ quintaraStorage: host }) };
}

const revisionOf = (storage, key) => readRevised(storage, key).revision;

test("the adapter hands the host's revisions through; localStorage keeps none and guards by the text", () => {
  const { host, storage } = overHost();
  assert.deepEqual(storage.getItem("k", true), { value: null, revision: 0 });
  const first = storage.compareAndSet("k", 0, "primeiro");
  assert.deepEqual(storage.getItem("k", true), { value: "primeiro", revision: first });
  assert.equal(storage.compareAndSet("k", first - 1, "velho"), false);
  assert.deepEqual(host.guarded, ["number", "number"]);

  const local = memoryStorage({ k: "antes" });
  const web = createStorageAdapter({ localStorage: { ...local, length: 1, key: () => "k" } });
  assert.deepEqual(web.getItem("k", true), { value: "antes", revision: null });
  assert.equal(web.compareAndSet("k", 0, "minha"), false);
  assert.equal(web.compareAndSet("k", "antes", "minha"), true);
  assert.equal(web.getItem("k"), "minha");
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
  // Each writer is another window of the page (its own store over the same storage) or a build
  // that knew no revisions, during an update or after a return to it.
  const text = (name) => JSON.stringify(named(name));
  const cases = [
    ["another window’s save", (theirs) => theirs.save(named("Doceria da Outra Janela"))],
    ["another window’s archiving", (theirs) => theirs.archive("2024-01-01")],
    ["a restore of a backup in another window", (theirs) => theirs.restoreAll(theirs.exportAll())],
    ["a restore of another business’s backup", (theirs) => theirs.restoreAll(backupOf())],
    ["an older build’s write", (theirs, host) => host.olderBuildWrite(ROOT, text("Doceria Antiga"))],
    [
      "an older build’s removal and write anew",
      (theirs, host) => (host.removeItem(ROOT), host.olderBuildWrite(ROOT, text("Doceria Antiga"))),
    ],
  ];
  for (const [name, write] of cases) {
    const { host, storage } = overHost();
    const { guarded } = host;
    storage.setItem(ROOT, JSON.stringify(history()));
    const mine = makeStore(storage, testClock());
    const theirs = makeStore(storage, testClock());
    mine.load();
    theirs.load();
    mine.save(renamed(history(), "Doceria Minha"));
    assert.deepEqual(guarded, ["number"], name);
    theirs.load();
    write(theirs, host);
    const stored = storage.getItem(ROOT);
    assert.throws(() => mine.save(named("Doceria Minha de Novo")), { message: SAVE_CONFLICT }, name);
    assert.equal(storage.getItem(ROOT), stored, name);
  }
});

const renamed = (state, business) => ({ ...state, settings: { ...state.settings, business } });

/** A backup of one business, from another storage altogether. */
function backupOf() {
  const elsewhere = makeStore(overHost().storage, testClock());
  elsewhere.load();
  elsewhere.save(named("Doceria do Backup"));
  return elsewhere.exportAll();
}

test("the accounting record and the registry get a new revision with every write", () => {
  const { storage } = overHost();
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
  const { host, storage } = overHost();
  const { guarded } = host;
  host.olderBuildWrite(ROOT, JSON.stringify(named("Doceria")));
  const mine = makeStore(storage, testClock());
  mine.load();
  mine.save(named("Doceria Minha"));
  mine.save(named("Doceria Minha de Novo"));
  assert.deepEqual(guarded, ["string", "number"]);
  assert.equal(JSON.parse(storage.getItem(ROOT)).settings.business, "Doceria Minha de Novo");

  // Read by its text, refused once another writer changed that text, by revision or not.
  for (const write of [
    () => {
      const theirs = makeStore(storage, testClock());
      theirs.load();
      theirs.save(named("Doceria da Outra Janela"));
    },
    () => host.olderBuildWrite(ROOT, JSON.stringify(named("Doceria Antiga"))),
  ]) {
    host.olderBuildWrite(ROOT, JSON.stringify(named("Doceria")));
    mine.load();
    write();
    const stored = storage.getItem(ROOT);
    assert.throws(() => mine.save(named("Doceria Minha")), { message: SAVE_CONFLICT });
    assert.equal(storage.getItem(ROOT), stored);
  }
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
