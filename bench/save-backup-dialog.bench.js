// The save_backup command in the real application under Xvfb, from the page's call to the save
// dialog on the screen, for a backup of 100 MB and one of 1 MB; and the UI process's peak memory
// while the 100 MB text goes through, as a ratio of the text's size (goal: under 3).
// The host-side check alone, against a pass that only counts bytes, is in save-backup.bench.cpp.
//
//   node bench/save-backup-dialog.bench.js
//
// Times are taken in this process: from just before the call is sent to the page until xdotool
// first sees the dialog, polled every 20 ms, so they carry a few tens of milliseconds of slack.

import { readFileSync } from 'node:fs';
import { dialogsOf, saveTitle } from '../tests/e2e/dialogs.js';
import { createRunner, waitFor } from '../tests/e2e/harness.js';

const runner = createRunner();
const dialogs = dialogsOf(runner);
// Polled while the dialog is awaited: a failure (no window yet) answers nothing.
const xdotool = (...args) => dialogs.xdotool(...args).catch(() => '');

function memoryKib(pid, field) {
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

// Builds the backup text inside the page (no 100 MB over WebDriver), indented like the page's.
const makeInPage = `
  const sale = (n) => ({ id: 'sale-' + n, date: '2024-05-31', note: 'Pão de queijo e café', price: 12.5 });
  const block = JSON.stringify(Array.from({ length: 1000 }, (_, n) => sale(n)), null, 2).slice(1, -1);
  const head = '{\\n  "kind": "quintara-multi-backup",\\n  "version": 1,\\n  "businesses": [';
  const blockBytes = new TextEncoder().encode(block).length;
  const count = Math.max(1, Math.floor((arguments[0] - head.length - 4) / (blockBytes + 1)));
  globalThis.__text = head + Array(count).fill(block).join(',') + ']\\n}';
  return globalThis.__text.length;`;

async function callToDialog(app, bytes) {
  await app.session.executeScript(makeInPage, [bytes]);
  const start = performance.now();
  await app.session.executeScript(
    'globalThis.__outcome = undefined; QuintaraDesktop.saveBackup(globalThis.__text).then((v) => { globalThis.__outcome = v; }, (e) => { globalThis.__outcome = String(e); });',
  );
  const id = await waitFor(async () => {
    const found = (await xdotool('search', '--onlyvisible', '--name', `^${saveTitle}$`)).split('\n')[0];
    if (found) return found;
    const early = await app.session.executeScript('return globalThis.__outcome;');
    if (early !== undefined && early !== null) throw new Error(`save_backup answered ${early}`);
    return null;
  }, 120_000, 'the save dialog', 20);
  const elapsed = performance.now() - start;
  await xdotool('windowfocus', '--sync', id);
  await xdotool('key', 'Escape');
  const outcome = await waitFor(() => app.session.executeScript('return globalThis.__outcome;').then((v) => (v === undefined ? null : { v })), 30_000, 'the answer');
  if (outcome.v !== false) throw new Error(`save_backup answered ${outcome.v}`);
  await app.session.executeScript('globalThis.__text = undefined;');
  return elapsed;
}

await runner.start();
try {
  const app = await runner.launch({ env: { LC_ALL: 'C.UTF-8' } });
  await app.waitForLoad();
  const pid = app.pid();
  const small = [];
  for (let i = 0; i < 5; i += 1) small.push(await callToDialog(app, 1_000_000));
  const before = memoryKib(pid, 'VmRSS');
  const large = await callToDialog(app, 99_000_000);
  const peak = memoryKib(pid, 'VmHWM');
  const ratio = ((peak - before) * 1024) / 99_000_000;
  console.log('save_backup in the window (page call -> save dialog on screen)');
  console.log(`  1 MB    ${Math.min(...small).toFixed(0).padStart(7)} ms (best of 5)`);
  console.log(`  99 MB   ${large.toFixed(0).padStart(7)} ms`);
  console.log(`  UI process peak over its resting size: ${((peak - before) / 1024).toFixed(0)} MiB, ratio ${ratio.toFixed(2)} of the text (goal < 3)`);
  await app.end();
} finally {
  await runner.stop();
}
