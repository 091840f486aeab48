// Saving and restoring backups from the page, through the desktop bridge's in-page
// confirmation and a stand-in for the shell's command bridge.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, makeCash, makeState, openWith, toastText } from "../fixtures/screens-page.js";

const browser = useBrowser();

// Runs before the page's scripts: the shell's invocation function keeps the parts handed over
// before save_backup, as the host does, and answers save_backup (its text: those parts and its
// own) with whatever the test queued in `__saveAnswers` ("true", "false" or a failure text).
function shellStandIn() {
  globalThis.__saved = [];
  globalThis.__saveAnswers = [];
  const parts = [];
  globalThis.quintaraShell = {
    invoke(command, args) {
      if (command === "save_backup_part") return Promise.resolve(parts.push(args.content) > 0);
      if (command === "discard_backup_parts") return Promise.resolve(parts.splice(0).length >= 0);
      if (command !== "save_backup") return Promise.reject("Comando desconhecido.");
      globalThis.__saved.push(parts.splice(0).join("") + args.content);
      const answer = globalThis.__saveAnswers.shift() ?? "true";
      // "wait": the save dialog stays open until the test calls __closeDialog(answer).
      if (answer === "wait") return new Promise((resolve) => (globalThis.__closeDialog = resolve));
      return answer === "true" || answer === "false" ? Promise.resolve(answer === "true") : Promise.reject(answer);
    },
  };
}

const open = (states, options = {}) => openWith(browser, states, { initScript: shellStandIn, ...options });

function fullBackup() {
  return {
    kind: "quintara-multi-backup",
    version: 1,
    exportedAt: "2024-03-01T12:00:00.000Z",
    activeId: "business-3",
    businesses: [
      { id: "primary", state: makeState({ settings: { business: "<b>x</b>" } }) },
      { id: "business-2", state: makeState({ settings: { business: "A&B" } }) },
      { id: "business-3", state: makeState({ settings: { business: "Café" }, cash: [makeCash()] }) },
    ],
  };
}

const jsonFile = (value, prefix = "") => ({
  name: "backup.json",
  mimeType: "application/json",
  buffer: Buffer.from(prefix + (typeof value === "string" ? value : JSON.stringify(value, null, 2)), "utf8"),
});

async function choose(page, file) {
  await page.setInputFiles("#import-file", file);
}

async function confirmation(page) {
  await page.waitForSelector("#desktop-restore-confirm[open]");
  return page.textContent("#desktop-restore-message");
}

async function answer(page, accept) {
  await page.click(accept ? "#desktop-restore-accept" : "#desktop-restore-cancel");
  await page.waitForSelector("#desktop-restore-confirm", { state: "detached" });
}

const listedNames = async (page) => {
  await page.click(".business-customize");
  const names = await page.$$eval(".business-entry strong", (found) => found.map((n) => n.textContent));
  await page.click("#editor [data-action='close']");
  return names;
};

test("a full backup of three businesses asks with their names and replaces the list", async () => {
  const { page, violations } = await open([makeState({ settings: { business: "Antiga" } })]);
  await choose(page, jsonFile(fullBackup()));
  assert.equal(
    await confirmation(page),
    "Restaurar todos os negócios deste backup (<b>x</b>, A&B, Café) substituirá a lista de negócios e os dados correspondentes neste aplicativo. O arquivo recuperará 3 negócios, separados. Exporte o backup atual antes de continuar. Deseja restaurar?",
  );
  await answer(page, true);
  assert.equal(await toastText(page), "Backup completo restaurado: 3 negócios.");
  assert.equal(await page.textContent(".business-customize .commerce-name"), "Café");
  assert.equal(await page.inputValue("#period-mode"), "week");
  assert.equal(await page.inputValue("#import-file"), "");
  assert.deepEqual(await listedNames(page), ["<b>x</b>", "A&B", "Café"]);
  assert.deepEqual(violations, []);
});

test("declining the confirmation changes nothing and shows nothing; the same file asks again", async () => {
  const state = makeState({ settings: { business: "Antiga" } });
  const { page } = await open([state]);
  for (const value of [fullBackup(), makeState({ settings: { business: "Outra" } })]) {
    await choose(page, jsonFile(value));
    await confirmation(page);
    await answer(page, false);
    assert.equal(await page.isHidden("#toast"), true);
    assert.equal(await page.inputValue("#import-file"), "");
    await choose(page, jsonFile(value));
    await confirmation(page);
    await answer(page, false);
  }
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), ROOT), JSON.stringify(state));
  assert.equal(await page.textContent(".business-customize .commerce-name"), "Antiga");
});

test("files that are no valid backup are refused with a Portuguese sentence before any confirmation opens", async () => {
  const { page } = await open([makeState()]);
  const bytes = (buffer) => ({ name: "backup.json", mimeType: "application/json", buffer });
  const notABackup = "O arquivo escolhido não é um backup do Quintara.";
  // Valid in every other way, with a member nested deep enough to exhaust the stack of a later copy.
  const deep = fullBackup();
  const nested = JSON.stringify(deep).replace('"version":1,', `"version":1,"x":${"[".repeat(200_000)}${"]".repeat(200_000)},`);
  const cases = [
    ["an empty file", bytes(Buffer.alloc(0)), "O arquivo escolhido está vazio. Escolha um backup do Quintara (arquivo .json)."],
    ["invalid UTF-8", bytes(Buffer.from([0x7b, 0xff, 0x7d])), "O arquivo escolhido não é um backup do Quintara (o texto não está em UTF-8)."],
    ["not JSON", jsonFile("{oops"), "O arquivo escolhido não é um backup do Quintara (JSON inválido)."],
    ["a JSON list", jsonFile([]), notABackup],
    ["an empty record", jsonFile({}), notABackup],
    ["null", jsonFile("null"), notABackup],
    ["nested 200,000 levels", jsonFile(nested), "O arquivo escolhido não é um backup do Quintara (dados aninhados em níveis demais)."],
    ["a state of a newer version", jsonFile({ ...makeState(), version: 5 }), "Este backup exige a versão atualizada do Quintara."],
    ["kind with version 2", jsonFile({ ...fullBackup(), version: 2 }), "Este arquivo não é um backup válido de todos os negócios."],
  ];
  for (const [name, file, message] of cases) {
    await choose(page, file);
    assert.equal(await toastText(page), message, name);
    assert.equal(await page.getAttribute("#toast", "class"), "error", name);
    assert.equal(await page.locator("#desktop-restore-confirm").count(), 0, name);
    await page.evaluate(() => {
      document.getElementById("toast").hidden = true;
    });
  }
});

test("a single-business backup with a byte-order mark replaces only the current business", async () => {
  const { page } = await open([makeState({ settings: { business: "Padaria" } }), makeState({ settings: { business: "Doceria" } })]);
  const old = makeState({ settings: { business: "Padaria Nova" }, cash: [makeCash()] });
  await choose(page, jsonFile(old, "\uFEFF"));
  assert.equal(
    await confirmation(page),
    "Este é um backup antigo, de um único negócio. Restaurar “Padaria Nova” substituirá somente o negócio atual “Padaria”. Os outros negócios serão preservados. Deseja restaurar?",
  );
  await answer(page, true);
  assert.equal(await toastText(page), "Backup do negócio restaurado.");
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), ROOT), JSON.stringify(old));
  assert.deepEqual(await listedNames(page), ["Padaria Nova", "Doceria"]);
});

test("a single-business restore lifts the storage problem of a damaged current record", async () => {
  const { page } = await browser.openPage({ initScript: shellStandIn, storage: { [ROOT]: "{damaged" } });
  await page.waitForSelector(".storage-status.storage-error");
  await choose(page, jsonFile(makeState({ settings: { business: "Recuperada" } })));
  await confirmation(page);
  await answer(page, true);
  assert.equal(await toastText(page), "Backup do negócio restaurado.");
  assert.match(await page.textContent("#storage-status"), /^Salvo neste aplicativo às \d\d:\d\d$/);
  assert.equal(await page.getAttribute("#storage-status", "class"), "storage-status");
});

test("saving a backup hands the indented export to the bridge and reports its answer", async () => {
  const { page } = await open([makeState({ settings: { business: "Padaria" } })]);
  await page.evaluate(() => globalThis.__saveAnswers.push("true", "false", "Falha ao gravar"));
  await page.click(".app-footer [data-action='export']");
  assert.equal(await toastText(page), "Backup de todos os negócios salvo.");
  const saved = await page.evaluate(() => globalThis.__saved[0]);
  const backup = JSON.parse(saved);
  assert.equal(saved, JSON.stringify(backup, null, 2));
  assert.deepEqual([backup.kind, backup.activeId, backup.businesses.map((b) => b.state.settings.business)], [
    "quintara-multi-backup",
    "primary",
    ["Padaria"],
  ]);
  await page.evaluate(() => {
    document.getElementById("toast").hidden = true;
  });
  await page.click(".app-footer [data-action='export']");
  await page.waitForFunction(() => globalThis.__saved.length === 2);
  assert.equal(await page.isHidden("#toast"), true);
  await page.click(".app-footer [data-action='export']");
  assert.equal(await toastText(page), "Falha ao gravar");
  assert.equal(await page.getAttribute("#toast", "class"), "error");
});

test("a failed save shows the system's reason, and a second press while the dialog is open opens no second one", async () => {
  const { page } = await open([makeState()]);
  const reason = "Não foi possível salvar o backup: Permissão negada";
  await page.evaluate((text) => globalThis.__saveAnswers.push("wait", text), reason);
  await page.click(".app-footer [data-action='export']");
  await page.click(".app-footer [data-action='export']");
  await page.evaluate(() => globalThis.__closeDialog(true));
  assert.equal(await toastText(page), "Backup de todos os negócios salvo.");
  assert.equal(await page.evaluate(() => globalThis.__saved.length), 1);
  await page.click(".app-footer [data-action='export']");
  await page.waitForFunction((text) => document.getElementById("toast").textContent === text, reason);
  assert.equal(await page.getAttribute("#toast", "class"), "error");
});
