// Small factories for the business store's tests: storages that can be inspected
// and made to fail, and a clock with predictable ids.

import { createBusinessStore, emptyBusiness } from '../../frontend/store/business-store.js';
import { seed } from '../../frontend/domain/state.js';
import { storeMembers } from '../../frontend/store/index.js';
import { createDataSafety } from '../../frontend/desktop-updater/safety.js';

export const ROOT = 'quintara-comercial-v1';
export const REGISTRY_KEY = ROOT + ':businesses-v1';

export const keyOf = (id) => (id === 'primary' ? ROOT : `${ROOT}:business:${id}`);

/** A storage held in a Map; `snapshot()` gives every key and text, sorted, to compare. */
export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
    keys: () => [...items.keys()],
    snapshot: () => Object.fromEntries([...items].sort(([a], [b]) => (a < b ? -1 : 1))),
  };
}

export class StorageRefused extends Error {
  constructor() {
    super('The quota has been exceeded.');
    this.name = 'QuotaExceededError';
  }
}

/**
 * Wraps a storage so that writes (setItem and removeItem, counted from 1 once armed)
 * fail: only the k-th one, or every one from the k-th on.
 */
export function failingStorage(inner, { failOn = Infinity, failFrom = Infinity } = {}) {
  let writes = 0;
  let armed = false;
  const attempt = () => {
    if (!armed) return;
    writes += 1;
    if (writes === failOn || writes >= failFrom) throw new StorageRefused();
  };
  return {
    ...inner,
    setItem(key, value) {
      attempt();
      inner.setItem(key, value);
    },
    removeItem(key) {
      attempt();
      inner.removeItem(key);
    },
    arm() {
      armed = true;
      writes = 0;
    },
    get writes() {
      return writes;
    },
  };
}

/** A storage that refuses any setItem that would take its texts past `limit` characters. */
export function quotaStorage(inner, limit) {
  const used = () => [...inner.items].reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  return {
    ...inner,
    setItem(key, value) {
      const previous = inner.items.get(key);
      const growth = key.length + value.length - (previous === undefined ? 0 : key.length + previous.length);
      if (used() + growth > limit) throw new StorageRefused();
      inner.setItem(key, value);
    },
  };
}

export function testClock() {
  let next = 0;
  return {
    today: () => '2024-05-10',
    now: () => Date.UTC(2024, 4, 10, 12, 30, 15, 250),
    id: (prefix) => `${prefix}-00000000-0000-4000-8000-${String((next += 1)).padStart(12, '0')}`,
  };
}

export function makeStore(storage = memoryStorage(), clock = testClock()) {
  return createBusinessStore(storage, ROOT, seed, clock);
}

export function named(name) {
  return emptyBusiness(name);
}

export function registryText({ activeId = 'primary', entries }) {
  return JSON.stringify({ kind: 'quintara-businesses', version: 1, activeId, entries });
}

export function entry(id, name) {
  return { id, key: keyOf(id), name };
}

/** A storage holding the given businesses ({id: name}) and a registry of them. */
export function storageWith(businesses, activeId = 'primary') {
  const initial = {};
  for (const [id, name] of Object.entries(businesses)) initial[keyOf(id)] = JSON.stringify(named(name));
  initial[REGISTRY_KEY] = registryText({
    activeId,
    entries: Object.entries(businesses).map(([id, name]) => entry(id, name)),
  });
  return memoryStorage(initial);
}

export function backupOf(businesses, activeId = 'primary') {
  return {
    kind: 'quintara-multi-backup',
    version: 1,
    exportedAt: '2024-05-10T12:30:15.250Z',
    activeId,
    businesses: Object.entries(businesses).map(([id, state]) => ({
      id,
      state: typeof state === 'string' ? named(state) : state,
    })),
  };
}

/** The update safety over `storage`, in a page with nothing under way. */
export function safetyOver(storage) {
  const window = {
    document: { querySelectorAll: () => [], getElementById: () => null },
    QuintaraProfile: { key: ROOT, seed },
    Quintara: storeMembers,
  };
  return createDataSafety(window, { storage });
}
