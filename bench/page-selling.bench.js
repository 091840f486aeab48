// The selling screens in Chromium on the typical year and the maximal state, with the period
// "Todo o período", each figure a ratio to a baseline timed in the same page:
//   drawing the sales, cash and customers screens (redrawn and laid out) against one innerHTML
//     of a plain table with the same rows and texts (goal: at most 2); the sales register shows
//     its newest rows at once and appends the rest of its first page right after, so it is timed
//     both to the screen shown and to that page in place;
//   one keystroke in the sale editor (ticking a product, typing a quantity, typing in the
//     search box) against one structuredClone of the state (goal: at most 0.1);
//   booking a sale from the editor's submit to the screen redrawn against JSON.stringify of the
//     state and setItem of the text (goal: at most 2);
//   closing the sale editor over the register's first page of rows, until the page is styled and
//     laid out again (a modal dialog would have the whole document styled anew as it leaves) (goal: at
//     most 40 ms, printed in ms and as a ratio to the plain table of the register).
//
//   node bench/page-selling.bench.js [--runs=5]
//
// The maximal state holds about 20 MB of JSON, beyond what a browser's localStorage accepts,
// so the page gets an in-memory storage in the place the application's own storage takes;
// the booking's baseline writes to that same storage.

import { chromium } from 'playwright-core';
import { chromiumArgs } from '../tests/browser/harness.js';
import { startPageServer } from '../tools/page-server.js';
import { median, runsOption } from './lib/options.js';
import { storageScript } from './lib/page-storage.js';
import { maximalState, typicalState } from './state-generator.js';
import { validateState } from '../frontend/domain/state.js';
import { PAGE_ROWS } from '../frontend/app/paging.js';

const runs = runsOption(5, 1);

/** The state with room for `count` more sales: that many sales paid at once taken out. */
function withRoom(state, count) {
  const room = structuredClone(state);
  let left = count;
  for (let i = room.sales.length - 1; i >= 0 && left > 0; i -= 1) {
    if (room.sales[i].isCredit !== true) {
      room.sales.splice(i, 1);
      left -= 1;
    }
  }
  return validateState(room);
}


// ── In the page ─────────────────────────────────────────────────────────────────────────

async function measureScreens({ count, pageRows }) {
  const layout = () => document.body.getBoundingClientRect().height;
  const escape = (text) => text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
  const results = {};
  // The register lists the period a page at a time.
  const saleCount = Math.min(pageRows, JSON.parse(quintaraStorage.getItem('quintara-comercial-v1')).sales.length);
  const allRows = () =>
    new Promise((resolve) => {
      const check = () =>
        document.querySelectorAll('#main .sales-table tbody tr').length >= saleCount ? resolve() : setTimeout(check, 5);
      check();
    });
  for (const area of ['sales', 'cash', 'customers']) {
    const times = { baseline: [], draw: [], complete: [], rows: 0 };
    for (let round = 0; round < count + 1; round += 1) {
      history.replaceState(null, '', `#${area}`);
      layout();
      let start = performance.now();
      window.dispatchEvent(new HashChangeEvent('hashchange'));
      layout();
      const draw = performance.now() - start;
      if (area === 'sales') await allRows();
      layout();
      const complete = performance.now() - start;
      const rows = [...document.querySelectorAll('#main table tbody tr')];
      const html = `<table><tbody>${rows
        .map((row) => `<tr>${[...row.cells].map((cell) => `<td>${escape(cell.textContent)}</td>`).join('')}</tr>`)
        .join('')}</tbody></table>`;
      const plain = document.createElement('div');
      document.getElementById('main').append(plain);
      start = performance.now();
      plain.innerHTML = html;
      layout();
      const baseline = performance.now() - start;
      plain.remove();
      times.rows = rows.length;
      if (round >= 1) {
        times.draw.push(draw);
        times.complete.push(complete);
        times.baseline.push(baseline);
      }
    }
    results[area] = times;
  }
  return results;
}

function measureKeystrokes({ count }) {
  const layout = () => document.body.getBoundingClientRect().height;
  const state = JSON.parse(quintaraStorage.getItem('quintara-comercial-v1'));
  document.querySelector('#main .page-heading [data-action="sale"]').click();
  const tick = document.querySelector('.sale-product-row .sale-tick');
  const quantity = document.querySelector('.sale-product-row .sale-quantity');
  const search = document.getElementById('sale-search');
  const times = { baseline: [], tick: [], quantity: [], search: [] };
  const timed = (run) => {
    layout();
    const start = performance.now();
    run();
    layout();
    return performance.now() - start;
  };
  for (let round = 0; round < count + 2; round += 1) {
    const baseline = timed(() => structuredClone(state));
    const ticked = timed(() => tick.click());
    const typed = timed(() => {
      quantity.value = String(1 + (round % 3));
      quantity.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const searched = timed(() => {
      search.value = round % 2 ? 'produto' : '';
      search.dispatchEvent(new Event('input', { bubbles: true }));
    });
    tick.click();
    if (round >= 2) {
      times.baseline.push(baseline);
      times.tick.push(ticked);
      times.quantity.push(typed);
      times.search.push(searched);
    }
  }
  document.getElementById('editor').close();
  return times;
}

async function measureClosing({ count, pageRows }) {
  const layout = () => document.body.getBoundingClientRect().height;
  const saleCount = Math.min(pageRows, JSON.parse(quintaraStorage.getItem('quintara-comercial-v1')).sales.length);
  await new Promise((resolve) => {
    const check = () =>
      document.querySelectorAll('#main .sales-table tbody tr').length >= saleCount ? resolve() : setTimeout(check, 5);
    check();
  });
  const times = [];
  for (let round = 0; round < count + 1; round += 1) {
    document.querySelector('#main .page-heading [data-action="sale"]').click();
    layout();
    const start = performance.now();
    document.getElementById('close-dialog').click();
    layout();
    if (round >= 1) times.push(performance.now() - start);
  }
  return times;
}

function measureBooking({ count }) {
  const layout = () => document.body.getBoundingClientRect().height;
  const key = 'quintara-comercial-v1';
  const times = { baseline: [], booking: [] };
  for (let round = 0; round < count + 1; round += 1) {
    const stored = quintaraStorage.getItem(key);
    const state = JSON.parse(stored);
    let start = performance.now();
    // Beside the record, as a write of the same size: the record's revision stays the page's.
    quintaraStorage.setItem(`${key}:baseline`, JSON.stringify(state));
    const baseline = performance.now() - start;
    quintaraStorage.removeItem(`${key}:baseline`);

    document.querySelector('#main .page-heading [data-action="sale"]').click();
    const manual = document.getElementById('sale-manual');
    if (!manual.checked) manual.click();
    document.getElementById('sale-description').value = `Venda ${round}`;
    document.getElementById('f-total').value = '12.5';
    const before = JSON.parse(quintaraStorage.getItem(key)).sales.length;
    layout();
    start = performance.now();
    // As the user books it: the click on "Registrar venda" (Enter in a field clicks it too).
    document.querySelector('#sale-form [type=submit]').click();
    layout();
    const booking = performance.now() - start;
    if (JSON.parse(quintaraStorage.getItem(key)).sales.length !== before + 1) {
      throw new Error(`the sale was not booked: ${document.getElementById('form-error')?.textContent}`);
    }
    if (round >= 1) {
      times.baseline.push(baseline);
      times.booking.push(booking);
    }
  }
  return times;
}

// ── Reporting ───────────────────────────────────────────────────────────────────────────

function line(label, value, base, goal) {
  const ratio = value / base;
  console.log(`  ${label.padEnd(46)} ${value.toFixed(1).padStart(8)} ms   ratio ${ratio.toFixed(3)}   (goal ≤ ${goal})`);
}

const server = await startPageServer({});
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...chromiumArgs], headless: true });
try {
  for (const [name, make] of [
    ['typical year', typicalState],
    ['maximal state', maximalState],
  ]) {
    const state = withRoom(make(), runs + 2);
    const text = JSON.stringify(state);
    const context = await browser.newContext({ viewport: { width: 1366, height: 900 }, locale: 'pt-BR', timezoneId: 'America/Sao_Paulo' });
    await context.addInitScript({ content: storageScript(text) });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${server.url}/index.html#sales`, { timeout: 300_000 });
    await page.waitForSelector('#main .kpis', { timeout: 300_000 });
    await page.selectOption('#period-mode', 'all', { timeout: 300_000 });
    await page.waitForSelector(".period-title:text('Todas as movimentações')", { timeout: 300_000 });
    page.setDefaultTimeout(600_000);

    console.log(`${name}: ${state.sales.length} sales, ${state.customers.length} customers, ${state.creditPayments.length} payments, ` +
      `${state.cash.length} cash entries, ${(text.length / 1e6).toFixed(1)} M characters; median of ${runs} runs`);
    const screens = await page.evaluate(measureScreens, { count: runs, pageRows: PAGE_ROWS });
    for (const [area, times] of Object.entries(screens)) {
      const base = median(times.baseline);
      console.log(`  plain table of the ${area} screen's ${times.rows} rows (baseline)`.padEnd(48) + ` ${base.toFixed(1).padStart(8)} ms`);
      line(`drawing the ${area} screen`, median(times.draw), base, 2);
      if (area === 'sales') line('  … until its first page of rows is in place', median(times.complete), base, 2);
    }
    await page.evaluate(() => {
      location.hash = 'sales';
    });
    await page.waitForSelector('a.nav-item.active[href="#sales"]');
    const keys = await page.evaluate(measureKeystrokes, { count: runs });
    const clone = median(keys.baseline);
    console.log(`  structuredClone of the state (baseline)`.padEnd(48) + ` ${clone.toFixed(1).padStart(8)} ms`);
    line('keystroke: ticking a product', median(keys.tick), clone, 0.1);
    line('keystroke: typing a quantity', median(keys.quantity), clone, 0.1);
    line('keystroke: typing in the search box', median(keys.search), clone, 0.1);
    const closing = median(await page.evaluate(measureClosing, { count: runs, pageRows: PAGE_ROWS }));
    const register = median(screens.sales.baseline);
    console.log(
      `  ${'closing the sale editor over the register'.padEnd(46)} ${closing.toFixed(1).padStart(8)} ms   ` +
        `ratio ${(closing / register).toFixed(3)} to the plain register   (goal ≤ 40 ms)`,
    );
    const booking = await page.evaluate(measureBooking, { count: runs });
    const save = median(booking.baseline);
    console.log(`  JSON.stringify + setItem (baseline)`.padEnd(48) + ` ${save.toFixed(1).padStart(8)} ms`);
    line('booking: submit to the sales screen redrawn', median(booking.booking), save, 2);
    if (errors.length) throw errors[0];
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
