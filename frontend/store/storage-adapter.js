// The page's only door to durable key-value storage. In the application the host
// provides `quintaraStorage` (durable at once, not bound by the 5 MiB web quota); in a
// plain browser the web view's localStorage stands in. The backend is looked up on every
// call, so a storage that refuses access fails the one operation that needed it, and
// callers that may ignore such failures (the sidebar's preference) can.

export const STORAGE_UNAVAILABLE = 'O armazenamento local não está disponível neste aplicativo.';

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
  for (let index = 0; index < storage.length; index += 1) keys.push(storage.key(index));
  return keys;
}

export function createStorageAdapter(scope = globalThis) {
  const backend = () => hostStorage(scope) ?? webStorage(scope);
  return Object.freeze({
    getItem(key) {
      return backend().getItem(key) ?? null;
    },
    setItem(key, value) {
      backend().setItem(key, value);
    },
    removeItem(key) {
      backend().removeItem(key);
    },
    /**
     * Writes `value` only while `key` holds `expected` (null: absent), as one step; answers
     * whether it wrote. localStorage has no such step, but one page's script runs alone.
     */
    compareAndSet(key, expected, value) {
      const storage = backend();
      if (typeof storage.compareAndSet === 'function') return storage.compareAndSet(key, expected, value);
      if ((storage.getItem(key) ?? null) !== expected) return false;
      storage.setItem(key, value);
      return true;
    },
    /** Bytes the stored data takes on disk; null where the storage cannot tell (localStorage). */
    usedBytes() {
      const host = hostStorage(scope);
      return host && typeof host.usedBytes === 'function' ? host.usedBytes() : null;
    },
    /** Every stored key, for whoever must account for all stored data. */
    keys() {
      const host = hostStorage(scope);
      return host ? [...host.keys()] : localStorageKeys(webStorage(scope));
    },
  });
}
