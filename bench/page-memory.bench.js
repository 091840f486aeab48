// Memory that use leaves behind in the page, in Chromium, with a typical year's business stored:
// the live JavaScript heap, the DOM nodes and the event listeners after 10 and 20 rounds of
// every screen, each after a forced collection, against the same figures at rest on the
// dashboard (goal after 20 rounds: heap at most 1.15, nodes and listeners at most 1.05).
//
//   node bench/page-memory.bench.js [--rounds=20]
//
// The engine of the window keeps its own caches, which this does not see (web-memory.bench.js
// reads the real application's web process); what this sees is what the page itself keeps:
// listeners added per draw, caches per state, detached elements still referenced. The driver
// holds no handle on the page's elements (every wait runs inside the page), so nothing it
// keeps is counted as kept by the page.

import { chromium } from 'playwright-core';
import { chromiumArgs } from '../tests/browser/harness.js';
import { startPageServer } from '../tools/page-server.js';
import { option } from './lib/options.js';
import { typicalState } from './state-generator.js';

const ROOT = 'quintara-comercial-v1';
const rounds = Math.max(1, Number(option('rounds', 20)));
const areas = ['dashboard', 'products', 'sales', 'customers', 'cash', 'recipes', 'materials', 'settings'];

// Runs in the page: shows the area as the sidebar's link does and resolves once it is drawn.
function showInPage(area) {
  location.hash = area;
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const check = () => {
      if (document.querySelector(`a.nav-item.active[href="#${area}"]`)) resolve(true);
      else if (performance.now() - started > 30_000) reject(new Error(`the area ${area} was not drawn`));
      else setTimeout(check, 5);
    };
    check();
  });
}

const state = typicalState();
const server = await startPageServer({});
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...chromiumArgs], headless: true });
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 900 }, locale: 'pt-BR' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`${server.url}/index.html`);
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [ROOT, JSON.stringify(state)]);
  await page.reload();
  await page.evaluate(`(${showInPage})('dashboard')`);

  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const figures = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const value = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
    return { heap: value('JSHeapUsedSize'), nodes: value('Nodes'), listeners: value('JSEventListeners') };
  };

  const rest = await figures();
  const after = {};
  for (let round = 1; round <= rounds; round += 1) {
    for (const area of areas) await page.evaluate(`(${showInPage})(${JSON.stringify(area)})`);
    if (round === 10 || round === rounds) after[round] = await figures();
  }
  if (errors.length) throw errors[0];

  const line = (label, f) =>
    `  ${label.padEnd(26)} heap ${(f.heap / 1e6).toFixed(1).padStart(6)} MB   nodes ${String(f.nodes).padStart(6)}   ` +
    `listeners ${String(f.listeners).padStart(4)}`;
  console.log(
    `page memory: typical year (${state.sales.length} sales), Chromium, rounds of the ${areas.length} screens, ` +
      `after a forced collection`,
  );
  console.log(line('at rest on the dashboard', rest));
  for (const [round, f] of Object.entries(after)) console.log(line(`after ${round} rounds`, f));
  const last = after[rounds];
  console.log(`  ratio heap after ${rounds} rounds / rest        ${(last.heap / rest.heap).toFixed(3)}   goal ≤ 1.15`);
  console.log(`  ratio nodes after ${rounds} rounds / rest       ${(last.nodes / rest.nodes).toFixed(3)}   goal ≤ 1.05`);
  console.log(`  ratio listeners after ${rounds} rounds / rest   ${(last.listeners / rest.listeners).toFixed(3)}   goal ≤ 1.05`);
} finally {
  await browser.close();
  await server.close();
}
