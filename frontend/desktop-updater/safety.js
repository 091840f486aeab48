// The update safety: refuses while the user is in the middle of something or storage is failing,
// makes the backup of every business that must be saved before anything is downloaded, and tells
// whether the stored data changed since. It keeps no state and never writes to real storage.
import { createStorageAdapter } from "../store/storage-adapter.js";

export const safetyMessages = Object.freeze({
  busy: "Conclua ou cancele o cadastro, venda, pagamento, backup ou restauração em andamento antes de atualizar.",
  storage:
    "O armazenamento apresenta um problema. Resolva o salvamento dos dados e exporte um backup antes de atualizar.",
  unconfirmed:
    "Não foi possível confirmar os dados salvos. Confira seu armazenamento e exporte um backup antes de atualizar.",
  invalid: "Não foi possível validar todos os negócios salvos. Exporte e confira seu backup antes de atualizar.",
  changed:
    "Os dados mudaram desde o backup. Verifique novamente a atualização e salve um novo backup antes de instalar.",
});

/**
 * A refusal whose sentence the controller shows unchanged.
 * @param {string} message
 */
export function blocked(message) {
  return Object.assign(new Error(message), { userMessage: message });
}

/** An adapter over an in-memory copy, so the safety's store never reaches real storage. */
function memoryAdapter(/** @type {Map<string, string>} */ map) {
  return Object.freeze({
    getItem: (/** @type {string} */ key) => (map.has(key) ? /** @type {string} */ (map.get(key)) : null),
    setItem: (/** @type {string} */ key, /** @type {string} */ value) => void map.set(key, String(value)),
    removeItem: (/** @type {string} */ key) => void map.delete(key),
    keys: () => [...map.keys()],
  });
}

/**
 * @param {any} window the page's global scope
 * @param {{storage?: ReturnType<typeof createStorageAdapter>}} [options]
 */
export function createDataSafety(window, { storage = createStorageAdapter(window) } = {}) {
  const document = window.document;

  function assertIdle() {
    const otherDialog = [...document.querySelectorAll("dialog[open]")].some(
      (dialog) => dialog.id !== "desktop-update-dialog",
    );
    const importFile = document.getElementById("import-file");
    const importing = Boolean(importFile?.files && importFile.files.length > 0);
    const bridgeBusy = Boolean(window.QuintaraDesktop?.isBusy?.());
    if (otherDialog || importing || bridgeBusy) throw blocked(safetyMessages.busy);
    if (document.getElementById("storage-status")?.classList.contains("storage-error")) {
      throw blocked(safetyMessages.storage);
    }
  }

  function prepareBackup() {
    assertIdle();
    const profile = window.QuintaraProfile ?? {};
    const root = String(profile.key ?? "");
    /** @type {Map<string, string>} */
    const copy = new Map();
    try {
      for (const key of storage.keys()) {
        const value = storage.getItem(key);
        if (value !== null) copy.set(key, value);
      }
    } catch {
      throw blocked(safetyMessages.storage);
    }
    const selected = [...copy.keys()]
      .filter((key) => key === root || key.startsWith(`${root}:`))
      .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    if (!copy.has(root) && selected.length > 0) throw blocked(safetyMessages.unconfirmed);
    const fingerprint = JSON.stringify(selected.map((key) => [key, copy.get(key)]));
    let backup;
    try {
      const rules = window.Quintara;
      const store = rules.createBusinessStore(memoryAdapter(copy), root, profile.seed);
      store.load();
      backup = store.exportAll();
      rules.validateBusinessBackup(backup);
    } catch {
      throw blocked(safetyMessages.invalid);
    }
    return { content: JSON.stringify(backup, null, 2), fingerprint };
  }

  /** @param {string} fingerprint */
  function assertUnchanged(fingerprint) {
    if (prepareBackup().fingerprint !== fingerprint) throw blocked(safetyMessages.changed);
  }

  return Object.freeze({ assertIdle, prepareBackup, assertUnchanged });
}
