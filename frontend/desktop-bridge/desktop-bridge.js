// QuintaraDesktop: saving a backup through the host, the restore confirmation, and whether either
// is under way (the update refuses to start while one is).

import { invoke } from './invoke.js';
import { buildRestoreConfirmation, maxMessageLength } from './restore-confirmation.js';

/**
 * The host's list of its automatic snapshots; `businesses` is not a whole number for a snapshot
 * it could not read, and `problem` names the failure of the last snapshot it tried to take.
 * @typedef {{snapshots: {id: string, takenAt: string, businesses: number | null}[], problem?: string}} SnapshotList
 */

export const messages = Object.freeze({
  confirmationOpen: 'Já existe uma confirmação de restauração aberta.',
  cannotOpen: 'Não foi possível abrir a confirmação de restauração.',
  invalidMessage: 'Mensagem inválida.',
});

/**
 * A bare failure text of the host, as an error that carries it.
 * @param {Promise<unknown>} answer what the host answers, as the caller documents it
 * @returns {Promise<any>}
 */
async function withMessage(answer) {
  try {
    return await answer;
  } catch (failure) {
    throw typeof failure === 'string' ? new Error(failure) : failure;
  }
}

// A backup crosses to the host in parts of at most this many characters: the host then never
// holds it as more than one copy, nor the bridge's message as a second one.
export const PART_LENGTH = 8 * 1024 * 1024;

/**
 * Where the part that starts at `start` ends: never between the two halves of one character.
 * @param {string} content
 * @param {number} start
 * @param {number} partLength
 */
function partEnd(content, start, partLength) {
  const end = start + partLength;
  const last = content.charCodeAt(end - 1);
  return last >= 0xd800 && last <= 0xdbff ? end - 1 : end;
}

/**
 * The pieces of a text cut into parts of at most `partLength` characters, in order.
 * @param {Iterable<string>} pieces
 * @param {number} partLength
 */
function* partsOf(pieces, partLength) {
  for (const piece of pieces) {
    let start = 0;
    while (piece.length - start > partLength) {
      const end = partEnd(piece, start, partLength);
      yield piece.slice(start, end);
      start = end;
    }
    yield start === 0 ? piece : piece.slice(start);
  }
}

/**
 * Hands every part but the last to save_backup_part, one at a time, and the last to
 * save_backup. `content` is the text, or its pieces in order, made as they are asked for.
 * @param {string | Iterable<string>} content
 * @param {number} partLength
 */
async function sendInParts(content, partLength) {
  const pieces = typeof content === 'string' ? [content] : content;
  if (typeof pieces?.[Symbol.iterator] !== 'function') return invoke('save_backup', { content });
  let held = '';
  let sent = 0;
  try {
    for (const part of partsOf(pieces, partLength)) {
      if (sent > 0 || held !== '') {
        await invoke('save_backup_part', { content: held });
        sent += 1;
      }
      held = part;
    }
  } catch (failure) {
    // Parts handed over for a save that ends here must not lead the next one.
    if (sent > 0) await invoke('discard_backup_parts', {}).catch(() => {});
    throw failure;
  }
  return invoke('save_backup', { content: held });
}

/**
 * A save through `send`; the answer comes back unchanged: true (saved), false (cancelled), or
 * the command's failure text as the rejection. While a save is under way (its dialog open),
 * another call gets that save's answer instead of a second dialog: a save button pressed twice
 * is one save.
 * @param {(content: any) => Promise<unknown>} send
 */
function joinedSave(send) {
  /** @type {Promise<unknown> | null} */
  let pending = null;
  return {
    /** @param {any} content */
    save(content) {
      if (pending) return pending;
      let save;
      try {
        save = Promise.resolve(send(content));
      } catch (failure) {
        save = Promise.reject(failure);
      }
      const settled = () => {
        if (pending === save) pending = null;
      };
      // Registered before the caller's own handlers, so the save no longer counts when they run.
      save.then(settled, settled);
      pending = save;
      return save;
    },
    underWay: () => pending !== null,
  };
}

/**
 * @param {{document?: () => Document | undefined, partLength?: number}} [page] where the page
 *   document comes from (the global one by default); the length of a backup's parts
 */
export function createDesktopBridge({ document = () => globalThis.document, partLength = PART_LENGTH } = {}) {
  const backups = joinedSave((content) => sendInParts(content, partLength));
  const spreadsheets = joinedSave(({ content, name }) =>
    invoke('save_spreadsheet', name === undefined ? { content } : { content, name }),
  );
  const images = joinedSave((content) => withMessage(invoke('save_image', { content })));
  /** @type {HTMLDialogElement | null} */
  let restoreConfirmation = null;

  /**
   * Saves a backup text through the native save_backup, a large one handed over in parts first
   * (see `joinedSave` for the answer).
   * @param {string | Iterable<string>} content the text, or its pieces in order
   */
  function saveBackup(content) {
    return backups.save(content);
  }

  /**
   * Saves a CSV text for the accountant through the native save_spreadsheet (see `joinedSave`).
   * @param {string} content
   * @param {string} [name] the file name its dialog proposes; the host uses it only when it is a
   *   plain file name ending in ".csv", never as a folder
   */
  function saveSpreadsheet(content, name) {
    return spreadsheets.save({ content, name });
  }

  function isBusy() {
    return restoreConfirmation !== null || backups.underWay() || spreadsheets.underWay() || images.underWay();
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
   * @returns {Promise<SnapshotList>}
   */
  function listSnapshots() {
    return withMessage(invoke('list_snapshots', {}));
  }

  /**
   * One listed snapshot as the JSON text of a backup of every business, ready for the restore.
   * @param {unknown} id
   * @returns {Promise<string>}
   */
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
    /** Saves a PNG image, given as base64, through the native save_image (see `joinedSave`). */
    saveImage: (/** @type {string} */ content) => images.save(content),
  });
}
