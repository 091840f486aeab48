// Saving a backup of every business through the desktop bridge, and restoring from a file:
// either a full backup of all businesses or an older backup of a single business, which
// replaces only the current one; or from one of the host's automatic snapshots. Every flow
// reports through toasts and never throws to the action table, and says what it is doing on the
// progress line while it runs (a large installation's backup takes seconds).

import { html } from "../builders.js";
import { drawAfter } from "../draw.js";

import { businessesLayoutOf } from "../backup-layout.js";
import { isolated } from "../../domain/names.js";
import { counted, plural } from "../../domain/counts.js";
import { BACKUP_KIND, BACKUP_MAX_BYTES } from "../../domain/limits.js";
import { ARCHIVED_VERSION } from "../../domain/archive-manifest.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {typeof globalThis.QuintaraDesktop} DesktopBridge */
/** @typedef {ReturnType<typeof progressOf>} Progress */
/**
 * What a restore asks to do: all businesses (from a backup read whole, or piece by piece with
 * its outline and texts), or the current business from an older backup of one.
 * @typedef {{kind: "all", count: number, question: string, backup?: any, outline?: any, textAt?: (index: number) => unknown}
 *   | {kind: "single", state: BusinessState, question: string}} RestorePlan
 */

export { BACKUP_KIND, BACKUP_MAX_BYTES };

export const SAVED = "Backup de todos os negócios salvo.";
export const SAVE_FAILED = "Não foi possível salvar o backup.";
export const FILE_TOO_LARGE = "O backup deve ter até 1 GB.";
export const SINGLE_RESTORED = "Backup do negócio restaurado.";
export const ARCHIVED_SINGLE =
  "Este negócio tem períodos arquivados e só pode ser restaurado pelo backup completo de todos os negócios.";

export const progressSteps = Object.freeze({
  preparing: "Preparando o backup de todos os negócios…",
  saving: "Conferindo o backup e aguardando onde salvá-lo…",
  reading: "Lendo o arquivo de backup…",
  checking: "Conferindo o backup…",
  readingSnapshot: "Lendo a cópia automática…",
  snapshot: "Guardando uma cópia automática dos dados antes de restaurar…",
  restoring: "Restaurando os negócios…",
});
export const SNAPSHOTS_TITLE = "Cópias automáticas";
export const NO_SNAPSHOTS = "Nenhuma cópia automática foi guardada ainda.";

/**
 * The progress line of the backup flows, under the footer's status; a step is painted before the
 * long work that follows it starts. Without a document (unit tests) it only keeps the text.
 * @param {ScreenContext} ctx
 */
function progressOf(ctx) {
  const document = ctx.document;
  let noted = false;
  const line = () => {
    const footer = document.querySelector(".app-footer");
    if (!document.getElementById("backup-progress") && footer) {
      drawAfter(footer, html`<p id="backup-progress" class="storage-status backup-progress" role="status"></p>`);
    }
    return document.getElementById("backup-progress");
  };
  return {
    /** @param {string} text */
    async step(text) {
      if (!document) return;
      const element = line();
      if (element) {
        element.textContent = text;
        element.hidden = false;
      }
      await nextPaint(ctx.window);
    },
    /**
     * A quiet line that stays: a snapshot that could not be taken, which blocks nothing.
     * @param {string} text
     */
    note(text) {
      noted = true;
      if (!document) return;
      const element = line();
      if (!element) return;
      element.textContent = text;
      element.hidden = false;
    },
    done() {
      if (!document || noted) return;
      const element = document.getElementById("backup-progress");
      if (element) element.hidden = true;
    },
  };
}

/**
 * @param {Window | undefined} window
 * @returns {Promise<void>}
 */
function nextPaint(window) {
  if (typeof window?.requestAnimationFrame !== "function") return Promise.resolve();
  return new Promise((resolve) => window.requestAnimationFrame(() => window.setTimeout(resolve, 0)));
}

// Files that are not a backup at all, told apart so the person knows what was chosen.
export const EMPTY_FILE = "O arquivo escolhido está vazio. Escolha um backup do Quintara (arquivo .json).";
export const NOT_UTF8 = "O arquivo escolhido não é um backup do Quintara (o texto não está em UTF-8).";
export const NOT_JSON = "O arquivo escolhido não é um backup do Quintara (JSON inválido).";
export const NOT_A_BACKUP = "O arquivo escolhido não é um backup do Quintara.";
export const TOO_DEEP = "O arquivo escolhido não é um backup do Quintara (dados aninhados em níveis demais).";

// No record of the program nests deeper than about ten levels; a file nested far deeper would
// exhaust the stack of whatever walks it later (the restore's copy, its write), after the user
// had already confirmed.
export const MAX_DEPTH = 100;

/**
 * The message of a failure: a bare text (the native commands reject with their Portuguese
 * sentence), or an error object's message; else the fallback.
 * @param {any} failure whatever was thrown or rejected
 * @param {string} fallback
 */
export function failureMessage(failure, fallback) {
  const message = failure !== null && typeof failure === "object" ? failure.message : failure;
  return typeof message === "string" && message !== "" ? message : fallback;
}

// The export under way for each page: a second press while the first is still being prepared
// (before its save dialog opens) joins it instead of preparing and saving a second one.
/** @type {WeakMap<object, Promise<boolean>>} */
const exportsUnderWay = new WeakMap();

/**
 * Saves the export of every business, JSON indented by two spaces; a cancelled save dialog shows
 * nothing. Settles true once the file is saved.
 * @param {ScreenContext} ctx
 */
export function exportBackup(ctx, bridge = globalThis.QuintaraDesktop) {
  const underWay = exportsUnderWay.get(ctx);
  if (underWay) return underWay;
  const run = saveExport(ctx, bridge).finally(() => exportsUnderWay.delete(ctx));
  exportsUnderWay.set(ctx, run);
  return run;
}

/**
 * @param {ScreenContext} ctx
 * @param {DesktopBridge} bridge
 */
async function saveExport(ctx, bridge) {
  const progress = progressOf(ctx);
  try {
    await progress.step(progressSteps.preparing);
    // Made one business at a time as the bridge hands the parts over, so the page neither holds
    // a large backup whole nor stops answering while it is made.
    const saved = await bridge.saveBackup(
      thenStep(ctx.businessStore.exportPieces(), () => progress.step(progressSteps.saving)),
    );
    progress.done();
    if (saved === true) ctx.toast(SAVED);
    return saved === true;
  } catch (failure) {
    progress.done();
    ctx.toast(failureMessage(failure, SAVE_FAILED), true);
    return false;
  }
}

/**
 * The pieces, and `after` once the last is taken.
 * @param {Iterable<string>} pieces
 * @param {() => unknown} after
 */
function* thenStep(pieces, after) {
  yield* pieces;
  void after();
}

/**
 * The file's bytes read as JSON, or a refusal in the user's words. The decoder drops a leading
 * byte-order mark. Invalid UTF-8 is refused rather than patched with replacement characters,
 * which would otherwise pass validation and silently change stored names.
 * @param {Uint8Array} bytes
 */
export function decodeBackup(bytes) {
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new Error(NOT_UTF8);
  }
  if (text.trim() === "") throw new Error(EMPTY_FILE);
  let value;
  try {
    value = JSON.parse(text);
  } catch (failure) {
    throw new Error(failure instanceof RangeError ? TOO_DEEP : NOT_JSON, { cause: failure });
  }
  if (depthOf(value, MAX_DEPTH) > MAX_DEPTH) throw new Error(TOO_DEEP);
  return value;
}

/**
 * How deeply lists and records nest in `value`, counted without recursion up to past `limit`.
 * @param {unknown} value
 * @param {number} limit
 */
export function depthOf(value, limit) {
  let deepest = 0;
  /** @type {[any, number][]} */
  const pending = [[value, 1]];
  while (pending.length > 0) {
    const [current, depth] = /** @type {[any, number]} */ (pending.pop());
    if (current === null || typeof current !== "object") continue;
    deepest = Math.max(deepest, depth);
    if (deepest > limit) return deepest;
    for (const child of Object.values(current)) {
      if (child !== null && typeof child === "object") pending.push([child, depth + 1]);
    }
  }
  return deepest;
}

/**
 * @param {unknown} value
 * @returns {value is Record<string, any>}
 */
function isRecord(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/**
 * What a parsed file asks for: the restore of all businesses, or of the current one only.
 * Validates first (its failures end the flow) and gives the confirmation question.
 * @returns {{kind: "all", backup: any, count: number, question: string} | {kind: "single", state: any, question: string}}
 * @param {Rules} rules
 * @param {unknown} value
 * @param {BusinessState} currentState
 */
export function restorePlan(rules, value, currentState) {
  if (isRecord(value) && value.kind === BACKUP_KIND) {
    const backup = rules.validateBusinessBackup(value);
    const names = backup.businesses.map((entry) => entry.state.settings.business);
    return { kind: "all", backup, count: names.length, question: allQuestion(names) };
  }
  // Anything that is not even shaped like a business (a list, null, a record without a
  // version) is no backup; a record with a version this program does not know is a newer one.
  if (!isRecord(value) || typeof value.version !== "number") throw new Error(NOT_A_BACKUP);
  const state = rules.validateState(value);
  // Its archive records are not in a file of one business: taken alone, its closed periods would be lost.
  if (state.version === ARCHIVED_VERSION) throw new Error(ARCHIVED_SINGLE);
  return {
    kind: "single",
    state,
    question:
      "Este é um backup antigo, de um único negócio. Restaurar “" +
      isolated(state.settings.business) +
      "” substituirá somente o negócio atual “" +
      isolated(currentState.settings.business) +
      "”. Os outros negócios serão preservados. Deseja restaurar?",
  };
}

/** @param {string[]} businessNames */
function allQuestion(businessNames) {
  const names = businessNames.map(isolated);
  return (
    "Restaurar todos os negócios deste backup (" +
    names.join(", ") +
    ") substituirá a lista de negócios e os dados correspondentes neste aplicativo. O arquivo recuperará " +
    `${counted(names.length, "negócio", "negócios")}, ${plural(names.length, "separado", "separados")}. ` +
    "Exporte o backup atual antes de continuar. Deseja restaurar?"
  );
}

/**
 * The plan of a backup of all businesses read one business at a time from the file (a File, or its bytes):
 * the same validation, in the same order, and the same question as `restorePlan`, with
 * `outline` (the backup with each business as its id, name and accounting record) and `textAt(index)` (that
 * business's validated state as the text to store, once) for the store's restoreEach; a business with archive
 * records also lists their ids, and its `textAt` gives them with its state (see restoreEach). Null for a file that is not such a backup
 * or does not decode and parse piece by piece; it is read whole, and refused in its own words.
 * `between` lets the page breathe between businesses; `checking` is awaited once the file has been
 * read through and its businesses are about to be checked.
 * @param {Rules} rules
 * @param {Uint8Array | Blob} source
 * @param {() => Promise<unknown>} [between]
 * @param {() => Promise<unknown>} [checking]
 * @returns {Promise<RestorePlan | null>}
 */
export async function piecewisePlan(rules, source, between = async () => {}, checking = async () => {}) {
  const { read, size } = readerOf(source);
  const layout = await businessesLayoutOf(read, size, READ_SLICE);
  if (!layout) return null;
  await checking();
  const decoder = new TextDecoder("utf-8", { fatal: true });
  // Each business's bytes are read again from the file when its turn comes, and let go after.
  /**
   * @param {number} start
   * @param {number} end
   */
  const parse = async (start, end) => {
    const bytes = await read(start, end);
    try {
      return JSON.parse(decoder.decode(bytes));
    } catch {
      return undefined;
    }
  };
  const before = await read(0, layout.listStart);
  const after = await read(layout.listEnd, size);
  let outline;
  try {
    outline = JSON.parse(decoder.decode(before) + "[]" + decoder.decode(after));
  } catch {
    return null;
  }
  if (!isRecord(outline) || outline.kind !== BACKUP_KIND || depthOf(outline, MAX_DEPTH) > MAX_DEPTH) return null;
  const stubs = [];
  /** @type {string[]} */
  const names = [];
  // Each business's accounting record, when the file has one (small: it stays in the outline).
  /** @type {Record<string, unknown>[]} */
  const accounting = [];
  // The ids of each business's archive records, when it has them; their texts wait with its state.
  /** @type {Record<string, unknown>[]} */
  const archives = [];
  // Each business as the store writes it: far smaller than its part of the file, which can then
  // go before the write begins.
  /** @type {ReturnType<Rules["storedTexts"]>[]} */
  const texts = [];
  let entryFailure = null;
  for (const [start, end] of layout.entries) {
    const entry = await parse(start, end);
    if (entry === undefined || depthOf(entry, MAX_DEPTH - 2) > MAX_DEPTH - 2) return null;
    stubs.push(isRecord(entry) ? ("id" in entry ? { id: entry.id } : {}) : null);
    try {
      rules.validateBackupEntry(entry);
      names.push(entry.state.settings.business);
      accounting.push("accounting" in entry ? { accounting: entry.accounting } : {});
      archives.push(
        "archives" in entry
          ? { archives: entry.archives.map((/** @type {{id: string}} */ archive) => archive.id) }
          : {},
      );
      texts.push(rules.storedTexts(entry));
    } catch (failure) {
      entryFailure ??= failure;
    }
    await between();
  }
  rules.validateBackupStructure({ ...outline, businesses: stubs });
  if (entryFailure) throw entryFailure;
  return {
    kind: "all",
    count: names.length,
    question: allQuestion(names),
    // Every business is now a record with its id, or the validation above has failed.
    outline: {
      ...outline,
      businesses: stubs.map((stub, index) => ({
        id: stub?.id,
        name: names[index],
        ...accounting[index],
        ...archives[index],
      })),
    },
    // Each text is let go as soon as it is written.
    textAt: (index) => {
      const text = texts[index];
      texts[index] = "";
      return text;
    },
  };
}

// Reading a large file whole makes the engine hold it two or three times over for a moment, so it
// is read in slices of this many bytes.
const READ_SLICE = 16 * 1024 * 1024;

/**
 * How to read the bytes of a File (or of bytes already read) in [start, end), and its size.
 * @param {Uint8Array | Blob} source
 * @returns {{read: (start: number, end: number) => Promise<Uint8Array>, size: number}}
 */
function readerOf(source) {
  if (source instanceof Uint8Array) {
    return { read: async (start, end) => source.subarray(start, end), size: source.length };
  }
  return {
    read: async (start, end) => new Uint8Array(await source.slice(start, end).arrayBuffer()),
    size: source.size,
  };
}

/**
 * The chosen file's bytes, whole: for the files that cannot be read one business at a time.
 * @param {Blob} file
 */
async function bytesOf(file) {
  if (typeof file.slice !== "function") return new Uint8Array(await file.arrayBuffer());
  const bytes = new Uint8Array(file.size);
  for (let at = 0; at < file.size; at += READ_SLICE) {
    bytes.set(new Uint8Array(await file.slice(at, Math.min(file.size, at + READ_SLICE)).arrayBuffer()), at);
  }
  return bytes;
}

/**
 * Runs the restore of one chosen file; failures reach the caller with their message.
 * @param {ScreenContext} ctx
 * @param {Blob | null | undefined} file
 */
export async function restoreFromFile(ctx, file, bridge = globalThis.QuintaraDesktop) {
  if (!file) return;
  if (file.size > BACKUP_MAX_BYTES) throw new Error(FILE_TOO_LARGE);
  const progress = progressOf(ctx);
  try {
    await progress.step(progressSteps.reading);
    // A File is read slice by slice and never held whole; anything else only reads whole.
    const source = typeof file.slice === "function" ? file : await bytesOf(file);
    const checking = () => progress.step(progressSteps.checking);
    const plan =
      (await piecewisePlan(ctx.rules, source, () => nextPaint(ctx.window), checking)) ??
      (await wholePlan(ctx, source instanceof Uint8Array ? source : await bytesOf(file), checking));
    await restorePlanned(ctx, plan, bridge, progress);
  } finally {
    progress.done();
  }
}

/**
 * The plan of a file read whole, for the files that cannot be read one business at a time.
 * @param {ScreenContext} ctx
 * @param {Uint8Array} bytes
 * @param {() => Promise<unknown>} checking
 */
async function wholePlan(ctx, bytes, checking) {
  await checking();
  return restorePlan(ctx.rules, decodeBackup(bytes), ctx.state);
}

/**
 * Validates, asks, takes a snapshot of what is about to be replaced, and restores.
 * @param {ScreenContext} ctx
 * @param {unknown} value
 * @param {DesktopBridge} bridge
 * @param {Progress} progress
 */
function restoreValue(ctx, value, bridge, progress) {
  return restorePlanned(ctx, restorePlan(ctx.rules, value, ctx.state), bridge, progress);
}

/**
 * Asks, takes a snapshot of what is about to be replaced, and restores a validated plan.
 * @param {ScreenContext} ctx
 * @param {RestorePlan} plan
 * @param {DesktopBridge} bridge
 * @param {Progress} progress
 */
async function restorePlanned(ctx, plan, bridge, progress) {
  progress.done();
  if (!(await bridge.confirmRestore(plan.question))) return;
  await snapshotFirst(bridge, progress);
  await progress.step(progressSteps.restoring);
  if (plan.kind === "all") {
    const store = ctx.businessStore;
    ctx.useBusiness(plan.textAt ? store.restoreEach(plan.outline, plan.textAt) : store.restoreAll(plan.backup));
    ctx.toast(`Backup completo restaurado: ${counted(plan.count, "negócio", "negócios")}.`);
    return;
  }
  // The single restore is the way out of a damaged current record, so the blocked-save flag
  // is lifted for this commit and put back only if the commit fails. No rule makes this state:
  // while the business syncs, the store starts a new epoch from it, which every device adopts.
  // A full restore does the same for each business that syncs, when the business is next opened.
  const hadProblem = ctx.storageProblem;
  ctx.storageProblem = false;
  try {
    ctx.commit(plan.state, SINGLE_RESTORED);
  } catch (failure) {
    ctx.storageProblem = hadProblem;
    throw failure;
  }
}

/**
 * The host keeps a snapshot of the stored businesses from just before every restore. One that
 * cannot be taken leaves a quiet line and never stops the restore the user confirmed; outside
 * the desktop window there is nothing to take.
 * @param {DesktopBridge | undefined} bridge
 * @param {Progress} progress
 */
async function snapshotFirst(bridge, progress) {
  if (typeof bridge?.takeSnapshot !== "function" || !globalThis.quintaraShell) return;
  await progress.step(progressSteps.snapshot);
  try {
    await bridge.takeSnapshot();
  } catch (failure) {
    progress.note(failureMessage(failure, "Não foi possível guardar a cópia automática dos dados."));
    return;
  }
  progress.done();
}

// Built on first use, not while the page starts: the engine's first date formatter costs it
// tens of milliseconds of locale set-up.
/** @type {Intl.DateTimeFormat | undefined} */
let whenFormat;

/** @param {string | number} takenAt when the snapshot was taken, as the host tells it */
function when(takenAt) {
  whenFormat ??= new Intl.DateTimeFormat("pt-BR", {
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    hour12: false,
  });
  return whenFormat.format(new Date(takenAt));
}

/**
 * The snapshot list's markup: date and time, number of businesses, and its restore button.
 * @param {import("../../desktop-bridge/desktop-bridge.js").SnapshotList} listing
 */
export function snapshotsHTML(listing) {
  const rows = listing.snapshots.map((snapshot) => {
    const count = Number.isInteger(snapshot.businesses)
      ? counted(/** @type {number} */ (snapshot.businesses), "negócio", "negócios")
      : "Ilegível";
    return html`<tr><td>${when(snapshot.takenAt)}</td><td class="num">${count}</td><td class="num"><button type="button" class="text-button" data-action="snapshot-restore" data-id="${snapshot.id}">Restaurar</button></td></tr>`;
  });
  const problem = listing.problem && html`<p class="form-tip">${listing.problem}</p>`;
  if (rows.length === 0) return html`${problem}<p class="muted">${NO_SNAPSHOTS}</p>`;
  return html`${problem}<p class="form-tip">O Quintara guarda sozinho uma cópia dos dados por dia (as 7 últimas e uma por semana das 4 anteriores) e antes de cada restauração ou atualização.</p><div class="table-wrap"><table class="data-table"><thead><tr><th>Data e hora</th><th class="num">Negócios</th><th class="num"></th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

/**
 * Shows the quiet line when the host's last snapshot (the one at start-up) could not be taken.
 * Nothing outside the desktop window, and a list that cannot be read stays silent here.
 * @param {ScreenContext} ctx
 */
export async function reportSnapshotProblem(ctx, bridge = globalThis.QuintaraDesktop) {
  if (typeof bridge?.listSnapshots !== "function" || !globalThis.quintaraShell) return;
  try {
    const { problem } = await bridge.listSnapshots();
    if (problem) progressOf(ctx).note(problem);
  } catch {
    // The list is shown, with its failure, when the user opens it.
  }
}

/**
 * Opens the list of automatic snapshots.
 * @param {ScreenContext} ctx
 */
export async function showSnapshots(ctx, bridge = globalThis.QuintaraDesktop) {
  const listing = await bridge.listSnapshots();
  ctx.show(SNAPSHOTS_TITLE, snapshotsHTML(listing), "BACKUP");
}

/**
 * Restores one listed snapshot through the same validation, question and restore as a file.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export async function restoreSnapshot(ctx, id, bridge = globalThis.QuintaraDesktop) {
  const progress = progressOf(ctx);
  try {
    await progress.step(progressSteps.readingSnapshot);
    const text = await bridge.readSnapshot(id);
    ctx.closeDialog();
    await restoreValue(ctx, JSON.parse(text), bridge, progress);
  } finally {
    progress.done();
  }
}

/**
 * The change listener of `#import-file`: restore, report, and always empty the selection.
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} input
 * @param {Event} _event
 */
export async function onImportFile(ctx, input, _event, bridge = globalThis.QuintaraDesktop) {
  try {
    await restoreFromFile(ctx, input.files?.[0], bridge);
  } catch (failure) {
    ctx.toast(failureMessage(failure, String(failure)), true);
  } finally {
    input.value = "";
  }
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  export: (ctx) => exportBackup(ctx),
  import: (ctx) => ctx.document.getElementById("import-file")?.click(),
  snapshots: (ctx) => showSnapshots(ctx),
  "snapshot-restore": (ctx, id) => restoreSnapshot(ctx, id),
};
