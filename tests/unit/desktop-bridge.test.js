import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { createDesktopBridge } from "../../frontend/desktop-bridge/desktop-bridge.js";

// The bridge looks the shell up on the global object at every call, so the tests put a fake there.
function installShell(invoke) {
  const calls = [];
  globalThis.quintaraShell = {
    invoke(command, args) {
      calls.push({ command, args });
      return invoke(command, args);
    },
  };
  return calls;
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

afterEach(() => {
  delete globalThis.quintaraShell;
});

test("saveBackup calls save_backup with the text and gives its answer unchanged", async () => {
  for (const answer of [true, false]) {
    const calls = installShell(async () => answer);
    const bridge = createDesktopBridge();
    assert.equal(await bridge.saveBackup('{"kind":"quintara-multi-backup"}'), answer);
    assert.deepEqual(calls, [{ command: "save_backup", args: { content: '{"kind":"quintara-multi-backup"}' } }]);
  }
});

test("a long text crosses in parts, never splitting a character, and save_backup carries the last", async () => {
  const cases = [
    { content: "0123456789", parts: ["0123", "4567"], last: "89" },
    { content: "01234567", parts: ["0123"], last: "4567" },
    { content: "abc😀de", parts: ["abc"], last: "😀de" },
    { content: "abc😀defgh", parts: ["abc", "😀de"], last: "fgh" },
  ];
  for (const { content, parts, last } of cases) {
    const calls = installShell(async () => true);
    assert.equal(await createDesktopBridge({ partLength: 4 }).saveBackup(content), true);
    assert.deepEqual(calls, [
      ...parts.map((part) => ({ command: "save_backup_part", args: { content: part } })),
      { command: "save_backup", args: { content: last } },
    ]);
    assert.equal(calls.map((call) => call.args.content).join(""), content);
  }
});

test("a text given in pieces crosses in parts cut from each piece, made only as they are sent", async () => {
  const made = [];
  function* pieces() {
    for (const piece of ['{"a":', "0123456789", "}"]) {
      made.push(piece);
      yield piece;
    }
  }
  const madeAtEachCall = [];
  const calls = installShell(async () => {
    madeAtEachCall.push(made.length);
    return true;
  });
  assert.equal(await createDesktopBridge({ partLength: 5 }).saveBackup(pieces()), true);
  assert.deepEqual(
    calls.map((call) => call.args.content),
    ['{"a":', "01234", "56789", "}"],
  );
  assert.equal(calls.at(-1).command, "save_backup");
  assert.deepEqual(madeAtEachCall, [2, 2, 3, 3]);
});

test("a text whose pieces fail halfway drops the parts already handed over and fails as they did", async () => {
  function* pieces() {
    yield '{"a":';
    yield "1,";
    throw new Error("Os dados de um dos negócios não foram encontrados.");
  }
  const calls = installShell(async () => true);
  const bridge = createDesktopBridge({ partLength: 5 });
  await assert.rejects(bridge.saveBackup(pieces()), { message: "Os dados de um dos negócios não foram encontrados." });
  assert.deepEqual(
    calls.map((call) => call.command),
    ["save_backup_part", "discard_backup_parts"],
  );
  assert.equal(bridge.isBusy(), false);
});

test("a refused part ends the save with its text before anything more is sent", async () => {
  const calls = installShell((command) =>
    command === "save_backup_part" ? Promise.reject("O backup excede 1 GB.") : Promise.resolve(true),
  );
  const bridge = createDesktopBridge({ partLength: 4 });
  await assert.rejects(bridge.saveBackup("0123456789"), (failure) => failure === "O backup excede 1 GB.");
  assert.deepEqual(calls, [{ command: "save_backup_part", args: { content: "0123" } }]);
  assert.equal(bridge.isBusy(), false);
});

test("a failed save rejects with the bare failure text and is no longer counted", async () => {
  installShell(() => Promise.reject("Backup JSON inválido."));
  const bridge = createDesktopBridge();
  await assert.rejects(bridge.saveBackup("{"), (failure) => failure === "Backup JSON inválido.");
  assert.equal(bridge.isBusy(), false);
});

test("a save asked for while one is under way opens no second dialog and shares its answer", async () => {
  const answers = [deferred(), deferred()];
  let next = 0;
  const calls = installShell(() => answers[next++].promise);
  const bridge = createDesktopBridge();
  assert.equal(bridge.isBusy(), false);
  const first = bridge.saveBackup("a");
  const second = bridge.saveBackup("b");
  assert.equal(bridge.isBusy(), true);
  assert.deepEqual(
    calls.map((call) => call.args.content),
    ["a"],
  );
  answers[0].resolve(true);
  assert.deepEqual([await first, await second], [true, true]);
  assert.equal(bridge.isBusy(), false);
  // Once answered, the next press is a new save with its own answer.
  const third = bridge.saveBackup("c");
  assert.equal(bridge.isBusy(), true);
  answers[1].reject("Não foi possível salvar o backup: Permission denied");
  await assert.rejects(third);
  assert.equal(bridge.isBusy(), false);
  assert.deepEqual(
    calls.map((call) => call.args.content),
    ["a", "c"],
  );
});

test("outside the desktop window saveBackup fails at once and leaves nothing counted", async () => {
  const bridge = createDesktopBridge();
  await assert.rejects(bridge.saveBackup("x"), {
    constructor: Error,
    message: "Abra esta versão pelo aplicativo Quintara instalado neste computador.",
  });
  assert.equal(bridge.isBusy(), false);
});

test("the shell is looked up at every call, not when the bridge is made", async () => {
  const bridge = createDesktopBridge();
  installShell(async () => true);
  assert.equal(await bridge.saveBackup("x"), true);
  delete globalThis.quintaraShell;
  await assert.rejects(bridge.saveBackup("x"), {
    message: "Abra esta versão pelo aplicativo Quintara instalado neste computador.",
  });
});

test("confirmRestore without a page document fails before looking at the message", async () => {
  const bridge = createDesktopBridge({ document: () => undefined });
  for (const message of ["Restaurar?", 42]) {
    await assert.rejects(bridge.confirmRestore(message), {
      constructor: Error,
      message: "Não foi possível abrir a confirmação de restauração.",
    });
  }
  assert.equal(bridge.isBusy(), false);
});

test("the bridge is frozen: members cannot be replaced, removed or added", () => {
  const bridge = createDesktopBridge();
  assert.ok(Object.isFrozen(bridge));
  assert.deepEqual(Object.keys(bridge), [
    "saveBackup",
    "isBusy",
    "confirmRestore",
    "listSnapshots",
    "readSnapshot",
    "takeSnapshot",
    "saveSpreadsheet",
    "saveImage",
  ]);
  assert.throws(() => {
    bridge.saveBackup = () => true;
  }, TypeError);
});

test("the snapshot members call their narrow commands; a host failure arrives as an error", async () => {
  const answers = { list_snapshots: { snapshots: [], problem: null }, take_snapshot: true };
  const calls = installShell(async (command) =>
    command === "read_snapshot" ? Promise.reject("Cópia automática não encontrada.") : answers[command],
  );
  const bridge = createDesktopBridge();
  assert.deepEqual(await bridge.listSnapshots(), answers.list_snapshots);
  assert.equal(await bridge.takeSnapshot(), true);
  await assert.rejects(bridge.readSnapshot("../storage"), { message: "Cópia automática não encontrada." });
  assert.deepEqual(calls, [
    { command: "list_snapshots", args: {} },
    { command: "take_snapshot", args: {} },
    { command: "read_snapshot", args: { id: "../storage" } },
  ]);
});

test("a spreadsheet goes to save_spreadsheet with the name its dialog proposes; while its dialog is open the bridge is busy and a second press joins it", async () => {
  const answer = deferred();
  const calls = installShell(() => answer.promise);
  const bridge = createDesktopBridge();
  const first = bridge.saveSpreadsheet("\uFEFFa", "vendas-2025-10.csv");
  const second = bridge.saveSpreadsheet("\uFEFFb", "caixa-2025-10.csv");
  assert.equal(bridge.isBusy(), true);
  assert.deepEqual(calls, [{ command: "save_spreadsheet", args: { content: "\uFEFFa", name: "vendas-2025-10.csv" } }]);
  answer.reject("Planilha CSV inválida.");
  for (const save of [first, second]) await assert.rejects(save, (failure) => failure === "Planilha CSV inválida.");
  assert.equal(bridge.isBusy(), false);
});

test("an image goes to save_image; while its dialog is open the bridge is busy, a second press joins it, a refusal is an error", async () => {
  const answer = deferred();
  const calls = installShell(() => answer.promise);
  const bridge = createDesktopBridge();
  const first = bridge.saveImage("iVBORw0KGgo=");
  const second = bridge.saveImage("iVBORw0KGgo=");
  assert.equal(bridge.isBusy(), true);
  assert.deepEqual(calls, [{ command: "save_image", args: { content: "iVBORw0KGgo=" } }]);
  answer.reject("A imagem não é um PNG válido.");
  for (const save of [first, second]) await assert.rejects(save, { message: "A imagem não é um PNG válido." });
  assert.equal(bridge.isBusy(), false);
});
