import { test } from "node:test";
import assert from "node:assert/strict";
import {
  INVALID_BACKUP,
  RESTORE_INTERRUPTED,
  validateBusinessBackup,
  writeAllOrNothing,
} from "../../frontend/store/backup.js";
import { EXPORT_RECORD_MISSING, SAVE_CONFLICT } from "../../frontend/store/business-store.js";
import { storeMembers } from "../../frontend/store/index.js";
import { seed } from "../../frontend/domain/state.js";
import {
  REGISTRY_KEY,
  ROOT,
  StorageRefused,
  backupOf,
  entry,
  failingStorage,
  keyOf,
  makeStore,
  memoryStorage,
  named,
  quotaStorage,
  registryText,
  storageWith,
} from "./store-fixtures.js";

const NEEDS_UPDATE = "Este backup exige a versão atualizada do Quintara.";
const NOT_THIS_VERSION = "O arquivo não é um backup válido desta versão do Quintara.";

test("the store’s members of the rules object", () => {
  assert.deepEqual(Object.keys(storeMembers).sort(), [
    "createBusinessStore",
    "emptyBusiness",
    "storedTexts",
    "validateBackupEntry",
    "validateBackupStructure",
    "validateBusinessBackup",
  ]);
});

test("invalid backups fail with the backup message", () => {
  const two = backupOf({ primary: "Doceria", "business-b": "Brechó" });
  const cases = [
    ["null", null],
    ["a list", [two]],
    ["a text", "quintara-multi-backup"],
    ["another kind", { ...two, kind: "quintara-businesses" }],
    ["version 2", { ...two, version: 2 }],
    ["version as text", { ...two, version: "1" }],
    ["no businesses list", { ...two, businesses: {} }],
    ["0 businesses", { ...two, businesses: [] }],
    [
      "21 businesses",
      backupOf({
        primary: "Doceria",
        ...Object.fromEntries(Array.from({ length: 20 }, (_, n) => [`b-${n}`, `Loja ${n}`])),
      }),
    ],
    ["two entries of the same id", { ...two, businesses: [...two.businesses, two.businesses[1]] }],
    ["no primary", backupOf({ "business-a": "Doceria", "business-b": "Brechó" }, "business-a")],
    ["two primaries", { ...two, businesses: [two.businesses[0], two.businesses[0]] }],
    ["an activeId naming no entry", { ...two, activeId: "business-x" }],
    ["an id with a space", backupOf({ primary: "Doceria", "business b": "Brechó" })],
    ["an id with a colon", backupOf({ primary: "Doceria", "business:b": "Brechó" })],
    ["an id of 101 characters", backupOf({ primary: "Doceria", ["b".repeat(101)]: "Brechó" })],
    ["an element that is null", { ...two, businesses: [two.businesses[0], null] }],
    ["an element without id", { ...two, businesses: [two.businesses[0], { state: named("Brechó") }] }],
  ];
  for (const [label, backup] of cases) {
    assert.throws(() => validateBusinessBackup(backup), { message: INVALID_BACKUP }, label);
  }
});

test("elements are judged one after another, id before state", () => {
  const cases = [
    [
      "first state of version 5, third id invalid",
      [
        ["primary", { version: 5 }],
        ["business-b", named("Brechó")],
        ["bad id", named("Café")],
      ],
      NEEDS_UPDATE,
    ],
    [
      "second id invalid, third state broken",
      [
        ["primary", named("Doceria")],
        ["bad:id", named("Brechó")],
        ["business-c", { version: 1 }],
      ],
      INVALID_BACKUP,
    ],
    [
      "second state broken, third id invalid",
      [
        ["primary", named("Doceria")],
        ["business-b", { version: 1 }],
        ["bad id", named("Café")],
      ],
      NOT_THIS_VERSION,
    ],
  ];
  for (const [label, elements, message] of cases) {
    const backup = { ...backupOf({ primary: "Doceria" }), businesses: elements.map(([id, state]) => ({ id, state })) };
    assert.throws(() => validateBusinessBackup(backup), { message }, label);
  }
});

test("a backup without exportedAt, or with extra members, is returned as given", () => {
  const backup = backupOf({ primary: "Doceria" });
  delete backup.exportedAt;
  backup.note = "extra";
  backup.businesses[0].label = "extra";
  assert.equal(validateBusinessBackup(backup), backup);
});

test("exporting an installation that never stored anything gives the seed as primary", () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  assert.deepEqual(store.exportAll(), {
    kind: "quintara-multi-backup",
    version: 1,
    exportedAt: "2024-05-10T12:30:15.250Z",
    activeId: "primary",
    businesses: [{ id: "primary", state: seed() }],
  });
  assert.deepEqual(storage.snapshot(), {});
});

test("export lists every business in registry order with the business served as active", () => {
  const storage = storageWith({ primary: "Doceria", "business-b": "Brechó", "business-c": "Café" }, "business-c");
  const store = makeStore(storage);
  store.load();
  store.activate("business-b");
  const backup = store.exportAll();
  assert.equal(backup.activeId, "business-b");
  assert.deepEqual(
    backup.businesses.map(({ id, state }) => [id, state.settings.business]),
    [
      ["primary", "Doceria"],
      ["business-b", "Brechó"],
      ["business-c", "Café"],
    ],
  );
});

test("export takes a missing primary record from the state the store holds for it", () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  store.save(named("Doceria"));
  storage.removeItem(ROOT);
  const exported = store.exportAll().businesses[0].state;
  assert.deepEqual(exported, named("Doceria"));
  exported.settings.business = "Mudado";
  assert.deepEqual(store.exportAll().businesses[0].state, named("Doceria"));
});

test("export fails on a missing or unreadable record", () => {
  const cases = [
    [null, { message: EXPORT_RECORD_MISSING }],
    ["{not json", SyntaxError],
    [JSON.stringify({ version: 1 }), { message: NOT_THIS_VERSION }],
  ];
  for (const [text, expected] of cases) {
    const storage = storageWith({ primary: "Doceria", "business-b": "Brechó" });
    if (text === null) storage.removeItem(keyOf("business-b"));
    else storage.setItem(keyOf("business-b"), text);
    const store = makeStore(storage);
    store.load();
    assert.throws(() => store.exportAll(), expected);
  }
});

test("restoring A and B over A and C lists A and B, opens the active one and removes C’s record", () => {
  const storage = storageWith({ primary: "Doceria", "business-c": "Café" });
  const store = makeStore(storage);
  store.load();
  const opened = store.restoreAll(backupOf({ primary: "Doceria Nova", "business-b": "Brechó" }, "business-b"));
  assert.deepEqual(opened, { state: named("Brechó"), key: keyOf("business-b"), id: "business-b" });
  assert.deepEqual(storage.snapshot(), {
    [ROOT]: JSON.stringify(named("Doceria Nova")),
    [keyOf("business-b")]: JSON.stringify(named("Brechó")),
    [REGISTRY_KEY]: registryText({
      activeId: "business-b",
      entries: [entry("primary", "Doceria Nova"), entry("business-b", "Brechó")],
    }),
  });
  assert.deepEqual(store.list(), [
    { id: "primary", name: "Doceria Nova", active: false },
    { id: "business-b", name: "Brechó", active: true },
  ]);
  assert.equal(store.currentKey, keyOf("business-b"));
  store.save(named("Brechó 2"));
  assert.equal(makeStore(storage).load().state.settings.business, "Brechó 2");
});

test("the state returned by a restore is a copy, not the backup’s own", () => {
  const backup = backupOf({ primary: "Doceria" });
  const opened = makeStore().restoreAll(backup);
  assert.notEqual(opened.state, backup.businesses[0].state);
  assert.deepEqual(opened.state, backup.businesses[0].state);
});

test("a window serving a business that a restore replaced is refused at its next save", () => {
  const storage = storageWith({ primary: "Doceria" });
  const other = makeStore(storage);
  other.load();
  makeStore(storage).restoreAll(backupOf({ primary: "Doceria Restaurada" }));
  assert.throws(() => other.save(named("Doceria")), { message: SAVE_CONFLICT });
});

test("an invalid backup restores nothing", () => {
  const storage = storageWith({ primary: "Doceria" });
  const before = storage.snapshot();
  const store = makeStore(storage);
  assert.throws(() => store.restoreAll({ ...backupOf({ primary: "Doceria" }), version: 2 }), {
    message: INVALID_BACKUP,
  });
  assert.deepEqual(storage.snapshot(), before);
});

test("export followed by restore leaves every record byte for byte as it was, and stores a never-stored first business", () => {
  const installed = storageWith({ primary: "Doceria", "business-b": "Brechó", "business-c": "Café" }, "business-c");
  // Member order and the absence of optional members must survive the round trip.
  installed.setItem(keyOf("business-b"), JSON.stringify({ ...named("Brechó"), cashTrash: [] }));
  const before = installed.snapshot();
  const store = makeStore(installed);
  store.load();
  store.restoreAll(JSON.parse(JSON.stringify(store.exportAll(), null, 2)));
  assert.deepEqual(installed.snapshot(), before);

  const fresh = memoryStorage();
  const first = makeStore(fresh);
  first.load();
  first.restoreAll(first.exportAll());
  assert.deepEqual(fresh.snapshot(), {
    [ROOT]: JSON.stringify(seed()),
    [REGISTRY_KEY]: registryText({ entries: [entry("primary", "Meu negócio")] }),
  });
});

test("the export in pieces joins into exactly the indented text of the whole export", () => {
  const withLists = { ...named('Café "Central"\n\\ 2'), cashTrash: [], extra: { nested: [{}, [], "a\tb"] } };
  test("a failed write puts back every old text exactly as it was, whatever its characters", () => {
  // Old texts are kept as UTF-8 until the write ends; these must come back unchanged.
  const old = {
    a: '{"n":"Café ☕ 😀 \u00a0"}',
    b: "\ufeff{}",
    c: "lone \ud800 half",
  };
  for (const failOn of [2, 3, 4]) {
    const storage = failingStorage(memoryStorage({ ...old, registry: "r0" }), { failOn });
    const before = storage.snapshot();
    storage.arm();
    const keys = ["a", "new", "b", "c"];
    assert.throws(() => writeAllOrNothing(storage, keys, (i) => `novo ${i}`, "registry", "r1"), StorageRefused);
    assert.deepEqual(storage.snapshot(), before, `write ${failOn}`);
  }
});

const installations = {
    "a fresh installation": memoryStorage(),
    "three businesses, one with empty lists and escapes": storageWith(
      { primary: "Doceria", "business-b": "Brechó", "business-c": "Café" },
      "business-c",
    ),
  };
  installations["three businesses, one with empty lists and escapes"].setItem(
    keyOf("business-b"),
    JSON.stringify(withLists),
  );
  for (const [label, storage] of Object.entries(installations)) {
    const store = makeStore(storage);
    store.load();
    assert.equal([...store.exportPieces()].join(""), JSON.stringify(store.exportAll(), null, 2), label);
  }
});

const threeBusinesses = () => backupOf({ primary: "Doceria Nova", "business-b": "Brechó", "business-c": "Café Novo" });

test("a restore read one business at a time puts everything back when a later business cannot be read as its turn comes", () => {
  const backup = threeBusinesses();
  const outline = {
    ...backup,
    businesses: backup.businesses.map(({ id, state }) => ({ id, name: state.settings.business })),
  };
  const cases = [
    [
      "the file cannot be read again",
      () => {
        throw new Error("Arquivo ilegível.");
      },
      "Arquivo ilegível.",
    ],
    ["no text at all", () => undefined, INVALID_BACKUP],
  ];
  for (const [label, third, message] of cases) {
    const storage = storageWith({ primary: "Doceria", "business-c": "Café" }, "business-c");
    const before = storage.snapshot();
    const store = makeStore(storage);
    store.load();
    const textAt = (index) => (index === 2 ? third() : JSON.stringify(backup.businesses[index].state));
    assert.throws(() => store.restoreEach(outline, textAt), { message }, label);
    assert.deepEqual(storage.snapshot(), before, label);
    assert.equal(store.currentId, "business-c", label);
  }
});
const installations = {
  "a fresh installation": () => memoryStorage(),
  "primary and C": () => storageWith({ primary: "Doceria", "business-c": "Café" }, "business-c"),
};

test("a restore whose k-th write is refused puts the storage back as it was", () => {
  for (const [label, install] of Object.entries(installations)) {
    for (const k of [1, 2, 3, 4]) {
      const storage = failingStorage(install(), { failOn: k });
      const store = makeStore(storage);
      store.load();
      const served = store.currentId;
      const before = storage.snapshot();
      storage.arm();
      assert.throws(() => store.restoreAll(threeBusinesses()), StorageRefused, `${label}, write ${k}`);
      assert.deepEqual(storage.snapshot(), before, `${label}, write ${k}`);
      assert.equal(store.currentId, served);
    }
  }
});

test("a replaced record that cannot be removed after the restore committed stays, unlisted, and the restore holds", () => {
  // Writes 1–3 are the two records and the registry; the 4th, the removal of C, is refused.
  const storage = failingStorage(storageWith({ primary: "Doceria", "business-c": "Café" }, "business-c"), {
    failOn: 4,
  });
  const cRecord = storage.getItem(keyOf("business-c"));
  const store = makeStore(storage);
  store.load();
  storage.arm();
  const opened = store.restoreAll(backupOf({ primary: "Doceria Nova", "business-b": "Brechó" }, "business-b"));
  assert.equal(storage.getItem(keyOf("business-c")), cRecord);
  assert.deepEqual(
    store.list().map((row) => row.id),
    ["primary", "business-b"],
  );
  assert.equal(opened.id, "business-b");
});

test("a restore whose undo is refused too fails with the interrupted-restore message", () => {
  for (const [label, install] of Object.entries(installations)) {
    for (const k of [2, 3, 4]) {
      const storage = failingStorage(install(), { failFrom: k });
      const store = makeStore(storage);
      store.load();
      const served = store.currentId;
      storage.arm();
      assert.throws(() => store.restoreAll(threeBusinesses()), { message: RESTORE_INTERRUPTED }, `${label}, ${k}`);
      assert.equal(store.currentId, served);
    }
    const storage = failingStorage(install(), { failFrom: 1 });
    const before = storage.snapshot();
    storage.arm();
    assert.throws(() => makeStore(storage).restoreAll(threeBusinesses()), StorageRefused, label);
    assert.deepEqual(storage.snapshot(), before);
  }
});

test("a storage full after two of three records removes the new ones, puts old texts back and keeps the registry", () => {
  const inner = storageWith({ primary: "Doceria", "business-c": "Café" }, "business-c");
  const before = inner.snapshot();
  const used = Object.entries(before).reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  const backup = threeBusinesses();
  const large = named("Café Novo");
  large.settings.expenses = Array.from({ length: 200 }, (_, n) => ({ name: `Despesa ${n}`, value: n }));
  backup.businesses[2].state = large;
  const storage = quotaStorage(inner, used + 400);
  const removed = [];
  const tracked = { ...storage, removeItem: (key) => (removed.push(key), storage.removeItem(key)) };
  assert.throws(() => makeStore(tracked).restoreAll(backup), StorageRefused);
  assert.deepEqual(removed, [keyOf("business-b")]);
  assert.deepEqual(inner.snapshot(), before);
});

test("a business with archived years is refused without its archive records, in a backup or alone", async () => {
  const { planArchive } = await import("../../frontend/domain/archive-plan.js");
  const { restorePlan } = await import("../../frontend/app/screens/backup.js");
  const { fixedClock } = await import("../../frontend/domain/clock.js");
  const { makeCash, makeState } = await import("./domain-fixtures.js");
  const { validateState } = await import("../../frontend/domain/state.js");
  const { state: archived } = planArchive(
    validateState(makeState({ version: 2, cash: [makeCash({ id: "cash-old", date: "2023-05-01" })] })),
    "2024-01-01",
    () => null,
    fixedClock("2024-12-31"),
  );
  assert.equal(archived.version, 4);
  const two = backupOf({ primary: "Doceria", "business-b": "Brechó" });
  const withArchive = { ...two, businesses: [two.businesses[0], { ...two.businesses[1], state: archived }] };
  assert.throws(() => validateBusinessBackup(withArchive), {
    message: "Os períodos arquivados deste backup estão ausentes, danificados ou não conferem com os dados do negócio.",
  });
  assert.throws(() => restorePlan({ validateState }, archived, null), {
    message: "Este negócio tem períodos arquivados e só pode ser restaurado pelo backup completo de todos os negócios.",
  });
});
