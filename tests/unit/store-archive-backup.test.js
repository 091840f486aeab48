// Backups of a business with archived periods: its archive records travel in its entry, are
// checked against its manifest, and are restored all or nothing before the live records.

import { test } from "node:test";
import assert from "node:assert/strict";
import { INVALID_BACKUP, validateBusinessBackup } from "../../frontend/store/backup.js";
import { exportArchiveUnreadable } from "../../frontend/store/business-store.js";
import { archiveKeyOf } from "../../frontend/store/registry.js";
import { messages as viewMessages } from "../../frontend/domain/archive-view.js";
import { validateState } from "../../frontend/domain/state.js";
import { defaultAccounting } from "../../frontend/domain/accounting.js";
import { ARCHIVED_SINGLE, piecewisePlan, restorePlan } from "../../frontend/app/screens/backup.js";
import { safetyMessages } from "../../frontend/desktop-updater/safety.js";
import { makeCash, makeOrder, makeProduct, makeState } from "./domain-fixtures.js";
import { rules } from "./screens-fixtures.js";
import {
  REGISTRY_KEY,
  ROOT,
  StorageRefused,
  failingStorage,
  makeStore,
  memoryStorage,
  named,
  safetyOver,
  storageWith,
  testClock,
} from "./store-fixtures.js";

const ARCHIVE_PREFIX = `${ROOT}:archive:`;

const history = (name) =>
  validateState(
    makeState({
      settings: { business: name },
      products: [makeProduct({ stock: 5 })],
      sales: [
        makeOrder({ id: "s-2022", date: "2022-11-03" }),
        makeOrder({ id: "s-2023", date: "2023-09-30" }),
        makeOrder({ id: "s-2024", date: "2024-04-02" }),
      ],
      cash: [makeCash({ id: "c-2023", date: "2023-06-01" })],
    }),
  );

/**
 * An installation of the primary business, archived up to 2024 and with its accounting record, and
 * business B, plain; B is served.
 * `clock` gives the archive ids, so two installations can hold different records.
 */
function archivedInstallation(clock = testClock(), names = { primary: "Doceria", b: "Brechó" }) {
  const storage = storageWith({ primary: names.primary, "business-b": names.b });
  storage.setItem(ROOT, JSON.stringify(history(names.primary)));
  storage.setItem(`${ROOT}:accounting:primary`, JSON.stringify(defaultAccounting()));
  const store = makeStore(storage, clock);
  store.load();
  store.archive("2024-01-01");
  store.activate("business-b");
  return storage;
}

const archiveKeys = (storage) => storage.keys().filter((key) => key.startsWith(ARCHIVE_PREFIX));

/** A clock whose archive ids follow those of `testClock()`'s first `skip`. */
function laterClock(skip) {
  const clock = testClock();
  for (let n = 0; n < skip; n += 1) clock.id("archive");
  return clock;
}

function exported(storage) {
  const store = makeStore(storage);
  store.load();
  return store.exportAll();
}

test("an archived business’s entry carries its records in manifest order, and its pieces join into the whole export", () => {
  const storage = archivedInstallation();
  const store = makeStore(storage);
  store.load();
  const backup = store.exportAll();
  const [primary, plain] = backup.businesses;
  assert.deepEqual(
    primary.archives.map((archive) => archive.id),
    primary.state.archive.years.map((year) => year.id),
  );
  for (const { id, record } of primary.archives) {
    assert.equal(JSON.stringify(record), storage.getItem(archiveKeyOf(ROOT, "primary", id)));
  }
  assert.equal("archives" in plain, false);
  assert.equal([...store.exportPieces()].join(""), JSON.stringify(backup, null, 2));
});

test("export and restore give back every live and archive key byte for byte, whole or read one business at a time", async () => {
  const original = archivedInstallation();
  const before = original.snapshot();
  const text = JSON.stringify(exported(original), null, 2);
  const restorers = {
    whole: (store) => store.restoreAll(JSON.parse(text)),
    "one business at a time": async (store) => {
      const plan = await piecewisePlan(rules, new TextEncoder().encode(text));
      store.restoreEach(plan.outline, plan.textAt);
    },
  };
  for (const [label, restore] of Object.entries(restorers)) {
    // Over a fresh installation, and over a different archived one whose records must go.
    const targets = {
      fresh: memoryStorage(),
      archived: archivedInstallation(laterClock(10), { primary: "X", b: "Y" }),
    };
    for (const [name, storage] of Object.entries(targets)) {
      const store = makeStore(storage);
      store.load();
      await restore(store);
      assert.deepEqual(storage.snapshot(), before, `${label}, ${name}`);
    }
  }
});

test("archives missing, extra, changed or where no manifest names them are refused with the archives sentence", () => {
  const good = exported(archivedInstallation());
  const [primary, plain] = good.businesses;
  const [first, second] = primary.archives;
  const changed = structuredClone(second);
  changed.record.sales[0].date = "2023-09-29";
  const withPrimary = (fields) => ({ ...good, businesses: [{ ...primary, ...fields }, plain] });
  const cases = [
    ["an archived state without archives", withPrimary({ archives: undefined })],
    ["archives that are not a list", withPrimary({ archives: { [first.id]: first.record } })],
    ["one record missing", withPrimary({ archives: [first] })],
    ["a record its manifest does not name", withPrimary({ archives: [first, second, { ...first, id: "archive-x" }] })],
    ["the same record twice", withPrimary({ archives: [first, first] })],
    ["a record changed", withPrimary({ archives: [first, changed] })],
    [
      "records swapped between ids",
      withPrimary({
        archives: [
          { ...first, id: second.id },
          { ...second, id: first.id },
        ],
      }),
    ],
    ["archives on a business without a manifest", { ...good, businesses: [primary, { ...plain, archives: [] }] }],
  ];
  for (const [name, backup] of cases) {
    if (backup.businesses[0].archives === undefined) delete backup.businesses[0].archives;
    assert.throws(() => validateBusinessBackup(backup), { message: viewMessages.archives }, name);
  }
});

test("an archived business alone is refused and sent to the full backup", () => {
  const [primary] = exported(archivedInstallation()).businesses;
  assert.throws(() => restorePlan(rules, primary.state, named("Atual")), { message: ARCHIVED_SINGLE });
});

test("a restore whose k-th write is refused leaves the storage as it was, archive keys included", () => {
  const backup = exported(archivedInstallation());
  // Two archive records, two live states, one accounting record and the registry are written;
  // removals come after.
  for (const k of [1, 2, 3, 4, 5, 6]) {
    const storage = failingStorage(archivedInstallation(laterClock(10), { primary: "X", b: "Y" }), { failOn: k });
    const store = makeStore(storage);
    store.load();
    const before = storage.snapshot();
    storage.arm();
    assert.throws(() => store.restoreAll(structuredClone(backup)), StorageRefused, `write ${k}`);
    assert.deepEqual(storage.snapshot(), before, `write ${k}`);
  }
});

test("a restore writes every archive record, then the businesses’ records, then the registry", () => {
  const storage = memoryStorage();
  const written = [];
  const logging = { ...storage, setItem: (key, value) => (written.push(key), storage.setItem(key, value)) };
  const store = makeStore(logging);
  store.load();
  store.restoreAll(exported(archivedInstallation()));
  const kinds = written.map((key) =>
    key.startsWith(ARCHIVE_PREFIX) ? "archive" : key === REGISTRY_KEY ? "registry" : "business",
  );
  // The businesses' records: two live states and the primary's accounting record.
  assert.deepEqual(kinds, ["archive", "archive", "business", "business", "business", "registry"]);
});

test("after a restore, archive keys no manifest names are gone, left-behind ones included; the reading cache too", () => {
  const storage = archivedInstallation();
  const store = makeStore(storage);
  const { state } = store.activate("primary");
  const [year] = state.archive.years;
  assert.ok(store.readArchive(year).record);
  storage.setItem(`${ARCHIVE_PREFIX}primary:archive-left-behind`, "{}");
  store.restoreAll(exported(storageWith({ primary: "Doceria" })));
  assert.deepEqual(archiveKeys(storage), []);
  assert.deepEqual(store.readArchive(year), { problem: viewMessages.missing(year.year) });
});

test("export refuses an installation whose archive record is missing", () => {
  const storage = archivedInstallation();
  const [key] = archiveKeys(storage).sort();
  storage.removeItem(key);
  const store = makeStore(storage);
  store.load();
  assert.throws(() => store.exportAll(), { message: exportArchiveUnreadable(2022) });
  assert.throws(() => [...store.exportPieces()], { message: exportArchiveUnreadable(2022) });
});

test("the update safety sees a change of an archive key and backs the records up", () => {
  const storage = archivedInstallation();
  const safety = safetyOver(storage);
  const before = safety.prepareBackup();
  assert.equal(JSON.parse(before.content).businesses[0].archives.length, 2);
  // A record no manifest names changes no backup, only the stored keys.
  storage.setItem(`${ARCHIVE_PREFIX}primary:archive-left-behind`, "{}");
  const businesses = (prepared) => JSON.parse(prepared.content).businesses;
  assert.deepEqual(businesses(safety.prepareBackup()), businesses(before));
  assert.throws(() => safety.assertUnchanged(before.fingerprint), { message: safetyMessages.changed });
});

test("a restore given archive texts unlike its outline’s ids restores nothing", () => {
  const backup = exported(archivedInstallation());
  const outline = {
    ...backup,
    businesses: backup.businesses.map(({ id, state, archives }) => ({
      id,
      name: state.settings.business,
      ...(archives ? { archives: archives.map((archive) => archive.id) } : {}),
    })),
  };
  const storage = storageWith({ primary: "Doceria" });
  const before = storage.snapshot();
  const store = makeStore(storage);
  store.load();
  const textsOnly = (index) => JSON.stringify(backup.businesses[index].state);
  assert.throws(() => store.restoreEach(outline, textsOnly), { message: INVALID_BACKUP });
  assert.deepEqual(storage.snapshot(), before);
});
