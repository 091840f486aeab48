// The business store over the real web storage of Chromium, whose quota is the limit a
// full restore can run into: a refused restore must leave every stored key as it was.

import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { build } from 'esbuild';
import { repoRoot, useBrowser } from './harness.js';

const browser = useBrowser();
const scripts = { rules: '', adapter: '' };

before(async () => {
  // The rules object as the page gets it, and the page's storage adapter.
  scripts.rules = await readFile(path.join(browser.root, 'domain-and-store.js'), 'utf8');
  const adapter = await build({
    entryPoints: [path.join(repoRoot, 'frontend/store/storage-adapter.js')],
    bundle: true,
    format: 'iife',
    globalName: 'StorageAdapter',
    write: false,
    logLevel: 'error',
  });
  scripts.adapter = `(() => { ${adapter.outputFiles[0].text}; globalThis.StorageAdapter = StorageAdapter; })()`;
});

/** Opens a page of the served origin with the rules and the adapter loaded and storage empty. */
async function storagePage() {
  const { page } = await browser.openPage({ path: 'domain-and-store.js' });
  await page.evaluate(scripts.rules);
  await page.evaluate(scripts.adapter);
  return page;
}

// Runs in the page: a valid state of about `size` characters of JSON, made of cash entries.
function installFixtures() {
  const note = 'Venda de bolo de cenoura com cobertura de chocolate, entrega no bairro São João '.repeat(2);
  globalThis.stateOfSize = (name, size) => {
    const state = Quintara.emptyBusiness(name);
    const entry = (n) => ({
      id: `cash-${n}`,
      date: '2024-05-10',
      income: 12.5,
      outflow: 0,
      note,
      paymentMethod: 'pix',
    });
    const perEntry = JSON.stringify(entry(10000)).length + 1;
    state.cash = Array.from({ length: Math.floor(size / perEntry) }, (_, n) => entry(n));
    return Quintara.validateState(state);
  };
  globalThis.snapshot = () => {
    const all = new Map();
    for (let index = 0; index < localStorage.length; index += 1) {
      const key = localStorage.key(index);
      all.set(key, localStorage.getItem(key));
    }
    return all;
  };
  globalThis.sameAs = (before) => {
    const now = snapshot();
    return now.size === before.size && [...before].every(([key, text]) => now.get(key) === text);
  };
}

test('a restore whose records exceed the quota fails with the storage’s error and leaves every key as it was', async () => {
  const page = await storagePage();
  await page.evaluate(installFixtures);
  const outcome = await page.evaluate(() => {
    const root = 'quintara-comercial-v1';
    const storage = StorageAdapter.createStorageAdapter();
    const store = Quintara.createBusinessStore(storage, root, Quintara.seed);
    store.load();
    store.save(stateOfSize('Doceria', 200));
    store.create('Café');
    store.save(stateOfSize('Café', 1_500_000));
    localStorage.setItem(root + ':sidebar-collapsed', 'true');
    const before = snapshot();

    const backup = {
      kind: 'quintara-multi-backup',
      version: 1,
      activeId: 'primary',
      businesses: [
        { id: 'primary', state: stateOfSize('Doceria', 1_500_000) },
        { id: 'business-b', state: stateOfSize('Brechó', 1_500_000) },
        { id: store.currentId, state: stateOfSize('Café', 2_500_000) },
      ],
    };
    const served = store.currentId;
    let failure = null;
    try {
      store.restoreAll(backup);
    } catch (error) {
      failure = { name: error.name, isDomException: error instanceof DOMException };
    }
    let direct = null;
    try {
      localStorage.setItem('too-much', 'x'.repeat(6_000_000));
    } catch (error) {
      direct = error.name;
    }
    return {
      failure,
      direct,
      unchanged: sameAs(before),
      keys: [...before.keys()].sort(),
      storedChars: [...before].reduce((sum, [key, text]) => sum + key.length + text.length, 0),
      stillServes: store.currentId === served,
    };
  });
  assert.equal(outcome.direct, 'QuotaExceededError');
  assert.deepEqual(outcome.failure, { name: 'QuotaExceededError', isDomException: true });
  assert.ok(outcome.unchanged, 'every key keeps its text');
  assert.equal(outcome.keys.length, 4);
  assert.ok(outcome.storedChars > 1_400_000, `${outcome.storedChars} characters stored before`);
  assert.ok(outcome.stillServes);
});

test('a restore that fits replaces the records in the real storage and opens the active business', async () => {
  const page = await storagePage();
  await page.evaluate(installFixtures);
  const names = await page.evaluate(() => {
    const storage = StorageAdapter.createStorageAdapter();
    const store = Quintara.createBusinessStore(storage, 'quintara-comercial-v1', Quintara.seed);
    store.load();
    store.restoreAll({
      kind: 'quintara-multi-backup',
      version: 1,
      activeId: 'business-b',
      businesses: [
        { id: 'primary', state: stateOfSize('Doceria', 1_000_000) },
        { id: 'business-b', state: stateOfSize('Brechó', 1_000_000) },
      ],
    });
    const reopened = Quintara.createBusinessStore(storage, 'quintara-comercial-v1', Quintara.seed);
    return [reopened.load().id, reopened.list().map((row) => row.name)];
  });
  assert.deepEqual(names, ['business-b', ['Doceria', 'Brechó']]);
});
