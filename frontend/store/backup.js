// The backup of every business, and the all-or-nothing write that restores it.

import { fail, validateState } from '../domain/state.js';
import { checkArchivedBusiness, messages as archiveMessages } from '../domain/archive-view.js';
import { validateAccounting } from '../domain/accounting.js';
import { MAX_BUSINESSES, PRIMARY_ID, isRecord, readText, validBusinessId } from './registry.js';

import { BACKUP_KIND } from '../domain/limits.js';

export { BACKUP_KIND };

/**
 * A backup of every business, as validated: each business with its state, and its accounting
 * record and archive records when it has them.
 * @typedef {object} Backup
 * @property {string} kind
 * @property {number} version
 * @property {string} exportedAt
 * @property {string} activeId
 * @property {{id: string, state: import('../domain/types.js').BusinessState, accounting?: unknown, archives?: {id: string, record: unknown}[]}[]} businesses
 */

export const INVALID_BACKUP = 'Este arquivo não é um backup válido de todos os negócios.';
export const RESTORE_INTERRUPTED =
  'A restauração foi interrompida por falta de acesso ao armazenamento. Guarde o backup, feche o Quintara e abra-o de novo antes de continuar.';

/**
 * Returns the backup itself when it is a valid record of all businesses. Its
 * structure is judged as a whole first; then each element completely (id, then
 * state) before the next, so the first broken element decides the message.
 * @param {any} backup a backup as read from its file
 * @returns {Backup}
 */
export function validateBusinessBackup(backup) {
  validateBackupStructure(backup);
  for (const business of backup.businesses) validateBackupEntry(business);
  return backup;
}

/**
 * The first half of the validation, for a backup read one business at a time: the backup as a
 * whole, where each business need only show whether it is a record and its id.
 * @param {any} backup
 * @returns {any}
 */
export function validateBackupStructure(backup) {
  if (!structureHolds(backup)) throw new Error(INVALID_BACKUP);
  return backup;
}

/**
 * The second half: one business of the backup, complete.
 * @param {any} business
 * @returns {any}
 */
export function validateBackupEntry(business) {
  if (!isRecord(business) || !validBusinessId(business.id)) throw new Error(INVALID_BACKUP);
  const state = validateState(business.state);
  if (state.archive !== undefined || 'archives' in business) archivedWhole(state, business.archives);
  if ('accounting' in business && !soundAccounting(business.accounting)) throw new Error(INVALID_BACKUP);
  return business;
}

/**
 * A business whose closed periods live in archive records travels with every one of them, as
 * `archives: [{id, record}]`: exactly the records its manifest names, each the one its entry
 * describes, and the whole history they make with the live state sound. A business without a
 * manifest carries none.
 * @param {import('../domain/types.js').BusinessState} state
 * @param {unknown} archives
 */
function archivedWhole(state, archives) {
  if (state.archive === undefined || !Array.isArray(archives)) fail(archiveMessages.archives);
  const texts = new Map();
  for (const archive of archives) {
    if (!isRecord(archive) || typeof archive.id !== 'string' || texts.has(archive.id)) fail(archiveMessages.archives);
    texts.set(archive.id, JSON.stringify(archive.record));
  }
  checkArchivedBusiness(state, texts);
}

/**
 * What the restore writes for one validated business: the text of its state, or, when it has
 * archive records, that text and each record's text by its id (the text it was stored as).
 * @returns {string | {state: string, archives: {id: string, text: string}[]}}
 * @param {{state: unknown} | {state: unknown, archives: {id: string, record: unknown}[]}} business
 */
export function storedTexts(business) {
  const state = JSON.stringify(business.state);
  if (!('archives' in business)) return state;
  return { state, archives: business.archives.map(({ id, record }) => ({ id, text: JSON.stringify(record) })) };
}

// A business's record for its accountant travels beside its state, as a member that readers
// written before it existed pass over.
/** @param {unknown} record */
function soundAccounting(record) {
  try {
    validateAccounting(record);
    return true;
  } catch {
    return false;
  }
}

/** @param {any} backup */
function structureHolds(backup) {
  if (!isRecord(backup) || backup.kind !== BACKUP_KIND || backup.version !== 1) return false;
  const { businesses } = backup;
  if (!Array.isArray(businesses) || businesses.length < 1 || businesses.length > MAX_BUSINESSES) return false;
  // An element that is not a record, or a record without an id, has no id to clash with.
  const ids = businesses.filter((business) => isRecord(business) && 'id' in business).map((business) => business.id);
  if (new Set(ids).size !== ids.length) return false;
  if (ids.filter((id) => id === PRIMARY_ID).length !== 1) return false;
  return ids.includes(backup.activeId);
}

/**
 * @param {object[]} businesses
 * @param {string} activeId
 * @param {string} exportedAt
 */
export function makeBackup(businesses, activeId, exportedAt) {
  return validateBusinessBackup({ kind: BACKUP_KIND, version: 1, exportedAt, activeId, businesses });
}

/**
 * Writes every record, then the registry. `textAt(index)` gives the text of `keys[index]` just
 * before it is written (and may throw, which fails the write), so that only one new record is
 * held at a time. Each old text is read just before its record is overwritten and kept as UTF-8
 * bytes (for the large records of a restore, a half or a quarter of the text the engine would
 * hold), so the undo never holds every old record as text at once. When a write fails, the keys
 * are put back as they were: new keys are removed first, so that their space is free before old
 * texts are written back, and the registry is set back last. If putting back fails too, the
 * storage may hold a mixture, and the user is told to keep the backup.
 * @param {import('./registry.js').KeyValueStorage} storage
 * @param {string[]} keys
 * @param {(index: number) => string} textAt
 * @param {string} registryKey
 * @param {string} registryText
 */
export function writeAllOrNothing(storage, keys, textAt, registryKey, registryText) {
  const registryBefore = readText(storage, registryKey);
  const before = new Map();
  const written = [];
  try {
    for (const [index, key] of keys.entries()) {
      const text = textAt(index);
      if (!before.has(key)) before.set(key, kept(readText(storage, key)));
      storage.setItem(key, text);
      written.push(key);
    }
    storage.setItem(registryKey, registryText);
  } catch (failure) {
    undo(storage, written, before, registryKey, registryBefore);
    throw failure;
  }
}

/**
 * An old text as it is kept for the undo: null (no record), its UTF-8 bytes, or itself.
 * @param {(string & {isWellFormed?: () => boolean}) | null} text
 * @returns {string | Uint8Array | null}
 */
function kept(text) {
  // A text that is not well-formed UTF-16 would not come back the same from UTF-8 bytes.
  if (text === null || typeof text.isWellFormed !== 'function' || !text.isWellFormed()) return text;
  return new TextEncoder().encode(text);
}

/** @param {string | Uint8Array} old */
function textOf(old) {
  return typeof old === 'string' ? old : new TextDecoder('utf-8', { ignoreBOM: true }).decode(old);
}

/**
 * @param {import('./registry.js').KeyValueStorage} storage
 * @param {string[]} written
 * @param {Map<string, any>} before each old text as `kept` keeps it
 * @param {string} registryKey
 * @param {string | null} registryBefore
 */
function undo(storage, written, before, registryKey, registryBefore) {
  try {
    for (const key of written) if (before.get(key) === null) storage.removeItem(key);
    for (const key of written) if (before.get(key) !== null) storage.setItem(key, textOf(before.get(key)));
    if (readText(storage, registryKey) !== registryBefore) {
      if (registryBefore === null) storage.removeItem(registryKey);
      else storage.setItem(registryKey, registryBefore);
    }
  } catch {
    throw new Error(RESTORE_INTERRUPTED);
  }
}
