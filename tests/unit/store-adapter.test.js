import { test } from 'node:test';
import assert from 'node:assert/strict';
import { STORAGE_UNAVAILABLE, createStorageAdapter } from '../../frontend/store/storage-adapter.js';
import {
  STORAGE_BAD_TEXT,
  STORAGE_FULL,
  STORAGE_READ_FAILED,
  STORAGE_READ_ONLY,
  STORAGE_WRITE_FAILED,
} from '../../frontend/store/storage-failures.js';
import { memoryStorage } from './store-fixtures.js';

/** The web storage's own shape: length and key(index), no keys(). */
function webStorage(initial) {
  const inner = memoryStorage(initial);
  return {
    getItem: inner.getItem,
    setItem: inner.setItem,
    removeItem: inner.removeItem,
    get length() {
      return inner.items.size;
    },
    key: (index) => [...inner.items.keys()][index] ?? null,
  };
}

test('the host’s durable storage is used when present, and localStorage is left alone', () => {
  const host = memoryStorage({ a: '1' });
  const local = webStorage({ b: '2' });
  const adapter = createStorageAdapter({ quintaraStorage: host, localStorage: local });
  adapter.setItem('c', '3');
  adapter.removeItem('a');
  assert.equal(adapter.getItem('c'), '3');
  assert.equal(adapter.getItem('a'), null);
  assert.deepEqual(adapter.keys(), ['c']);
  assert.deepEqual(local.getItem('c'), null);
});

test('localStorage serves when the host provides nothing, its keys enumerated', () => {
  const local = webStorage({ a: '1', b: '2' });
  const adapter = createStorageAdapter({ localStorage: local });
  adapter.setItem('c', '3');
  adapter.removeItem('a');
  assert.deepEqual(adapter.keys(), ['b', 'c']);
  assert.equal(adapter.getItem('a'), null);
});

test('an absent key reads as null even from a storage that answers undefined', () => {
  const host = { getItem: () => undefined, setItem() {}, removeItem() {}, keys: () => [] };
  assert.equal(createStorageAdapter({ quintaraStorage: host }).getItem('x'), null);
});

test('failures of the storage reach the caller by name, as pt-BR sentences, never in the engine’s words', () => {
  const cases = [
    ['setItem', 'QuotaExceededError', 'QuotaExceededError', STORAGE_FULL],
    ['setItem', 'NoModificationAllowedError', 'NoModificationAllowedError', STORAGE_READ_ONLY],
    ['setItem', 'InvalidCharacterError', 'InvalidCharacterError', STORAGE_BAD_TEXT],
    ['setItem', 'StorageError', 'StorageError', STORAGE_WRITE_FAILED],
    ['removeItem', 'Error', 'StorageError', STORAGE_WRITE_FAILED],
    ['compareAndSet', 'StorageError', 'StorageError', STORAGE_WRITE_FAILED],
    ['getItem', 'StorageError', 'StorageError', STORAGE_READ_FAILED],
    ['keys', 'SecurityError', 'SecurityError', STORAGE_READ_FAILED],
    ['usedBytes', 'TypeError', 'TypeError', STORAGE_READ_FAILED],
  ];
  for (const [method, thrown, name, sentence] of cases) {
    const refusal = Object.assign(new Error('attempt to write a readonly database'), { name: thrown });
    const fail = () => {
      throw refusal;
    };
    const host = { getItem: fail, setItem: fail, removeItem: fail, compareAndSet: fail, keys: fail, usedBytes: fail };
    const adapter = createStorageAdapter({ quintaraStorage: host });
    assert.throws(
      () => adapter[method]('k', null, 'v'),
      (error) => error.name === name && error.message === sentence && error.cause === refusal,
      `${method} ${thrown}`,
    );
  }
});

test('the host’s read-only storage is told to the page; other storages are writable', () => {
  const readOnly = { ...memoryStorage({}), isReadOnly: () => true };
  assert.equal(createStorageAdapter({ quintaraStorage: readOnly }).readOnly(), true);
  assert.equal(createStorageAdapter({ quintaraStorage: memoryStorage({}) }).readOnly(), false);
  assert.equal(createStorageAdapter({ localStorage: webStorage({}) }).readOnly(), false);
});

test('no storage at all fails each call, not the making of the adapter', () => {
  const adapter = createStorageAdapter({});
  assert.throws(() => adapter.getItem('k'), { message: STORAGE_UNAVAILABLE });
  assert.throws(() => adapter.keys(), { message: STORAGE_UNAVAILABLE });
});

test('compareAndSet writes only over the expected text, in the host storage or in localStorage', () => {
  const hostCalls = [];
  const host = { ...memoryStorage({ k: 'old' }), compareAndSet: (...args) => (hostCalls.push(args), true) };
  assert.equal(createStorageAdapter({ quintaraStorage: host }).compareAndSet('k', 'old', 'new'), true);
  assert.deepEqual(hostCalls, [['k', 'old', 'new']]);

  const local = webStorage({ k: 'old' });
  const adapter = createStorageAdapter({ localStorage: local });
  const cases = [
    ['another text', 'k', 'older', false, 'old'],
    ['the same text', 'k', 'old', true, 'mine'],
    ['nothing where a text is', 'k', null, false, 'mine'],
    ['nothing over nothing', 'absent', null, true, 'mine'],
  ];
  for (const [name, key, expected, writes, after] of cases) {
    assert.equal(adapter.compareAndSet(key, expected, 'mine'), writes, name);
    assert.equal(local.getItem(key), after, name);
  }
});
