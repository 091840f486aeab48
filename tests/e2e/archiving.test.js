// Archiving a business of four years in the real application: its full backup (the oldest
// years archived once already, the live lists near their bound) is restored through the page's
// file input, the dashboard offers archiving, the dialog archives up to a new cut-off, a sale
// is booked afterwards, the "Todo o período" figures of the dashboard stay as before and those of
// the sales screen are the whole history's, and a backup saved through the system's save dialog
// brings the same figures and the same archive records back on another computer's data folder.
// The sales register lists a page at a time; its marks are read for the whole period and for one
// archived year.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { dialogLocale, dialogsOf, saveTitle } from './dialogs.js';
import { useApp, waitFor } from './harness.js';
import { launchLoaded, textOf } from './page-actions.js';
import { archivedBusiness, HISTORY_SALES } from './archived-business.js';
import { archivePreview } from '../../frontend/domain/archive-plan.js';
import { PAGE_ROWS } from '../../frontend/app/screens/sales.js';
import { cash } from '../../frontend/app/builders.js';

const e2e = useApp();
const { typeInSaveDialog, xdotool } = dialogsOf(e2e);
const ROOT = 'quintara-comercial-v1';
const ARCHIVE_PREFIX = `${ROOT}:archive:primary:`;
const CUTOFF = '2024-01-01';
// Restoring and saving move about 12 MB of records, and the first view of the whole period reads
// every archive year: far longer than a click's wait on a busy machine, so every wait of this
// journey has this bound.
const heavyWaitMs = 180_000;

// While the page lays out or gathers the whole history it answers nothing, so the steps that may
// meet it busy wait for it up to heavyWaitMs (the session's script limit is raised to match).
const inPage = (session, script, args = []) => session.send('POST', '/execute/sync', { script, args }, heavyWaitMs);

/** Clicks the element as the user does, waiting for a busy page to take the click. */
async function press(session, selector) {
  const element = await waitFor(() => session.find(selector), heavyWaitMs, selector);
  await session.send('POST', `/element/${element.id}/click`, {}, heavyWaitMs);
}

/** Sets a field's value as the user's choice does, with its input and change events. */
const setValue = (session, selector, value) =>
  inPage(
    session,
    `const field = document.querySelector(arguments[0]);
     field.value = arguments[1];
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    [selector, value],
  );

/** Starts the application and lets a script run as long as the page may be busy. */
async function launchPatient(options) {
  const app = await launchLoaded(e2e, options);
  await app.session.setTimeouts({ script: heavyWaitMs });
  return app;
}

/** Waits for a toast that begins with `start`; answers its text. */
async function waitForToastStarting(session, start, timeoutMs = heavyWaitMs) {
  let last;
  try {
    return await waitFor(
      async () => {
        last = await textOf(session, '#toast:not([hidden])');
        return last?.startsWith(start) ? last : null;
      },
      timeoutMs,
      `a toast beginning "${start}"`,
      100,
    );
  } catch (error) {
    error.message += ` (last toast: ${JSON.stringify(last)})`;
    throw error;
  }
}

/** Restores the backup file through the page's file input and the restore question. */
async function restoreFile(session, file) {
  const input = await waitFor(() => session.find('#import-file'), heavyWaitMs, 'the file input');
  await session.send('POST', `/element/${input.id}/value`, { text: file }, heavyWaitMs);
  await press(session, '#desktop-restore-confirm[open] #desktop-restore-accept');
  await waitForToastStarting(session, 'Backup completo restaurado: 1 negócio.');
}

/** The first `count` card values of the current screen. */
const cards = (session, count) =>
  inPage(
    session,
    'return [...document.querySelectorAll("#main .kpi-value")].slice(0, arguments[0]).map((v) => v.textContent.trim());',
    [count],
  );

async function area(session, key, kicker) {
  await press(session, `a.nav-item[href="#${key}"]`);
  await waitFor(async () => (await textOf(session, '#main .page-heading .kicker')) === kicker, heavyWaitMs, kicker, 100);
}

/** Waits for the screen of the whole period: the first one reads every archive year. */
const waitForWholePeriod = (session) =>
  waitFor(async () => (await textOf(session, '.period-title')) === 'Todas as movimentações', heavyWaitMs, 'the whole period', 100);

/**
 * How many rows the sales register lists once its first page is laid out (`expected` rows),
 * and how many of them are archived or live (`both` counts rows that are both or neither).
 */
async function register(session, expected) {
  const rows = 'return document.querySelectorAll(".sales-table tbody tr").length;';
  await waitFor(async () => (await inPage(session, rows)) === expected, heavyWaitMs, `${expected} sales listed`, 250);
  // A row read from an archive year carries the mark and nothing to delete it with.
  return inPage(
    session,
    `const rows = [...document.querySelectorAll('.sales-table tbody tr')].map((row) =>
       [row.textContent.includes('Arquivado'), row.querySelector('[data-action="delete-sale"]') !== null]);
     return { archived: rows.filter(([mark]) => mark).length, live: rows.filter(([, bin]) => bin).length,
       both: rows.filter(([mark, bin]) => mark === bin).length };`,
  );
}

/**
 * What the dashboard and, unless `salesToo` is false, the sales screen show for "Todo o
 * período": their cards, and the marks of the register's first page.
 */
async function wholePeriod(session, salesToo = true) {
  await area(session, 'dashboard', 'VISÃO GERAL');
  await setValue(session, '#period-mode', 'all');
  await waitForWholePeriod(session);
  const dashboard = [...(await cards(session, 3)), await inPage(session, 'return document.querySelector(".credit-amount").textContent.trim();')];
  if (!salesToo) return { dashboard };
  await area(session, 'sales', 'REGISTRO DE VENDAS');
  await waitForWholePeriod(session);
  const sales = await cards(session, 4);
  const firstPage = await register(session, Math.min(PAGE_ROWS, Number(sales[1])));
  await area(session, 'dashboard', 'VISÃO GERAL');
  return { dashboard, sales, firstPage };
}

/** The register of one year (a custom period), back on the dashboard afterwards. */
async function yearRegister(session, year, expected) {
  await area(session, 'sales', 'REGISTRO DE VENDAS');
  await setValue(session, '#period-mode', 'custom');
  await setValue(session, '#period-start', `${year}-01-01`);
  await setValue(session, '#period-end', `${year}-12-31`);
  const rows = await register(session, expected);
  await area(session, 'dashboard', 'VISÃO GERAL');
  return rows;
}

/** The live record and every archive record as stored, by key. */
const businessKeys = (session) =>
  inPage(
    session,
    `const [root, prefix] = arguments;
     return Object.fromEntries(quintaraStorage.keys()
       .filter((key) => key === root || key.startsWith(prefix))
       .map((key) => [key, quintaraStorage.getItem(key)]));`,
    [ROOT, ARCHIVE_PREFIX],
  );

const archiveKeysOf = (live) => live.archive.years.map((entry) => ARCHIVE_PREFIX + entry.id).sort();
const centavosOf = (text) => Number(text.replace(/\D/g, ''));
const counted = (count) => new Intl.NumberFormat('pt-BR').format(count);

/** The sales screen's four cards for these sales: total, count, units and average ticket. */
function salesFigures(sales) {
  let total = 0;
  let units = 0;
  for (const sale of sales) {
    total += sale.total;
    units += sale.quantity;
  }
  return [cash(total), String(sales.length), String(units), cash(total / sales.length)];
}

test('a business of four years is archived through the dialog, keeps selling and survives a backup', async () => {
  // Which step of the long journey failed, for a driver's timeout that names none.
  let step = 'the fixture';
  try {
    const { history, live, backup, product } = archivedBusiness();
    const folder = e2e.tempFolder('quintara-backups-');
    const given = path.join(folder, 'Quintara-quatro-anos.json');
    writeFileSync(given, JSON.stringify(backup));
    const moving = archivePreview(live, CUTOFF).moving;
    assert.ok(live.sales.length >= 8000 && live.sales.length <= 10_000, 'the live sales are near their bound');

    step = 'the restore of the four-year backup';
    const { session } = await launchPatient({ env: dialogLocale });
    const took = {};
    let start = Date.now();
    await restoreFile(session, given);
    took.restore = Date.now() - start;
    const restored = await businessKeys(session);
    assert.deepEqual(Object.keys(restored).filter((key) => key !== ROOT).sort(), archiveKeysOf(live));
    for (const { id, record } of backup.businesses[0].archives) {
      assert.equal(restored[ARCHIVE_PREFIX + id], JSON.stringify(record), id);
    }

    step = 'the whole period before archiving';
    const before = await wholePeriod(session, false);

    // The dashboard's warning offers archiving; the dialog previews the new cut-off.
    step = 'archiving through the dialog';
    await press(session, '#main [data-action="archive-open"]');
    await waitFor(() => session.find('#archive-cutoff'), heavyWaitMs, 'the archive dialog');
    await setValue(session, '#archive-cutoff', CUTOFF);
    const movingSales = `${counted(moving.sales)} vendas`;
    await waitFor(async () => (await textOf(session, '#archive-preview'))?.includes(movingSales), heavyWaitMs, `a preview of ${movingSales}`);
    await press(session, '#archive-skip-backup');
    start = Date.now();
    await press(session, '#archive-form button[type="submit"]');
    assert.match(await waitForToastStarting(session, 'Períodos arquivados'), new RegExp(`^Períodos arquivados: ${movingSales}, `));

    took.archive = Date.now() - start;
    const archived = await businessKeys(session);
    const state = JSON.parse(archived[ROOT]);
    assert.equal(state.archive.cutoff, CUTOFF);
    assert.equal(state.sales.length, live.sales.length - moving.sales);
    assert.deepEqual(Object.keys(archived).filter((key) => key !== ROOT).sort(), archiveKeysOf(state));
    step = 'the whole period after archiving';
    start = Date.now();
    const after = await wholePeriod(session);
    took.wholePeriod = Date.now() - start;
    assert.deepEqual(after.dashboard, before.dashboard);
    assert.deepEqual(after.sales, salesFigures(history.sales));
    // The register lists a page at a time, newest first: the live sales come before the archived.
    assert.deepEqual(after.firstPage, { archived: 0, live: PAGE_ROWS, both: 0 });
    // 2022 is archived but for the credit sales still owed, which stay live and come first.
    const ofYear = (sales) => sales.filter((sale) => sale.date.startsWith('2022')).length;
    const shown = Math.min(PAGE_ROWS, ofYear(history.sales));
    const liveShown = Math.min(shown, ofYear(state.sales));
    assert.deepEqual(await yearRegister(session, 2022, shown), { archived: shown - liveShown, live: liveShown, both: 0 });
    assert.ok(shown - liveShown > 0, 'the year shows archived rows');

    // A sale booked after archiving joins the whole period's figures.
    step = 'a sale after archiving';
    await press(session, '#main .page-heading [data-action="sale"]');
    await press(session, `[aria-label="Selecionar ${product.name}"]`);
    await setValue(session, '#f-paymentMethod', 'cash');
    const saleTotal = await waitFor(
      async () => {
        const text = await textOf(session, '#sale-preview .preview-figure strong');
        return centavosOf(text ?? '') > 0 ? text : null;
      },
      heavyWaitMs,
      'the sale preview',
    );
    await press(session, '#sale-form button[type="submit"]');
    assert.equal(await waitForToastStarting(session, 'Venda registrada.'), 'Venda registrada.');
    const afterSale = await wholePeriod(session, false);
    assert.equal(centavosOf(afterSale.dashboard[0]), centavosOf(before.dashboard[0]) + centavosOf(saleTotal));

    // A backup through the save dialog, restored on a fresh data folder.
    step = 'the backup through the save dialog';
    const saved = path.join(folder, 'Quintara-depois.json');
    start = Date.now();
    await press(session, '.header-backup[data-action="export"]');
    // The whole history is gathered and handed to the host before the dialog opens.
    await waitFor(() => xdotool('search', '--onlyvisible', '--name', `^${saveTitle}$`).catch(() => ''), heavyWaitMs, 'the save dialog', 250);
    await typeInSaveDialog(saved);
    await waitForToastStarting(session, 'Backup de todos os negócios salvo.');
    took.backup = Date.now() - start;
    const stored = await businessKeys(session);
    const [entry] = JSON.parse(readFileSync(saved, 'utf8')).businesses;
    assert.deepEqual(
      entry.archives.map(({ id }) => id),
      JSON.parse(stored[ROOT]).archive.years.map(({ id }) => id),
    );
    await e2e.endAll({ shared: false });

    step = 'the restore on a fresh data folder';
    const other = await launchPatient();
    await restoreFile(other.session, saved);
    assert.deepEqual(await businessKeys(other.session), stored);
    // The same records give the same figures; the dashboard shows that they are read again.
    assert.deepEqual(await wholePeriod(other.session, false), afterSale);
    const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
    console.log(
      `${HISTORY_SALES} sales: restore of the backup ${seconds(took.restore)}, "Todo o período" on the dashboard and ` +
        `the sales screen ${seconds(took.wholePeriod)}, archiving ${seconds(took.archive)}, backup through the save dialog ${seconds(took.backup)}`,
    );
  } catch (error) {
    if (error instanceof assert.AssertionError) throw error;
    throw new Error(`${step}: ${error?.message ?? error}`, { cause: error });
  }
});
