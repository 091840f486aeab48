// Memory that use leaves behind, in the real application under Xvfb with a typical year's
// business stored: resident memory (VmRSS) of the web process after 10 and 20 rounds of every
// screen, each against the same process's resting size once the dashboard has settled after a
// fresh start (goal after 20 rounds: at most 1.15).
//
//   node bench/web-memory.bench.js [--rounds=20]
//
// A round shows each area in navigation order, as a click on the sidebar does (the address's
// fragment), and waits until the area is drawn. The figures are read after a pause, so the
// engine's own collector has had its chance; nothing forces a collection.

import { readFileSync } from 'node:fs';
import { createRunner, processTree, sleep, waitFor } from '../tests/e2e/harness.js';
import { option } from './lib/options.js';
import { typicalState } from './state-generator.js';

const rounds = Math.max(1, Number(option('rounds', 20)));
const settleMs = 3_000;
const areas = ['dashboard', 'products', 'sales', 'customers', 'cash', 'recipes', 'materials', 'settings'];

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

function residentKib(pid) {
  try {
    return Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

// Command names are cut to 15 characters (WebKitWebProces).
const webResident = (app) =>
  processTree(app.pid())
    .filter((p) => p.name.startsWith('WebKitWebProc'))
    .reduce((sum, p) => sum + residentKib(p.pid), 0);

const runner = createRunner();
await runner.start();
try {
  const state = typicalState();
  const dataHome = runner.tempFolder('quintara-bench-data-');

  // The business is written through the page's own storage and read back by a fresh start.
  let app = await runner.launch({ dataHome });
  await app.waitForLoad();
  await app.session.executeScript('quintaraStorage.setItem(QuintaraProfile.key, arguments[0]);', [
    JSON.stringify(state),
  ]);
  await app.closeWindow();

  app = await runner.launch({ dataHome });
  await app.waitForLoad();
  await waitFor(() => app.session.executeScript("return !!document.querySelector('#main .kpis');"), 30_000, 'the dashboard');
  await sleep(settleMs);
  const resting = webResident(app);

  const show = async (area) => {
    await app.session.executeScript('location.hash = arguments[0];', [area]);
    await waitFor(
      () => app.session.executeScript('return !!document.querySelector(`a.nav-item.active[href="#${arguments[0]}"]`);', [area]),
      30_000,
      `the area ${area}`,
      20,
    );
  };
  const after = {};
  for (let round = 1; round <= rounds; round += 1) {
    for (const area of areas) await show(area);
    if (round === 10 || round === rounds) {
      await sleep(settleMs);
      after[round] = webResident(app);
    }
  }
  await app.closeWindow();

  console.log(
    `web process memory (VmRSS): typical year (${state.sales.length} sales, ${state.products.length} products), ` +
      `rounds of the ${areas.length} screens`,
  );
  console.log(`  resting, dashboard after a fresh start   ${mib(resting)}`);
  for (const [round, kib] of Object.entries(after)) {
    console.log(`  after ${String(round).padStart(2)} rounds                       ${mib(kib)}   ratio ${(kib / resting).toFixed(3)}`);
  }
  console.log(`  ratio after ${rounds} rounds / resting          ${(after[rounds] / resting).toFixed(3)}   goal ≤ 1.15`);
} finally {
  await runner.stop();
}
