// Archiving through the store: the records are written before the live state, the live state
// goes through the guarded save, and whatever stops that save leaves the stored business as it
// was. Reading records back, with the session's cache, and a missing or damaged record.

import { test } from "node:test";
import assert from "node:assert/strict";
import { ARCHIVE_KEY_IN_USE, SAVE_CONFLICT } from "../../frontend/store/business-store.js";
import { archiveKeyOf } from "../../frontend/store/registry.js";
import { messages as planMessages } from "../../frontend/domain/archive-plan.js";
import { archiveView, messages as viewMessages } from "../../frontend/domain/archive-view.js";
import { validateState } from "../../frontend/domain/state.js";
import { makeCash, makeOrder, makeProduct, makeState } from "./domain-fixtures.js";
import { ROOT, StorageRefused, makeStore, memoryStorage, testClock } from "./store-fixtures.js";

// The test clock's today is 2024-05-10; its ids count up from 1 per clock.
const history = () =>
  validateState(
    makeState({
      products: [makeProduct({ stock: 5 })],
      sales: [
        makeOrder({ id: "s-2022", date: "2022-11-03" }),
        makeOrder({ id: "s-2023a", date: "2023-02-14" }),
        makeOrder({ id: "s-2023b", date: "2023-09-30" }),
        makeOrder({ id: "s-2024", date: "2024-04-02" }),
      ],
      cash: [makeCash({ id: "c-2023", date: "2023-06-01" }), makeCash({ id: "c-2024", date: "2024-05-01" })],
    }),
  );

const keyOfArchive = (id) => archiveKeyOf(ROOT, "primary", id);
const archiveKeys = (storage) => storage.keys().filter((key) => key.startsWith(`${ROOT}:archive:`));
const everything = (view) => [...view.state.sales, ...view.state.cash].map((item) => item.id).sort();

/** A storage holding the history as the primary business, and a store that has opened it. */
function opened(storage = memoryStorage({ [ROOT]: JSON.stringify(history()) }), clock = testClock()) {
  const store = makeStore(storage, clock);
  store.load();
  return { storage, store };
}

test("archiveKeyOf puts a record under the business’s own id", () => {
  assert.equal(archiveKeyOf("r", "primary", "archive-1"), "r:archive:primary:archive-1");
  assert.equal(archiveKeyOf("r", "business-7", "archive-1"), "r:archive:business-7:archive-1");
});

test("archive stores one record per year, then the live state naming them; reading joins them back", () => {
  const { storage, store } = opened();
  const state = store.archive("2024-01-01");
  assert.equal(state.version, 4);
  assert.deepEqual(
    state.sales.map((sale) => sale.id),
    ["s-2024"],
  );
  assert.equal(storage.getItem(ROOT), JSON.stringify(state));
  const years = state.archive.years;
  assert.deepEqual(
    years.map((entry) => entry.year),
    [2022, 2023],
  );
  assert.deepEqual(archiveKeys(storage).sort(), years.map((entry) => keyOfArchive(entry.id)).sort());
  for (const entry of years) assert.equal(storage.getItem(keyOfArchive(entry.id)).length, entry.size);

  const view = archiveView(state, store.readArchive);
  assert.deepEqual(view.problems, []);
  assert.deepEqual(everything(view), everything({ state: history() }));
  // A new store (the application started again) reads the same from storage alone.
  const again = opened(storage).store;
  assert.deepEqual(archiveView(again.load().state, again.readArchive).state, view.state);
});

test("a year archived again gets a new record, and the old one’s key is removed after the save", () => {
  const { storage, store } = opened();
  const first = store.archive("2023-07-01");
  const old2023 = first.archive.years.find((entry) => entry.year === 2023);
  const second = store.archive("2024-01-01");
  const new2023 = second.archive.years.find((entry) => entry.year === 2023);
  assert.notEqual(new2023.id, old2023.id);
  assert.equal(storage.getItem(keyOfArchive(old2023.id)), null);
  assert.deepEqual(archiveKeys(storage).sort(), second.archive.years.map((entry) => keyOfArchive(entry.id)).sort());
  assert.deepEqual(everything(archiveView(second, store.readArchive)), everything({ state: history() }));
});

test("an archive that cannot be saved leaves no new key and every stored text byte for byte", () => {
  const cases = [
    {
      name: "the storage refuses the live state",
      prepare: (storage) => {
        const setItem = storage.setItem;
        storage.setItem = (key, value) => {
          if (key === ROOT) throw new StorageRefused();
          setItem(key, value);
        };
      },
      error: { name: "QuotaExceededError" },
    },
    {
      name: "another window saved first",
      prepare: (storage) => {
        const theirs = makeStore(storage);
        const { state } = theirs.load();
        theirs.save(
          validateState({ ...state, cash: [...state.cash, makeCash({ id: "c-theirs", date: "2024-05-09" })] }),
        );
      },
      error: { message: SAVE_CONFLICT, remedy: "reload" },
    },
    {
      name: "a record’s key is already taken",
      prepare: (storage) => {
        // The second of the ids this store's clock gives: the first record is written, then removed.
        const clock = testClock();
        clock.id("archive");
        storage.setItem(keyOfArchive(clock.id("archive")), "taken");
      },
      error: { message: ARCHIVE_KEY_IN_USE },
    },
    {
      name: "a cut-off after today",
      prepare: () => {},
      cutoff: "2024-05-11",
      error: { message: planMessages.cutoff },
    },
    {
      name: "nothing closed before the cut-off",
      prepare: () => {},
      cutoff: "2022-01-01",
      error: { message: planMessages.nothingToArchive },
    },
  ];
  for (const { name, prepare, cutoff = "2024-01-01", error } of cases) {
    const { storage, store } = opened();
    prepare(storage);
    const before = storage.snapshot();
    assert.throws(() => store.archive(cutoff), error, name);
    assert.deepEqual(storage.snapshot(), before, name);
  }
});

test("a page stopped right after the records were written keeps the old state, and archiving works again", () => {
  const { storage, store } = opened();
  const original = storage.getItem(ROOT);
  const { setItem, removeItem } = storage;
  // The live save never happens and nothing is cleaned up: the page is gone.
  storage.setItem = (key, value) => {
    if (key === ROOT) throw new Error("stopped");
    setItem(key, value);
  };
  storage.removeItem = () => {
    throw new Error("stopped");
  };
  assert.throws(() => store.archive("2024-01-01"), { message: "stopped" });
  Object.assign(storage, { setItem, removeItem });
  assert.equal(storage.getItem(ROOT), original);
  assert.equal(archiveKeys(storage).length > 0, true);

  // The ids of a real clock never repeat: this one starts past those already used.
  const clock = testClock();
  clock.id("archive");
  clock.id("archive");
  const restarted = makeStore(storage, clock);
  assert.deepEqual(restarted.load().state, history());
  const state = restarted.archive("2024-01-01");
  assert.deepEqual(everything(archiveView(state, restarted.readArchive)), everything({ state: history() }));
});

test("a missing or damaged record is named by its year while live commits keep working", () => {
  const cases = [
    ["missing", (storage, key) => storage.removeItem(key), viewMessages.missing(2023)],
    [
      "damaged",
      (storage, key) => storage.setItem(key, storage.getItem(key).replace("2023-09-30", "2023-09-29")),
      viewMessages.damaged(2023),
    ],
  ];
  for (const [name, spoil, message] of cases) {
    const { storage, store } = opened();
    const entry = store.archive("2024-01-01").archive.years.find((year) => year.year === 2023);
    spoil(storage, keyOfArchive(entry.id));

    const restarted = makeStore(storage, testClock());
    const { state } = restarted.load();
    assert.deepEqual(restarted.readArchive(entry), { problem: message }, name);
    const view = archiveView(state, restarted.readArchive);
    assert.deepEqual(view.problems, [message], name);
    assert.deepEqual(
      view.state.sales.map((sale) => sale.id),
      ["s-2022", "s-2024"],
      name,
    );

    const next = validateState({ ...state, cash: [...state.cash, makeCash({ id: "c-new", date: "2024-05-10" })] });
    restarted.save(next);
    assert.equal(storage.getItem(ROOT), JSON.stringify(next), name);
  }
});

test("a record read once is kept for the session, until a business is opened again", () => {
  const { storage, store } = opened();
  const entry = store.archive("2024-01-01").archive.years[0];
  const first = store.readArchive(entry);
  assert.ok(first.record);
  storage.removeItem(keyOfArchive(entry.id));
  assert.equal(store.readArchive(entry).record, first.record);
  store.load();
  assert.deepEqual(store.readArchive(entry), { problem: viewMessages.missing(entry.year) });
});
