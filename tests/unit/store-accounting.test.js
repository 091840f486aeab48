import { test } from "node:test";
import assert from "node:assert/strict";
import {
  defaultAccounting,
  messages,
  saveAccounting,
  setInvoiced,
  validateAccounting,
} from "../../frontend/domain/accounting.js";
import { INVALID_BACKUP } from "../../frontend/store/backup.js";
import { SAVE_CONFLICT } from "../../frontend/store/business-store.js";
import { storeMembers } from "../../frontend/store/index.js";
import { seed } from "../../frontend/domain/state.js";
import { ROOT, backupOf, makeStore, memoryStorage, safetyOver, storageWith } from "./store-fixtures.js";

const FORM = {
  cnpj: "11.222.333/0001-81",
  entrepreneur: " Maria Souza ",
  manualSalesLine: "services",
  creditRule: "payment",
  openingMonth: "2024-03",
  pixKey: "+55 (81) 99876-5432",
  pixName: "Maria Souza",
  pixCity: "Recife",
};

function filled() {
  return setInvoiced(saveAccounting(defaultAccounting(), FORM), "2024-04", { goods: 100, industry: 0, services: 20.5 });
}

test("the typed settings are stored in their plain forms", () => {
  const record = filled();
  assert.equal(record.cnpj, "11222333000181");
  assert.equal(record.entrepreneur, "Maria Souza");
  assert.deepEqual(record.pix, { key: "+5581998765432", name: "Maria Souza", city: "Recife" });
  assert.deepEqual(record.invoiced, { "2024-04": { goods: 100, industry: 0, services: 20.5 } });
  assert.deepEqual(setInvoiced(record, "2024-04", { goods: 0, industry: 0, services: 0 }).invoiced, {});
});

test("a record with a fault is refused with the sentence that names it", () => {
  const good = filled();
  const cases = [
    [{ ...good, kind: "other" }, messages.unreadable],
    [{ ...good, cnpj: "11222333000182" }, messages.cnpjCheckDigits],
    [{ ...good, cnpj: "1122233300018" }, messages.cnpj],
    [{ ...good, cnpj: "11111111111111" }, messages.cnpj],
    [{ ...good, entrepreneur: "x".repeat(101) }, messages.entrepreneur],
    [{ ...good, manualSalesLine: "industry" }, messages.manualSalesLine],
    [{ ...good, creditRule: "never" }, messages.creditRule],
    [{ ...good, openingMonth: "2024-13" }, messages.openingMonth],
    [{ ...good, invoiced: { "2024-4": { goods: 1, industry: 0, services: 0 } } }, messages.month],
    [{ ...good, invoiced: { "2024-04": { goods: -1, industry: 0, services: 0 } } }, messages.invoiced],
    [{ ...good, invoiced: { "2024-04": { goods: 0.001, industry: 0, services: 0 } } }, messages.invoiced],
    [{ ...good, pix: { ...good.pix, key: "(81) 99876-5432" } }, messages.pixKey],
    [{ ...good, pix: { ...good.pix, city: "" } }, messages.pixIncomplete],
  ];
  for (const [record, message] of cases) assert.throws(() => validateAccounting(record), { message });
  assert.throws(() => saveAccounting(defaultAccounting(), { ...FORM, pixKey: "chave" }), { message: messages.pixKey });
  assert.throws(() => saveAccounting(defaultAccounting(), { ...FORM, cnpj: "11.222.333/0001-82" }), {
    message: messages.cnpjCheckDigits,
    field: "cnpj",
  });
});

test("each business keeps its own record under its own key, and a second window cannot overwrite unseen", () => {
  const storage = storageWith({ primary: "Doceria", "business-b": "Brechó" });
  const store = makeStore(storage);
  store.load();
  assert.deepEqual(store.readAccounting(), defaultAccounting());
  store.saveAccounting(filled());
  assert.deepEqual(JSON.parse(storage.getItem(`${ROOT}:accounting:primary`)), filled());
  store.activate("business-b");
  assert.deepEqual(store.readAccounting(), defaultAccounting());

  store.activate("primary");
  store.readAccounting();
  const other = makeStore(storage);
  other.load();
  other.saveAccounting({ ...filled(), entrepreneur: "Outra" });
  assert.throws(() => store.saveAccounting(filled()), { message: SAVE_CONFLICT });

  storage.setItem(`${ROOT}:accounting:primary`, '{"kind":"quintara-accounting"');
  assert.throws(() => store.readAccounting(), { message: messages.unreadable });
});

test("backups carry the record beside the state, and restoring puts back exactly what they hold", () => {
  const storage = storageWith({ primary: "Doceria", "business-b": "Brechó" });
  const store = makeStore(storage);
  store.load();
  store.saveAccounting(filled());
  const backup = store.exportAll();
  assert.deepEqual(
    backup.businesses.map((business) => "accounting" in business),
    [true, false],
  );
  // A reader that knows nothing of the record still takes the backup whole.
  assert.equal(storeMembers.validateBusinessBackup(backup), backup);

  const elsewhere = makeStore(memoryStorage());
  elsewhere.restoreAll(backup);
  assert.deepEqual(elsewhere.readAccounting(), filled());

  store.restoreAll(backupOf({ primary: "Doceria" }));
  assert.equal(storage.getItem(`${ROOT}:accounting:primary`), null);
  const broken = structuredClone(backup);
  broken.businesses[0].accounting.cnpj = "123";
  assert.throws(() => store.restoreAll(broken), { message: INVALID_BACKUP });
});

test("the update safety sees a change of the record and backs it up", () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  store.save(seed());
  const safety = safetyOver(storage);
  const before = safety.prepareBackup();
  store.saveAccounting(filled());
  const after = safety.prepareBackup();
  assert.notEqual(after.fingerprint, before.fingerprint);
  assert.deepEqual(JSON.parse(after.content).businesses[0].accounting, filled());
});
