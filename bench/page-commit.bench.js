// Cost of one change in the page, in Chromium, with a typical year's business stored:
//   commit of one change — the rule's result validated, saved through the business store and
//   the dashboard redrawn and laid out — against the least any save must do, JSON.stringify of
//   the same state and setItem of the text, timed in the same page (goal: at most 2).
//
//   node bench/page-commit.bench.js [--runs=15]
//
// The change is a real action of the page: "Personalizar meu negócio" opened from the
// dashboard and submitted with another name, so the whole path runs as the user's click runs
// it (saveBusiness, commit, render of the dashboard). Opening the dialog is not timed. The
// dashboard is measured twice: on the start-up period (the last seven days, empty for a year
// that ended before today) and on "Todo o período", where every figure covers the whole year.

import { chromium } from 'playwright-core';
import { chromiumArgs } from '../tests/browser/harness.js';
import { startPageServer } from '../tools/page-server.js';
import { median, runsOption } from './lib/options.js';
import { typicalState } from './state-generator.js';

const ROOT = 'quintara-comercial-v1';
const runs = runsOption(15, 5);

// Runs in the page: `count` rounds of baseline then commit, alternating so both see the same
// machine load; the first two rounds warm up and are dropped. Answers the times in ms.
function measureInPage({ root, count }) {
  const times = { baseline: [], commit: [] };
  const layout = () => document.body.getBoundingClientRect().height;
  for (let round = 0; round < count + 2; round += 1) {
    const name = `Negócio ${round % 2 ? 'A' : 'B'}`;

    // Baseline: the same state, changed the same way, written as any save must write it.
    // The stored text is put back untimed, so the store still finds what it last wrote.
    const stored = localStorage.getItem(root);
    const state = JSON.parse(stored);
    state.settings.business = name;
    let start = performance.now();
    localStorage.setItem(root, JSON.stringify(state));
    const baseline = performance.now() - start;
    localStorage.setItem(root, stored);

    // Commit: the customisation form opened from the dashboard, then submitted.
    document.querySelector('.business-customize').click();
    document.querySelector('#editor [data-action="business-edit"]').click();
    const form = document.getElementById('business-form');
    form.elements.namedItem('business').value = name;
    layout();
    start = performance.now();
    form.requestSubmit();
    layout();
    const commit = performance.now() - start;
    if (document.querySelector('.business-customize .commerce-name')?.textContent !== name) {
      throw new Error(`the commit did not happen: ${document.getElementById('form-error')?.textContent}`);
    }
    if (!document.querySelector('#main .kpis')) throw new Error('the dashboard is not shown');
    if (round >= 2) {
      times.baseline.push(baseline);
      times.commit.push(commit);
    }
  }
  return times;
}

function report(label, times) {
  const base = median(times.baseline);
  const commit = median(times.commit);
  const list = (values) => values.map((v) => v.toFixed(1)).join(', ');
  console.log(label);
  console.log(`  commit (rule → saved → dashboard redrawn)  ${commit.toFixed(1)} ms   [${list(times.commit)}]`);
  console.log(`  JSON.stringify + setItem (baseline)        ${base.toFixed(1)} ms   [${list(times.baseline)}]`);
  console.log(`  ratio commit / baseline                    ${(commit / base).toFixed(2)}   (goal ≤ 2)`);
  // The fastest runs are the least disturbed by the rest of the machine.
  const fastest = Math.min(...times.commit) / Math.min(...times.baseline);
  console.log(`  ratio of the fastest runs                  ${fastest.toFixed(2)}`);
}

const state = typicalState();
const text = JSON.stringify(state);
const server = await startPageServer({});
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...chromiumArgs], headless: true });
try {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 900 },
    locale: 'pt-BR',
    timezoneId: 'America/Sao_Paulo',
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  // The business is written by the page itself and read by a fresh load, as at start-up.
  await page.goto(`${server.url}/index.html`);
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [ROOT, text]);
  await page.reload();
  await page.waitForSelector('#main .kpis');
  const opened = await page.title();
  if (opened !== `Quintara · ${state.settings.business}`) throw new Error(`the page opened ${opened}`);

  console.log(
    `page commit: typical year (${state.sales.length} sales, ${state.products.length} products, ` +
      `${(text.length / 1e6).toFixed(2)} M characters of JSON), Chromium, median of ${runs} runs`,
  );
  report('dashboard on the start-up period (last seven days)', await page.evaluate(measureInPage, { root: ROOT, count: runs }));
  await page.selectOption('#period-mode', 'all');
  await page.waitForSelector(".period-title:text('Todas as movimentações')");
  report('dashboard on "Todo o período"', await page.evaluate(measureInPage, { root: ROOT, count: runs }));
  if (errors.length) throw errors[0];
} finally {
  await browser.close();
  await server.close();
}
