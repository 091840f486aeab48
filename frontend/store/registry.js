// The registry: the stored list of businesses and the one that opens at start.
// Keys are derived from the root key here and nowhere else.

import { isVisibleName } from '../domain/names.js';

export const REGISTRY_KIND = 'quintara-businesses';
export const PRIMARY_ID = 'primary';
export const MAX_BUSINESSES = 20;
export const NAME_LIMIT = 100;

export const REGISTRY_UNREADABLE =
  'Não foi possível ler a lista de negócios. Seus dados foram preservados; não crie novos cadastros neste aplicativo até recuperar a lista.';

const ID_PATTERN = /^[A-Za-z0-9-]{1,100}$/;

/** @typedef {{id: string, key: string, name: string}} RegistryEntry */
/** @typedef {{kind: string, version: number, activeId: string, entries: RegistryEntry[]}} Registry */

/**
 * The key-value storage of the businesses: the page's adapter (storage-adapter.js), or a map in
 * memory standing in for it, which keeps no revisions and may lack the optional members.
 * @typedef {object} KeyValueStorage
 * @property {(key: string, withRevision?: boolean) => any} getItem the text (null or undefined:
 *   absent); given true, where revisions are kept, `{value, revision}`
 * @property {(key: string, value: string) => void} setItem
 * @property {(key: string) => void} removeItem
 * @property {(key: string, expected: string | number | null, value: string) => boolean | number} compareAndSet
 *   absent from a map in memory, which keeps no revisions: it is called without a check only
 *   with a revision that was read
 * @property {() => number | null} [usedBytes]
 * @property {() => Iterable<string>} [keys]
 */

/** @param {string} root */
export function registryKeyOf(root) {
  return root + ':businesses-v1';
}

/**
 * @param {string} root
 * @param {string} id
 */
export function businessKeyOf(root, id) {
  return id === PRIMARY_ID ? root : root + ':business:' + id;
}

/**
 * The key of a business's record for its accountant and its Pix reminders.
 * @param {string} root
 * @param {string} id
 */
export function accountingKeyOf(root, id) {
  return root + ':accounting:' + id;
}

/**
 * The key of the record kept beside a business while sync is on (sync-record.js): absent for a
 * business that does not sync.
 * @param {string} root
 * @param {string} id
 */
export function syncKeyOf(root, id) {
  return root + ':sync:' + id;
}

/**
 * The key of one archive record of a business: written once, never changed, and named only by
 * that business's manifest, so it sits under the business's own id.
 * @param {string} root
 * @param {string} businessId
 * @param {string} archiveId
 */
export function archiveKeyOf(root, businessId, archiveId) {
  return `${root}:archive:${businessId}:${archiveId}`;
}

/**
 * @param {unknown} value
 * @returns {value is Record<string, any>}
 */
export function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * @param {unknown} id
 * @returns {id is string}
 */
export function validBusinessId(id) {
  return typeof id === 'string' && ID_PATTERN.test(id);
}

/**
 * @param {unknown} name
 * @returns {name is string}
 */
export function validBusinessName(name) {
  return isVisibleName(name, NAME_LIMIT);
}

/**
 * Storage answers absent keys with null; an in-memory map may answer undefined.
 * @param {KeyValueStorage} storage
 * @param {string} key
 * @returns {string | null}
 */
export function readText(storage, key) {
  const text = storage.getItem(key);
  return text === undefined ? null : text;
}

/**
 * The text of `key` with its revision (0: absent) where the storage keeps revisions; the
 * revision is null where it keeps none, or where the record was written by a version that did
 * not (such a record is guarded by its text).
 * @returns {{text: string | null, revision: number | null}}
 * @param {KeyValueStorage} storage
 * @param {string} key
 */
export function readRevised(storage, key) {
  const reading = storage.getItem(key, true);
  if (reading !== null && typeof reading === 'object') {
    const revision = Number.isSafeInteger(reading.revision) ? reading.revision : null;
    return { text: reading.value ?? null, revision };
  }
  return { text: reading ?? null, revision: null };
}

/**
 * @param {string} root
 * @param {string} seedName
 * @returns {Registry}
 */
export function defaultRegistry(root, seedName) {
  return {
    kind: REGISTRY_KIND,
    version: 1,
    activeId: PRIMARY_ID,
    entries: [{ id: PRIMARY_ID, key: root, name: seedName }],
  };
}

/**
 * Parses and checks a stored registry text. The rules run in a fixed order so that
 * the same broken text always fails the same way; a text that is not JSON at all
 * fails with the JSON reader's own error.
 * @param {string} text
 * @param {string} root
 * @returns {Registry}
 */
export function parseRegistry(text, root) {
  const registry = JSON.parse(text);
  if (!registryHolds(registry, root)) throw new Error(REGISTRY_UNREADABLE);
  return registry;
}

/**
 * @param {unknown} registry
 * @param {string} root
 */
function registryHolds(registry, root) {
  if (!isRecord(registry)) return false;
  if (registry.kind !== REGISTRY_KIND || registry.version !== 1) return false;
  const { entries } = registry;
  if (!Array.isArray(entries) || entries.length < 1 || entries.length > MAX_BUSINESSES) return false;
  if (!entries.every(isRecord)) return false;
  if (!entries.some((entry) => entry.id === registry.activeId)) return false;
  if (entries.filter((entry) => entry.id === PRIMARY_ID && entry.key === root).length !== 1) return false;
  if (new Set(entries.map((entry) => entry.id)).size !== entries.length) return false;
  if (new Set(entries.map((entry) => entry.key)).size !== entries.length) return false;
  return entries.every(
    (entry) =>
      validBusinessId(entry.id) &&
      entry.key === businessKeyOf(root, entry.id) &&
      validBusinessName(entry.name),
  );
}
