// The page's only door to durable key-value storage. In the application the host
// provides `quintaraStorage` (durable at once, not bound by the 5 MiB web quota); in a
// plain browser the web view's localStorage stands in. The backend is looked up on every
// call, so a storage that refuses access fails the one operation that needed it, and
// callers that may ignore such failures (the sidebar's preference) can. A failure of the
// storage itself reaches the caller as its pt-BR sentence (storage-failures.js).
//
// The host keeps a revision with every record, which a guarded save compares instead of the
// whole text: `getItem(key, true)` answers `{value, revision}` (revision 0: no record; null: a
// record written by a build that kept none) and `compareAndSet(key, revision, value)` writes only
// while the key still has that revision, answering the new one or false. localStorage keeps
// none: its records are guarded by their text, as every record was before revisions (a revision
// kept there would be one more key beside each record, seen by everything that lists the
// origin's storage).

import { storageFailure } from './storage-failures.js';

export const STORAGE_UNAVAILABLE = 'O armazenamento local não está disponível neste aplicativo.';

/** @param {any} scope */
function hostStorage(scope) {
  return scope.quintaraStorage ?? null;
}

/** @param {any} scope */
function webStorage(scope) {
  const storage = scope.localStorage;
  if (!storage) throw new Error(STORAGE_UNAVAILABLE);
  return storage;
}

/** @param {Storage} storage */
function localStorageKeys(storage) {
  const keys = [];
  for (let index = 0; index < storage.length; index += 1) keys.push(storage.key(index));
  return keys;
}

/**
 * Runs one call of the storage; its failure becomes the page's own.
 * @template T
 * @param {'read' | 'write'} access
 * @param {() => T} call
 * @returns {T}
 */
function attempt(access, call) {
  try {
    return call();
  } catch (failure) {
    throw storageFailure(failure, access);
  }
}

export function createStorageAdapter(scope = globalThis) {
  const backend = () => hostStorage(scope) ?? webStorage(scope);
  return Object.freeze({
    /**
     * The text of `key` (null: absent); given true, `{value, revision}`.
     * @param {string} key
     * @param {boolean} [withRevision]
     */
    getItem(key, withRevision = false) {
      const storage = backend();
      if (!withRevision) return attempt('read', () => storage.getItem(key) ?? null);
      if (storage === hostStorage(scope)) return attempt('read', () => storage.getItem(key, true) ?? null);
      return { value: attempt('read', () => storage.getItem(key) ?? null), revision: null };
    },
    /**
     * @param {string} key
     * @param {string} value
     */
    setItem(key, value) {
      const storage = backend();
      attempt('write', () => storage.setItem(key, value));
    },
    /** @param {string} key */
    removeItem(key) {
      const storage = backend();
      attempt('write', () => storage.removeItem(key));
    },
    /**
     * Writes `value` only while `key` holds `expected` (null: absent), as one step; answers
     * whether it wrote; given a revision for `expected`, answers the new one or false.
     * localStorage has no such step, but one page's script runs alone.
     * @param {string} key
     * @param {string | number | null} expected
     * @param {string} value
     */
    compareAndSet(key, expected, value) {
      const storage = backend();
      if (typeof storage.compareAndSet === 'function') {
        return attempt('write', () => storage.compareAndSet(key, expected, value));
      }
      // No revision is kept here, so none matches.
      if (typeof expected === 'number') return false;
      if (attempt('read', () => storage.getItem(key) ?? null) !== expected) return false;
      attempt('write', () => storage.setItem(key, value));
      return true;
    },
    /** Bytes the stored data takes on disk; null where the storage cannot tell (localStorage). */
    usedBytes() {
      const host = hostStorage(scope);
      return host && typeof host.usedBytes === 'function' ? attempt('read', () => host.usedBytes()) : null;
    },
    /** Every stored key, for whoever must account for all stored data. */
    keys() {
      const host = hostStorage(scope);
      if (host) return attempt('read', () => [...host.keys()]);
      const storage = webStorage(scope);
      return attempt('read', () => localStorageKeys(storage));
    },
    /**
     * Whether the stored data can only be read (the host found its folder cannot be written):
     * the page then says so once and saves nothing.
     */
    readOnly() {
      const host = hostStorage(scope);
      return Boolean(host && typeof host.isReadOnly === 'function' && host.isReadOnly() === true);
    },
  });
}
