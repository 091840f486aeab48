// Saving a backup of every business through the desktop bridge, and restoring from a file:
// either a full backup of all businesses or an older backup of a single business, which
// replaces only the current one. Both flows report through toasts and never throw to the
// action table.

import { isolated } from "../../domain/names.js";
import { BACKUP_KIND } from "../../domain/limits.js";

export { BACKUP_KIND };
export const BACKUP_MAX_BYTES = 100_000_000;

export const SAVED = "Backup de todos os negócios salvo.";
export const SAVE_FAILED = "Não foi possível salvar o backup.";
export const FILE_TOO_LARGE = "O backup deve ter até 100 MB.";
export const SINGLE_RESTORED = "Backup do negócio restaurado.";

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
 */
export function failureMessage(failure, fallback) {
  const message = failure !== null && typeof failure === "object" ? failure.message : failure;
  return typeof message === "string" && message !== "" ? message : fallback;
}

/** Saves `exportAll` as JSON indented by two spaces; a cancelled save dialog shows nothing. */
export async function exportBackup(ctx, bridge = globalThis.QuintaraDesktop) {
  try {
    const text = JSON.stringify(ctx.businessStore.exportAll(), null, 2);
    const saved = await bridge.saveBackup(text);
    if (saved === true) ctx.toast(SAVED);
  } catch (failure) {
    ctx.toast(failureMessage(failure, SAVE_FAILED), true);
  }
}

/**
 * The file's bytes read as JSON, or a refusal in the user's words. The decoder drops a leading
 * byte-order mark. Invalid UTF-8 is refused rather than patched with replacement characters,
 * which would otherwise pass validation and silently change stored names.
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

/** How deeply lists and records nest in `value`, counted without recursion up to past `limit`. */
export function depthOf(value, limit) {
  let deepest = 0;
  const pending = [[value, 1]];
  while (pending.length > 0) {
    const [current, depth] = pending.pop();
    if (current === null || typeof current !== "object") continue;
    deepest = Math.max(deepest, depth);
    if (deepest > limit) return deepest;
    for (const child of Object.values(current)) {
      if (child !== null && typeof child === "object") pending.push([child, depth + 1]);
    }
  }
  return deepest;
}

function isRecord(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/**
 * What a parsed file asks for: the restore of all businesses, or of the current one only.
 * Validates first (its failures end the flow) and gives the confirmation question.
 * @returns {{kind: "all", backup: any, count: number, question: string} | {kind: "single", state: any, question: string}}
 */
export function restorePlan(rules, value, currentState) {
  if (isRecord(value) && value.kind === BACKUP_KIND) {
    const backup = rules.validateBusinessBackup(value);
    const names = backup.businesses.map((entry) => isolated(entry.state.settings.business));
    return {
      kind: "all",
      backup,
      count: names.length,
      question:
        "Restaurar todos os negócios deste backup (" +
        names.join(", ") +
        ") substituirá a lista de negócios e os dados correspondentes neste aplicativo. O arquivo recuperará " +
        names.length +
        " negócio(s), separados. Exporte o backup atual antes de continuar. Deseja restaurar?",
    };
  }
  // Anything that is not even shaped like a business (a list, null, a record without a
  // version) is no backup; a record with a version this program does not know is a newer one.
  if (!isRecord(value) || typeof value.version !== "number") throw new Error(NOT_A_BACKUP);
  const state = rules.validateState(value);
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

/** Runs the restore of one chosen file; failures reach the caller with their message. */
export async function restoreFromFile(ctx, file, bridge = globalThis.QuintaraDesktop) {
  if (!file) return;
  if (file.size > BACKUP_MAX_BYTES) throw new Error(FILE_TOO_LARGE);
  const value = decodeBackup(new Uint8Array(await file.arrayBuffer()));
  const plan = restorePlan(ctx.rules, value, ctx.state);
  if (!(await bridge.confirmRestore(plan.question))) return;
  if (plan.kind === "all") {
    ctx.useBusiness(ctx.businessStore.restoreAll(plan.backup));
    ctx.toast(`Backup completo restaurado: ${plan.count} negócio(s).`);
    return;
  }
  // The single restore is the way out of a damaged current record, so the blocked-save flag
  // is lifted for this commit and put back only if the commit fails.
  const hadProblem = ctx.storageProblem;
  ctx.storageProblem = false;
  try {
    ctx.commit(plan.state, SINGLE_RESTORED);
  } catch (failure) {
    ctx.storageProblem = hadProblem;
    throw failure;
  }
}

/** The change listener of `#import-file`: restore, report, and always empty the selection. */
export async function onImportFile(ctx, input, _event, bridge = globalThis.QuintaraDesktop) {
  try {
    await restoreFromFile(ctx, input.files?.[0], bridge);
  } catch (failure) {
    ctx.toast(failureMessage(failure, String(failure)), true);
  } finally {
    input.value = "";
  }
}

export const actions = {
  export: (ctx) => exportBackup(ctx),
  import: (ctx) => ctx.document.getElementById("import-file")?.click(),
};
