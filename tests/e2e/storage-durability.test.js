// The page's own storage, `quintaraStorage`, in the real application: a write that returned is
// on disk even when every process is killed at once, two instances on one data folder see each
// other's writes, and a full disk refuses a write without losing what was stored.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { processAlive, processTree, useApp, waitFor } from './harness.js';

const e2e = useApp();
const identifier = 'br.com.quintara.desktop';
const storageFolder = (dataHome) => path.join(dataHome, identifier, 'WebView2', 'storage');

async function launchLoaded(options) {
  const app = await e2e.launch(options);
  await app.waitForLoad();
  return app;
}

// Stops every process of the application first, so none of them can finish anything while the
// others die, then kills them all.
async function killEveryProcess(app) {
  const pid = app.pid();
  assert.ok(pid, 'the application process is found (is build/quintara being rebuilt?)');
  const tree = processTree(pid);
  assert.ok(
    tree.some((p) => p.name.startsWith('WebKitWebProces')),
    `the web process is among ${JSON.stringify(tree)}`,
  );
  for (const signal of ['SIGSTOP', 'SIGKILL']) {
    for (const { pid } of tree) {
      try {
        process.kill(pid, signal);
      } catch {
        // already gone
      }
    }
  }
  await waitFor(() => tree.every(({ pid }) => !processAlive(pid)), 5_000, 'every process to die');
  await app.end();
}

// Runs a storage call in the page; answers its value or the thrown error's name and message.
function storageCall(app, body) {
  return app.session.executeScript(`
    try { return { value: (() => { ${body} })() }; }
    catch (e) { return { name: e.name, message: e.message }; }`);
}

test('a write that returned survives killing every process of the application, 20 of 20', async () => {
  const dataHome = e2e.tempFolder();
  const rounds = 20;
  const valueOf = (round) => `rodada ${round}: ${'ação 🎂 '.repeat(50_000)}`;
  const lost = [];
  for (let round = 0; round <= rounds; round += 1) {
    const app = await launchLoaded({ dataHome });
    if (round > 0) {
      const stored = await storageCall(app, "return quintaraStorage.getItem('e2e-durability');");
      if (stored.value !== valueOf(round - 1)) lost.push(round - 1);
    }
    if (round === rounds) {
      await app.end();
      break;
    }
    const written = await storageCall(
      app,
      `quintaraStorage.setItem('e2e-durability', ${JSON.stringify(valueOf(round))}); return 'ok';`,
    );
    assert.deepEqual(written, { value: 'ok' });
    await killEveryProcess(app);
  }
  assert.deepEqual(lost, [], `writes lost in rounds ${lost.join(', ')}`);
  assert.ok(existsSync(path.join(storageFolder(dataHome), 'quintara.sqlite')));
});

test('two instances on one data folder see each other’s writes at their next call', async () => {
  const dataHome = e2e.tempFolder();
  const first = await launchLoaded({ dataHome });
  const second = await launchLoaded({ dataHome });
  assert.notEqual(first.pid(), second.pid());

  await storageCall(first, "quintaraStorage.setItem('shared', 'da primeira janela');");
  assert.deepEqual(await storageCall(second, "return quintaraStorage.getItem('shared');"), {
    value: 'da primeira janela',
  });
  await storageCall(second, "quintaraStorage.setItem('shared', 'da segunda janela');");
  assert.deepEqual(await storageCall(first, "return quintaraStorage.getItem('shared');"), {
    value: 'da segunda janela',
  });
  await storageCall(first, "quintaraStorage.removeItem('shared');");
  assert.deepEqual(await storageCall(second, "return quintaraStorage.keys().includes('shared');"), {
    value: false,
  });
});

test('a full disk makes setItem throw QuotaExceededError and keeps the stored value', async (t) => {
  const dataHome = e2e.tempFolder();
  const folder = storageFolder(dataHome);
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m,mode=0700', 'tmpfs', folder], {
      stdio: 'ignore',
    });
  } catch {
    t.skip('mounting a small file system needs root');
    return;
  }
  try {
    const app = await launchLoaded({ dataHome });
    assert.deepEqual(
      await storageCall(app, "quintaraStorage.setItem('k', 'antigo'); return 'ok';"),
      { value: 'ok' },
    );
    assert.deepEqual(
      await storageCall(app, "quintaraStorage.setItem('k', 'x'.repeat(4 << 20)); return 'ok';"),
      {
        name: 'QuotaExceededError',
        message:
          'Não há espaço para salvar os dados neste computador. Libere espaço em disco e tente novamente.',
      },
    );
    assert.deepEqual(await storageCall(app, "return quintaraStorage.getItem('k');"), {
      value: 'antigo',
    });
    assert.deepEqual(
      await storageCall(app, "quintaraStorage.setItem('k', 'novo'); return quintaraStorage.getItem('k');"),
      { value: 'novo' },
    );
    await app.end();
  } finally {
    await e2e.endAll({ shared: true });
    execFileSync('umount', ['--lazy', folder], { stdio: 'ignore' });
  }
});

test('the page gets a read-only quintaraStorage with its seven methods', async () => {
  const app = await launchLoaded();
  const shape = await app.session.executeScript(`
    const d = Object.getOwnPropertyDescriptor(globalThis, 'quintaraStorage');
    return {
      writable: d.writable,
      configurable: d.configurable,
      methods: Object.getOwnPropertyNames(d.value).sort(),
    };`);
  assert.deepEqual(shape, {
    writable: false,
    configurable: false,
    methods: ['compareAndSet', 'getItem', 'isReadOnly', 'keys', 'removeItem', 'setItem', 'usedBytes'],
  });
});
