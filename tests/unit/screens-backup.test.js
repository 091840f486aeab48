import test from "node:test";
import assert from "node:assert/strict";

import {
  EMPTY_FILE,
  FILE_TOO_LARGE,
  NOT_A_BACKUP,
  NOT_JSON,
  NOT_UTF8,
  NO_SNAPSHOTS,
  TOO_DEEP,
  SAVE_FAILED,
  decodeBackup,
  exportBackup,
  onImportFile,
  piecewisePlan,
  restorePlan,
  restoreSnapshot,
  snapshotsHTML,
} from "../../frontend/app/screens/backup.js";
import { businessesLayout, businessesLayoutOf } from "../../frontend/app/backup-layout.js";
import { makeContext, makeState, rules } from "./screens-fixtures.js";
import { isolated } from "../../frontend/domain/names.js";

const VERSION_MESSAGE = "Este backup exige a versão atualizada do Quintara.";
const INVALID_BACKUP = "Este arquivo não é um backup válido de todos os negócios.";

function fullBackup(names = ["Padaria", "Doceria", "Café"]) {
  return {
    kind: "quintara-multi-backup",
    version: 1,
    exportedAt: "2024-03-01T12:00:00.000Z",
    activeId: "business-2",
    businesses: names.map((name, i) => ({
      id: i === 0 ? "primary" : `business-${i + 1}`,
      state: makeState({ settings: { business: name } }),
    })),
  };
}

/** A chosen file: its size and bytes. */
function fileOf(text, size) {
  const bytes = typeof text === "string" ? new TextEncoder().encode(text) : text;
  return { size: size ?? bytes.length, arrayBuffer: async () => bytes.buffer.slice(0) };
}

function bridgeAnswering(answer) {
  const bridge = { questions: [], async confirmRestore(question) { bridge.questions.push(question); return answer; } };
  return bridge;
}

test("a backup file may begin with a byte-order mark; what cannot be a backup is refused in Portuguese", () => {
  const text = JSON.stringify({ a: "ção" });
  const bytes = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]);
  assert.deepEqual(decodeBackup(bytes), { a: "ção" });
  const encode = (value) => new TextEncoder().encode(value);
  const nested = (depth) => encode(`{"a":${"[".repeat(depth)}${"]".repeat(depth)}}`);
  const cases = [
    ["broken UTF-8", new Uint8Array([0x7b, 0xff, 0x7d]), NOT_UTF8],
    ["an empty file", new Uint8Array(0), EMPTY_FILE],
    ["only a byte-order mark and blanks", new Uint8Array([0xef, 0xbb, 0xbf, 0x20, 0x0a]), EMPTY_FILE],
    ["not JSON", encode("{"), NOT_JSON],
    ["a text file", encode("Olá, mundo"), NOT_JSON],
    ["nested 101 levels", nested(100), TOO_DEEP],
    ["nested a million levels", nested(1_000_000), TOO_DEEP],
  ];
  for (const [name, file, message] of cases) assert.throws(() => decodeBackup(file), { message }, name);
  assert.deepEqual(decodeBackup(nested(99)).a.length, 1);
});

test("a full backup asks with the names in file order and the count", () => {
  const plan = restorePlan(rules, fullBackup(), makeState());
  assert.equal(plan.kind, "all");
  assert.equal(
    plan.question,
    `Restaurar todos os negócios deste backup (${isolated("Padaria")}, ${isolated("Doceria")}, ${isolated("Café")}) substituirá a lista de negócios e os dados correspondentes neste aplicativo. O arquivo recuperará 3 negócios, separados. Exporte o backup atual antes de continuar. Deseja restaurar?`,
  );
});

test("a single-business backup asks naming both businesses", () => {
  const plan = restorePlan(rules, makeState({ settings: { business: "Antiga" } }), makeState());
  assert.equal(plan.kind, "single");
  assert.equal(
    plan.question,
    `Este é um backup antigo, de um único negócio. Restaurar “${isolated("Antiga")}” substituirá somente o negócio atual “${isolated("Padaria")}”. Os outros negócios serão preservados. Deseja restaurar?`,
  );
});

test("values that are not a full backup are judged as a single business", () => {
  const cases = [
    ["a JSON list", [], NOT_A_BACKUP],
    ["an empty record", {}, NOT_A_BACKUP],
    ["a number", 3, NOT_A_BACKUP],
    ["null", null, NOT_A_BACKUP],
    ["a record whose version is text", { ...makeState(), version: "1" }, NOT_A_BACKUP],
    ["a full backup of version 2", { ...fullBackup(), version: 2 }, INVALID_BACKUP],
    ["a state of version 5", { ...makeState(), version: 5 }, VERSION_MESSAGE],
  ];
  for (const [name, value, message] of cases) {
    assert.throws(() => restorePlan(rules, value, makeState()), { message }, name);
  }
});

test("saving a backup toasts only a saved answer, and names a failure", async () => {
  const store = {
    *exportPieces() {
      yield '{\n  "kind": "quintara-multi-backup",';
      yield '\n  "n": 1\n}';
    },
  };
  const cases = [
    ["saved", async () => true, [{ message: "Backup de todos os negócios salvo.", error: false }]],
    ["cancelled", async () => false, []],
    [
      "the native command's reason",
      async () => Promise.reject("Não foi possível salvar o backup: Permissão negada"),
      [{ message: "Não foi possível salvar o backup: Permissão negada", error: true }],
    ],
    ["a failure without words", async () => Promise.reject(""), [{ message: SAVE_FAILED, error: true }]],
    [
      "outside the desktop window",
      async () => Promise.reject(new Error("Abra esta versão pelo aplicativo Quintara instalado neste computador.")),
      [{ message: "Abra esta versão pelo aplicativo Quintara instalado neste computador.", error: true }],
    ],
  ];
  for (const [name, saveBackup, toasts] of cases) {
    const ctx = makeContext(makeState(), { businessStore: store });
    const texts = [];
    await exportBackup(ctx, { saveBackup: (pieces) => (texts.push([...pieces].join("")), saveBackup()) });
    assert.deepEqual(ctx.calls.toasts, toasts, name);
    assert.equal(texts[0], '{\n  "kind": "quintara-multi-backup",\n  "n": 1\n}', name);
  }
  const unreadable = {
    // eslint-disable-next-line require-yield -- an export that fails before its first piece
    *exportPieces() {
      throw new Error("Registro ilegível.");
    },
  };
  const failing = makeContext(makeState(), { businessStore: unreadable });
  await exportBackup(failing, { saveBackup: async (pieces) => [...pieces].length > 0 });
  assert.deepEqual(failing.calls.toasts, [{ message: "Registro ilegível.", error: true }]);
});

async function importing(ctx, file, bridge) {
  const input = { files: file ? [file] : [], value: "C:\\fakepath\\backup.json" };
  await onImportFile(ctx, input, undefined, bridge);
  return input;
}

test("a confirmed full backup replaces all businesses, read one at a time, and opens the active one", async () => {
  const backup = fullBackup();
  let restored = null;
  const restoreEach = (outline, textAt) => {
    restored = { ...outline, businesses: outline.businesses.map(({ id }, index) => ({ id, state: JSON.parse(textAt(index)) })) };
    return { state: restored.businesses[1].state, id: "business-2", key: "k" };
  };
  const ctx = makeContext(makeState(), { businessStore: { restoreEach, restoreAll: () => assert.fail("read whole") } });
  const bridge = bridgeAnswering(true);
  const input = await importing(ctx, fileOf(JSON.stringify(backup, null, 2)), bridge);
  assert.deepEqual(bridge.questions, [restorePlan(rules, backup, makeState()).question]);
  assert.deepEqual(restored, backup);
  assert.equal(ctx.calls.opened.length, 1);
  assert.deepEqual(ctx.calls.toasts, [{ message: "Backup completo restaurado: 3 negócios.", error: false }]);
  assert.equal(input.value, "");
});

test("declining a confirmation changes nothing and shows nothing", async () => {
  for (const value of [fullBackup(), makeState({ settings: { business: "Antiga" } })]) {
    const ctx = makeContext(makeState(), { businessStore: { restoreAll: () => assert.fail("restored"), restoreEach: () => assert.fail("restored") } });
    const input = await importing(ctx, fileOf(JSON.stringify(value)), bridgeAnswering(false));
    assert.deepEqual([ctx.calls.toasts, ctx.calls.commits, ctx.calls.opened], [[], [], []]);
    assert.equal(input.value, "");
  }
});

test("a backup read one business at a time is judged exactly as the same file read whole", async () => {
  const backup = fullBackup(["Padaria", 'Doceria "Sol" \\ [a], {b}', "Café"]);
  const encode = (text) => new TextEncoder().encode(text);
  const withEntry = (index, entry) => ({ ...backup, businesses: backup.businesses.map((old, i) => (i === index ? entry : old)) });
  const nestedState = { ...backup.businesses[2].state, deep: JSON.parse(`${"[".repeat(97)}${"]".repeat(97)}`) };
  const brokenUtf8 = encode(JSON.stringify(backup));
  brokenUtf8[brokenUtf8.lastIndexOf(0xa9)] = 0xff;
  // Files read piece by piece, and files the layout or a piece refuses, which are read whole.
  const cases = [
    ["the backup, indented", encode(JSON.stringify(backup, null, 2)), "piecewise"],
    ["the backup, compact, after a byte-order mark", encode(`\ufeff${JSON.stringify(backup)}`), "piecewise"],
    ["a business with an invalid state", encode(JSON.stringify(withEntry(1, { id: "business-2", state: { version: 1 } }))), "piecewise"],
    ["a business without an id", encode(JSON.stringify(withEntry(2, { state: backup.businesses[2].state }))), "piecewise"],
    ["a business that is not a record", encode(JSON.stringify(withEntry(2, 7))), "piecewise"],
    ["two businesses with one id", encode(JSON.stringify(withEntry(2, { ...backup.businesses[1] }))), "piecewise"],
    ["a later version", encode(JSON.stringify({ ...backup, version: 2 })), "piecewise"],
    ["no businesses", encode(JSON.stringify({ ...backup, businesses: [] })), "piecewise"],
    ["nested too deep", encode(JSON.stringify(withEntry(2, { id: "business-3", state: nestedState }))), "whole"],
    ["a business cut short", encode(JSON.stringify(backup).replace(/}]}$/, "]}")), "whole"],
    ["a business in broken UTF-8", brokenUtf8, "whole"],
    ["two lists of businesses", encode(JSON.stringify(backup).replace('"kind"', '"businesses":[],"kind"')), "whole"],
    ["a single business", encode(JSON.stringify(makeState({ businesses: [] }))), "whole"],
    ["something after the record", encode(`${JSON.stringify(backup)} {}`), "whole"],
  ];
  const outcome = async (plan) => {
    try {
      return (await plan())?.question ?? null;
    } catch (failure) {
      return failure.message;
    }
  };
  for (const [name, bytes, path] of cases) {
    const whole = await outcome(() => restorePlan(rules, decodeBackup(bytes), makeState()));
    const piecewise = await outcome(() => piecewisePlan(rules, bytes));
    assert.equal(piecewise, path === "whole" ? null : whole, name);
    // The chosen file itself, read again business by business, is judged the same.
    assert.equal(await outcome(() => piecewisePlan(rules, new Blob([bytes]))), piecewise, `${name}, from the file`);
    // The layout does not depend on where the file's slices are cut.
    const layout = JSON.stringify(businessesLayout(bytes));
    for (const slice of [1, 3, 64]) {
      const sliced = await businessesLayoutOf(async (start, end) => bytes.slice(start, end), bytes.length, slice);
      assert.equal(JSON.stringify(sliced), layout, `${name}, slices of ${slice}`);
    }
  }
});

test("a confirmed single backup is committed over the current business", async () => {
  const ctx = makeContext(makeState(), { storageProblem: true });
  const old = makeState({ settings: { business: "Antiga" } });
  await importing(ctx, fileOf(JSON.stringify(old)), bridgeAnswering(true));
  assert.equal(ctx.calls.commits.length, 1);
  assert.equal(ctx.calls.commits[0].message, "Backup do negócio restaurado.");
  assert.equal(ctx.storageProblem, false);
});

test("a refused single restore puts the storage problem back and shows the commit's message", async () => {
  const ctx = makeContext(makeState(), { storageProblem: true });
  ctx.commit = () => {
    throw new Error("Este negócio foi alterado em outra janela do Quintara.");
  };
  await importing(ctx, fileOf(JSON.stringify(makeState())), bridgeAnswering(true));
  assert.equal(ctx.storageProblem, true);
  assert.deepEqual(ctx.calls.toasts, [{ message: "Este negócio foi alterado em outra janela do Quintara.", error: true }]);
});

test("failures of the restore flow are error toasts, and the selection is always emptied", async () => {
  const cases = [
    ["a file over 1 GB", fileOf("{}", 1_000_000_001), FILE_TOO_LARGE],
    ["not JSON", fileOf("{oops"), NOT_JSON],
    ["a JSON list", fileOf("[]"), NOT_A_BACKUP],
    ["kind with version 2", fileOf(JSON.stringify({ ...fullBackup(), version: 2 })), INVALID_BACKUP],
    ["confirmation already open", fileOf(JSON.stringify(makeState())), "Já existe uma confirmação de restauração aberta."],
  ];
  for (const [name, file, message] of cases) {
    const ctx = makeContext(makeState());
    const bridge = { confirmRestore: async () => Promise.reject(new Error("Já existe uma confirmação de restauração aberta.")) };
    const input = await importing(ctx, file, bridge);
    assert.equal(ctx.calls.toasts.length, 1, name);
    assert.equal(ctx.calls.toasts[0].error, true, name);
    if (message) assert.equal(ctx.calls.toasts[0].message, message, name);
    assert.equal(input.value, "", name);
  }
});

test("a file of exactly 1,000,000,000 bytes is read", async () => {
  const ctx = makeContext(makeState());
  const bridge = bridgeAnswering(false);
  await importing(ctx, fileOf(JSON.stringify(makeState()), 1_000_000_000), bridge);
  assert.equal(bridge.questions.length, 1);
  assert.deepEqual(ctx.calls.toasts, []);
});

test("a cancelled chooser does nothing", async () => {
  const ctx = makeContext(makeState());
  await importing(ctx, null, bridgeAnswering(true));
  assert.deepEqual(ctx.calls.toasts, []);
});

test("the 1 GB limit reads as the user sees it", () => {
  assert.equal(FILE_TOO_LARGE, "O backup deve ter até 1 GB.");
});

test("the snapshot list shows date, time and businesses, escaped, each with its restore", () => {
  const html = String(snapshotsHTML({
    snapshots: [
      { id: "20261213-100000-000", takenAt: "2026-12-13T10:00:00.000Z", businesses: 3 },
      { id: '"><b>x', takenAt: "2026-12-12T10:00:00.000Z", businesses: null },
    ],
    problem: "Não foi possível guardar a cópia automática dos dados.",
  }));
  assert.match(html, /3 negócios/);
  assert.match(html, /Ilegível/);
  assert.match(html, /data-action="snapshot-restore" data-id="20261213-100000-000"/);
  assert.doesNotMatch(html, /<b>x/);
  assert.match(html, /Não foi possível guardar a cópia automática dos dados\./);
  assert.match(String(snapshotsHTML({ snapshots: [], problem: null })), new RegExp(NO_SNAPSHOTS));
});

test("a snapshot is restored through the same question and all-or-nothing restore as a file", async () => {
  const backup = fullBackup(["Padaria", "Doceria"]);
  let restored = null;
  const ctx = makeContext(makeState(), {
    businessStore: { restoreAll: (value) => ((restored = value), { state: value.businesses[1].state, id: "business-2", key: "k" }) },
  });
  const bridge = { ...bridgeAnswering(true), readSnapshot: async (id) => (id === "s-1" ? JSON.stringify(backup) : assert.fail(id)) };
  await restoreSnapshot(ctx, "s-1", bridge);
  assert.equal(bridge.questions[0], restorePlan(rules, backup, makeState()).question);
  assert.equal(restored.businesses.length, 2);
  assert.deepEqual(ctx.calls.toasts, [{ message: "Backup completo restaurado: 2 negócios.", error: false }]);

  const damaged = makeContext(makeState());
  const refusing = { readSnapshot: async () => Promise.reject(new Error("Esta cópia automática está danificada e não pode ser restaurada.")) };
  await assert.rejects(restoreSnapshot(damaged, "s-2", refusing), { message: "Esta cópia automática está danificada e não pode ser restaurada." });
});
