// The page's only door to durable key-value storage. In the application the host
// provides `quintaraStorage` (durable at once, not bound by the 5 MiB web quota); in a
// plain browser the web view's localStorage stands in. The backend is looked up on every
// call, so a storage that refuses access fails the one operation that needed it, and
// callers that may ignore such failures (the sidebar's preference) can. A failure of the
// storage itself reaches the caller as its pt-BR sentence (storage-failures.js).
//
// Guarded saves compare a revision, not the whole text: `getItem(key, WITH_REVISION)` answers
// `{value, revision}` and `compareAndSet(key, revision, value)` writes only while the key still
// has that revision, answering the new one (or false). Revision 0 means "no record"; a revision
// of null means the record carries none (it was written by a version that kept none), and such a
// record is guarded by its text instead. Every write gives the key a new revision, so whatever
// holds an older one is refused. The host keeps the revision in the record's own row; here, over
// localStorage, it sits under a side key that only this adapter reads or lists.

import { storageFailure } from './storage-failures.js';

export const STORAGE_UNAVAILABLE = 'O armazenamento local não está disponível neste aplicativo.';

/** The second argument of getItem that asks for the revision too. */
export const WITH_REVISION = true;

const REVISION_PREFIX = 'quintara-revision:';
const revisionKey = (key) => REVISION_PREFIX + key;
const LARGEST_REVISION = Number.MAX_SAFE_INTEGER;

function hostStorage(scope) {
  return scope.quintaraStorage ?? null;
}

function webStorage(scope) {
  const storage = scope.localStorage;
  if (!storage) throw new Error(STORAGE_UNAVAILABLE);
  return storage;
}

function localStorageKeys(storage) {
  const keys = [];
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    if (!key.startsWith(REVISION_PREFIX)) keys.push(key);
  }
  return keys;
}

/**
 * A revision drawn at random from 1 to 2^53 - 1: several tabs share one localStorage and no counter
 * can be taken and raised in one step there, while two draws that agree are one chance in 2^53.
 */
function freshRevision(scope) {
  const [high, low] = (scope.crypto ?? globalThis.crypto).getRandomValues(new Uint32Array(2));
  return ((high & 0x1fffff) * 2 ** 32 + low) % LARGEST_REVISION || 1;
}

/**
 * The revision localStorage keeps for `key`: 0 when absent, null when the record has none. The
 * record itself is read only when no revision is there, so a guarded save never copies it.
 */
function webRevision(storage, key, value = undefined) {
  if (value === null) return 0;
  const text = storage.getItem(revisionKey(key));
  const revision = text === null ? NaN : Number(text);
  if (Number.isSafeInteger(revision) && revision > 0) return revision;
  return value === undefined && storage.getItem(key) === null ? 0 : null;
}

/**
 * Writes a record and its new revision to localStorage; answers the revision, or null when only
 * the record could be written (its side key is then removed, so every holder of the old revision
 * is refused, and the record is guarded by its text until it is written again).
 */
function webWrite(scope, storage, key, value) {
  storage.setItem(key, value);
  const revision = freshRevision(scope);
  try {
    storage.setItem(revisionKey(key), String(revision));
    return revision;
  } catch {
    storage.removeItem(revisionKey(key));
    return null;
  }
}

/** Runs one call of the storage; its failure becomes the page's own. */
function attempt(access, call) {
  try {
    return call();
  } catch (failure) {
    throw storageFailure(failure, access);
  }
}

export function createStorageAdapter(scope = globalThis) {
  return Object.freeze({
    /** The text of `key` (null: absent); with WITH_REVISION, `{value, revision}`. */
    getItem(key, withRevision = false) {
      const host = hostStorage(scope);
      if (host) return attempt('read', () => (withRevision ? host.getItem(key, true) : host.getItem(key)) ?? null);
      const storage = webStorage(scope);
      const value = attempt('read', () => storage.getItem(key) ?? null);
      if (!withRevision) return value;
      return { value, revision: attempt('read', () => webRevision(storage, key, value)) };
    },
    setItem(key, value) {
      const host = hostStorage(scope);
      if (host) return void attempt('write', () => host.setItem(key, value));
      const storage = webStorage(scope);
      attempt('write', () => webWrite(scope, storage, key, value));
    },
    removeItem(key) {
      const host = hostStorage(scope);
      if (host) return void attempt('write', () => host.removeItem(key));
      const storage = webStorage(scope);
      attempt('write', () => {
        storage.removeItem(key);
        storage.removeItem(revisionKey(key));
      });
    },
    /**
     * Writes `value` only while `key` holds `expected` (null: absent), as one step; answers
     * whether it wrote. With a revision for `expected` (a number; 0: absent), writes only while
     * the key has that revision and answers the new one, or false. localStorage has no such
     * step, but one page's script runs alone.
     */
    compareAndSet(key, expected, value) {
      const host = hostStorage(scope);
      if (host && typeof host.compareAndSet === 'function') {
        return attempt('write', () => host.compareAndSet(key, expected, value));
      }
      const storage = host ?? webStorage(scope);
      if (typeof expected === 'number') {
        const revision = host ? null : attempt('read', () => webRevision(storage, key));
        if (revision !== expected) return false;
        return attempt('write', () => webWrite(scope, storage, key, value)) ?? false;
      }
      if (attempt('read', () => storage.getItem(key) ?? null) !== expected) return false;
      if (host) attempt('write', () => host.setItem(key, value));
      else attempt('write', () => webWrite(scope, storage, key, value));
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
