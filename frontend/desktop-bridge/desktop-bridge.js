// QuintaraDesktop: saving a backup through the host, the restore confirmation, and whether either
// is under way (the update refuses to start while one is).

import { invoke } from './invoke.js';
import { buildRestoreConfirmation, maxMessageLength } from './restore-confirmation.js';

export const messages = Object.freeze({
  confirmationOpen: 'Já existe uma confirmação de restauração aberta.',
  cannotOpen: 'Não foi possível abrir a confirmação de restauração.',
  invalidMessage: 'Mensagem inválida.',
});

/** A bare failure text of the host, as an error that carries it. */
async function withMessage(answer) {
  try {
    return await answer;
  } catch (failure) {
    throw typeof failure === 'string' ? new Error(failure) : failure;
  }
}

/**
 * @param {{document?: () => Document | undefined}} [page] where the page document comes from
 *   (the global one by default)
 */
export function createDesktopBridge({ document = () => globalThis.document } = {}) {
  /** @type {Promise<unknown> | null} */
  let pendingSave = null;
  /** @type {HTMLDialogElement | null} */
  let restoreConfirmation = null;

  /**
   * Saves a backup text through the native save_backup; the answer comes back unchanged: true
   * (saved), false (cancelled), or the command's failure text as the rejection. While a save is
   * under way (its dialog open), another call gets that save's answer instead of a second
   * dialog: "Salvar backup" pressed twice is one save.
   * @param {string} content
   */
  function saveBackup(content) {
    if (pendingSave) return pendingSave;
    let save;
    try {
      save = Promise.resolve(invoke('save_backup', { content }));
    } catch (failure) {
      save = Promise.reject(failure);
    }
    const settled = () => {
      if (pendingSave === save) pendingSave = null;
    };
    // Registered before the caller's own handlers, so the save no longer counts when they run.
    save.then(settled, settled);
    pendingSave = save;
    return save;
  }

  /** @type {Promise<unknown> | null} */
  let pendingSpreadsheet = null;

  /**
   * Saves a CSV text for the accountant through the native save_spreadsheet, answered like
   * saveBackup: true, false, or the failure text as the rejection. A second call while the save
   * dialog is open gets the first call's answer.
   * @param {string} content
   */
  function saveSpreadsheet(content) {
    if (pendingSpreadsheet) return pendingSpreadsheet;
    let save;
    try {
      save = Promise.resolve(invoke('save_spreadsheet', { content }));
    } catch (failure) {
      save = Promise.reject(failure);
    }
    const settled = () => {
      if (pendingSpreadsheet === save) pendingSpreadsheet = null;
    };
    save.then(settled, settled);
    pendingSpreadsheet = save;
    return save;
  }

  function isBusy() {
    return restoreConfirmation !== null || pendingSave !== null || pendingSpreadsheet !== null;
  }

  /**
   * Asks the user to confirm a restore; resolves true for "Confirmar", false otherwise.
   * @param {string} message
   * @returns {Promise<boolean>}
   */
  async function confirmRestore(message) {
    if (restoreConfirmation) throw new Error(messages.confirmationOpen);
    const page = document();
    if (!page) throw new Error(messages.cannotOpen);
    if (typeof message !== 'string' || message.length > maxMessageLength) {
      throw new Error(messages.invalidMessage);
    }
    const { dialog, cancel } = buildRestoreConfirmation(page, message);
    return new Promise((resolve, reject) => {
      dialog.addEventListener(
        'close',
        () => {
          const confirmed = dialog.returnValue === 'confirm';
          dialog.remove();
          restoreConfirmation = null;
          resolve(confirmed);
        },
        { once: true },
      );
      restoreConfirmation = dialog;
      try {
        page.body.append(dialog);
        dialog.returnValue = '';
        dialog.showModal();
        cancel.focus({ preventScroll: true });
      } catch (error) {
        dialog.remove();
        restoreConfirmation = null;
        const cause =
          typeof (/** @type {any} */ (error)?.message) === 'string' ? /** @type {any} */ (error).message : '';
        reject(new Error(`${messages.cannotOpen} ${cause}`));
      }
    });
  }

  /**
   * The automatic snapshots the host keeps: {snapshots: [{id, takenAt, businesses}], problem}.
   * The host's failure texts become errors carrying them, so the page can show them.
   */
  function listSnapshots() {
    return withMessage(invoke('list_snapshots', {}));
  }

  /** One listed snapshot as the JSON text of a backup of every business, ready for the restore. */
  function readSnapshot(id) {
    return withMessage(invoke('read_snapshot', { id: String(id) }));
  }

  /** A snapshot of the stored businesses as they are now; the restore takes one first. */
  function takeSnapshot() {
    return withMessage(invoke('take_snapshot', {}));
  }

  return Object.freeze({
    saveBackup,
    isBusy,
    confirmRestore,
    listSnapshots,
    readSnapshot,
    takeSnapshot,
    saveSpreadsheet,
  });
}
