// Saving a backup of every business through the desktop bridge, and restoring from a file:
// either a full backup of all businesses or an older backup of a single business, which
// replaces only the current one. Both flows report through toasts and never throw to the
// action table.

export const BACKUP_KIND = "quintara-multi-backup";
export const BACKUP_MAX_BYTES = 100_000_000;

export const SAVED = "Backup de todos os negócios salvo.";
export const SAVE_FAILED = "Não foi possível salvar o backup.";
export const FILE_TOO_LARGE = "O backup deve ter até 100 MB.";
export const SINGLE_RESTORED = "Backup do negócio restaurado.";

/** The message of a failure that is an error object with one, else the fallback. */
export function failureMessage(failure, fallback) {
  const message = failure !== null && typeof failure === "object" ? failure.message : undefined;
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
 * The file's bytes read as JSON. The decoder drops a leading byte-order mark. Invalid UTF-8 is
 * refused rather than patched with replacement characters, which would otherwise pass
 * validation and silently change stored names.
 */
export function decodeBackup(bytes) {
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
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
    const names = backup.businesses.map((entry) => entry.state.settings.business);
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
  const state = rules.validateState(value);
  return {
    kind: "single",
    state,
    question:
      "Este é um backup antigo, de um único negócio. Restaurar “" +
      state.settings.business +
      "” substituirá somente o negócio atual “" +
      currentState.settings.business +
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
