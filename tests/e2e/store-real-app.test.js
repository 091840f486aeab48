// The business store over the application's own durable storage, in the real application:
// two instances on one data folder, the largest installation the limits allow, and a storage
// that runs out of space during a commit and during a restore of every business.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { build } from 'esbuild';
import { repoRoot, useApp } from './harness.js';
import { click, createBusiness, launchLoaded as launchOn, submitRevenue, textOf, waitForText } from './page-actions.js';
import { generateState } from '../../bench/state-generator.js';

const e2e = useApp();
const ROOT = 'quintara-comercial-v1';
const identifier = 'br.com.quintara.desktop';
const storageFolder = (dataHome) => path.join(dataHome, identifier, 'WebView2', 'storage');

const SAVED_COSTS = 'Custos atualizados. O histórico de vendas foi preservado.';
const CONFLICT =
  'Este negócio foi alterado em outra janela do Quintara. Recarregue os dados antes de salvar para não sobrescrever as alterações mais recentes.';
const NO_SPACE = 'Não há espaço para salvar os dados neste computador. Libere espaço em disco e tente novamente.';

// ── Driving the page ──────────────────────────────────────────────────────────────────────

const launchLoaded = (options) => launchOn(e2e, options);

/** Runs a script in the page that may take minutes (the client's own limit is 30 s). */
async function inPage(app, script, args = [], timeoutMs = 600_000) {
  await app.session.setTimeouts({ script: timeoutMs });
  return app.session.send('POST', '/execute/sync', { script, args }, timeoutMs + 5_000);
}

/** Every stored key and its text. */
const storedKeys = (session) =>
  session.executeScript('return Object.fromEntries(quintaraStorage.keys().map((k) => [k, quintaraStorage.getItem(k)]));');

// ── A storage of 1 MiB ───────────────────────────────────────────────────────────────────

/** Mounts a 1 MiB file system on the data folder's storage; null when that needs root. */
function smallStorage(dataHome) {
  const folder = storageFolder(dataHome);
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m,mode=0700', 'tmpfs', folder], { stdio: 'ignore' });
  } catch {
    return null;
  }
  return {
    /** More room, as a user who freed disk space. */
    grow: () => execFileSync('mount', ['-o', 'remount,size=16m', folder], { stdio: 'ignore' }),
    release: () => execFileSync('umount', ['--lazy', folder], { stdio: 'ignore' }),
  };
}

/**
 * Runs body(dataHome, storage) on a fresh data folder whose storage holds 1 MiB, then ends every
 * application and releases the storage; skips the test where mounting needs root.
 */
async function onSmallStorage(t, body) {
  const dataHome = e2e.tempFolder();
  const storage = smallStorage(dataHome);
  if (!storage) {
    t.skip('mounting a small file system needs root');
    return;
  }
  try {
    await body(dataHome, storage);
  } finally {
    await e2e.endAll({ shared: true });
    storage.release();
  }
}

/** A valid business of about `sales` × 500 characters of JSON. */
function businessOf(name, sales, seed = 1) {
  const state = generateState({ materials: 20, products: 30, sales, cash: 50, customers: 20, creditShare: 0.1 }, seed);
  state.settings.business = name;
  return state;
}

// ── The tests ─────────────────────────────────────────────────────────────────────────────

test('of two instances on one data folder, the second to save is refused and the first one’s record stays', async () => {
  const dataHome = e2e.tempFolder();
  const first = await launchLoaded({ dataHome });
  const second = await launchLoaded({ dataHome });

  await submitRevenue(first.session, 9000);
  await waitForText(first.session, '#toast:not([hidden])', SAVED_COSTS);
  const stored = await first.session.executeScript('return quintaraStorage.getItem(arguments[0]);', [ROOT]);
  assert.equal(JSON.parse(stored).settings.revenue, 9000);

  await submitRevenue(second.session, 4000);
  await waitForText(second.session, '#editor[open] #form-error', `${CONFLICT}Recarregar dados`);
  assert.equal(await second.session.executeScript('return quintaraStorage.getItem(arguments[0]);', [ROOT]), stored);
});

test('twenty maximal businesses are saved, listed, and survive exportAll then restoreAll byte for byte', async () => {
  const app = await launchLoaded();
  const generator = await build({
    entryPoints: [path.join(repoRoot, 'bench', 'state-generator.js')],
    bundle: true,
    format: 'iife',
    globalName: 'StateGenerator',
    write: false,
    logLevel: 'error',
  });
  await inPage(app, `${generator.outputFiles[0].text}; globalThis.StateGenerator = StateGenerator;`);

  const made = await inPage(
    app,
    `const [root, count] = arguments;
     const store = Quintara.createBusinessStore(quintaraStorage, root, QuintaraProfile.seed);
     globalThis.e2eStore = store;
     store.load();
     const names = ['Meu negócio', ...Array.from({ length: count - 1 }, (_, n) => 'Padaria Exemplo ' + (n + 2))];
     for (const name of names.slice(1)) store.create(name);
     globalThis.e2eMaximal = StateGenerator.maximalState();
     return { ids: store.list().map((row) => row.id), names, characters: JSON.stringify(e2eMaximal).length };`,
    [ROOT, 20],
  );
  assert.equal(made.ids.length, 20);

  const saveMs = [];
  for (const [n, id] of made.ids.entries()) {
    saveMs.push(
      await inPage(
        app,
        `const [id, name] = arguments;
         e2eStore.activate(id);
         // A saved state is sealed (frozen), so each business gets a copy of its own.
         const state = structuredClone(e2eMaximal);
         state.settings.business = name;
         const start = performance.now();
         e2eStore.save(state);
         return performance.now() - start;`,
        [id, made.names[n]],
      ),
    );
  }
  const sorted = [...saveMs].sort((a, b) => a - b);
  console.log(
    `save of one maximal state (${(made.characters / 1e6).toFixed(1)} M characters): first ${saveMs[0].toFixed(0)} ms, ` +
      `median of 20 ${sorted[10].toFixed(0)} ms, slowest ${sorted[19].toFixed(0)} ms`,
  );

  const rows = await inPage(app, 'return e2eStore.list();');
  assert.deepEqual(
    rows.map((row) => [row.name, row.active]),
    made.names.map((name, n) => [name, n === 19]),
  );

  const roundTrip = await inPage(
    app,
    `const before = new Map(quintaraStorage.keys().map((k) => [k, quintaraStorage.getItem(k)]));
     let start = performance.now();
     const backup = e2eStore.exportAll();
     const exportMs = performance.now() - start;
     // The size the export flow would hand to the native save, indented by two spaces.
     const backupBytes = backup.businesses.reduce(
       (sum, entry) => sum + new TextEncoder().encode(JSON.stringify(entry, null, 2)).length, 0);
     start = performance.now();
     const opened = e2eStore.restoreAll(backup);
     const restoreMs = performance.now() - start;
     const after = quintaraStorage.keys();
     return {
       keys: [...before.keys()].length,
       added: after.filter((k) => !before.has(k)),
       changed: [...before.keys()].filter((k) => quintaraStorage.getItem(k) !== before.get(k)),
       opened: opened.id === e2eStore.currentId,
       exportMs, restoreMs, backupBytes,
     };`,
  );
  console.log(
    `exportAll ${roundTrip.exportMs.toFixed(0)} ms, restoreAll ${roundTrip.restoreMs.toFixed(0)} ms; ` +
      `its backup file would hold at least ${(roundTrip.backupBytes / 1e6).toFixed(0)} MB`,
  );
  assert.equal(roundTrip.keys, 21);
  assert.deepEqual(roundTrip.added, []);
  assert.deepEqual(roundTrip.changed, []);
  assert.ok(roundTrip.opened);
});

test('a commit on a full storage shows the storage’s message and leaves the stored record as it was', (t) =>
  onSmallStorage(t, async (dataHome, storage) => {
    // Two copies of this record do not fit in 1 MiB: the first is the stored one, the second
    // the commit's. The commit must lengthen the text: SQLite rewrites in place only the pages
    // of a value of the same length that changed, and that would fit.
    const record = JSON.stringify(businessOf('Doceria Conceição', 1300));
    assert.ok(record.length > 600_000);
    const app = await launchLoaded({ dataHome });
    await app.session.executeScript('quintaraStorage.setItem(arguments[0], arguments[1]);', [ROOT, record]);
    await app.session.refresh();
    await waitForText(app.session, '.business-customize .commerce-name', 'Doceria Conceição');

    await submitRevenue(app.session, 45000.5);
    await waitForText(app.session, '#editor[open] #form-error', NO_SPACE);
    const sameInPage = 'return quintaraStorage.getItem(arguments[0]) === arguments[1];';
    assert.ok(await app.session.executeScript(sameInPage, [ROOT, record]));

    // With room again, a new start reads the old record.
    storage.grow();
    const again = await app.restart();
    await again.waitForLoad();
    await waitForText(again.session, '.business-customize .commerce-name', 'Doceria Conceição');
    assert.ok(await again.session.executeScript(sameInPage, [ROOT, record]));
  }));

test('a restore of every business that outgrows the storage fails with its message and changes no key', (t) =>
  onSmallStorage(t, async (dataHome) => {
    const app = await launchLoaded({ dataHome });
    const { session } = app;
    await submitRevenue(session, 7000);
    await waitForText(session, '#toast:not([hidden])', SAVED_COSTS);
    await createBusiness(session, 'Padaria Central');
    const before = await storedKeys(session);
    assert.equal(Object.keys(before).length, 3);

    // The first record replaces a stored one, the second is new; the third does not fit.
    const backup = {
      kind: 'quintara-multi-backup',
      version: 1,
      exportedAt: '2025-01-01T12:00:00.000Z',
      activeId: 'primary',
      businesses: [
        { id: 'primary', state: businessOf('Meu negócio', 10) },
        { id: 'business-novo-1', state: businessOf('Empório São Jorge', 800, 2) },
        { id: 'business-novo-2', state: businessOf('Açougue Boa Esperança', 1400, 3) },
      ],
    };
    const file = path.join(e2e.tempFolder('quintara-backups-'), 'Quintara-backup.json');
    writeFileSync(file, JSON.stringify(backup, null, 2));

    await (await session.find('#import-file')).sendKeys(file);
    await click(session, '#desktop-restore-confirm[open] #desktop-restore-accept');
    await waitForText(session, '#toast:not([hidden])', NO_SPACE);
    assert.deepEqual(await storedKeys(session), before);
    assert.equal(await textOf(session, '.business-customize .commerce-name'), 'Padaria Central');
  }));
