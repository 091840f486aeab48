// The page in the real application, driven as a user would: the first start, costs and a second
// business that survive a restart, and a backup saved through the system's save dialog and
// restored through the page.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { dialogLocale as locale, dialogsOf } from './dialogs.js';
import { useApp, waitFor } from './harness.js';
import {
  click,
  createBusiness,
  launchLoaded as launchOn,
  textOf,
  type,
  uiWaitMs,
  waitForScreen,
  waitForToast,
} from './page-actions.js';

const e2e = useApp();
const { typeInSaveDialog } = dialogsOf(e2e);
const launchLoaded = (options) => launchOn(e2e, options);

// ── Driving the page ──────────────────────────────────────────────────────────────────────

/** The rows of an info list on the current screen, as [label, value] pairs. */
const infoRows = (session) =>
  session.executeScript(
    'return [...document.querySelectorAll("#main .info-row")].map((row) => [...row.children].map((c) => c.textContent.trim()));',
  );

/** The businesses of the "Meus negócios" dialog as [name, current], then the dialog closed. */
async function businessesListed(session) {
  await click(session, '.business-customize');
  await waitFor(() => session.find('#editor[open] .business-list'), uiWaitMs, 'the businesses list');
  const rows = await session.executeScript(
    'return [...document.querySelectorAll(".business-entry")].map((e) => [e.querySelector("strong").textContent, e.classList.contains("current")]);',
  );
  await click(session, '#editor [data-action="close"]');
  return rows;
}

async function openBusiness(session, id, name) {
  await click(session, '.business-customize');
  await click(session, `#editor [data-action="business-use"][data-id="${id}"]`);
  await waitForToast(session, `Negócio aberto: ${name}.`);
}

/** Fills "Custos do negócio" field by field, adds one expense and saves. */
async function saveCosts(session, { revenue, fees, goal, expense }) {
  await click(session, 'a.nav-item[href="#settings"]');
  await waitForScreen(session, 'CONFIGURAÇÃO DO NEGÓCIO');
  await click(session, '#main [data-action="settings-edit"]');
  await type(session, '#settings-form #f-revenue', revenue);
  await type(session, '#settings-form #f-fees', fees);
  await type(session, '#settings-form #f-goal', goal);
  await click(session, '#settings-form #expense-add');
  await type(session, '#expense-rows .expense-row:last-child [name="expense-name"]', expense.name);
  await type(session, '#expense-rows .expense-row:last-child [name="expense-value"]', expense.value);
  await click(session, '#settings-form button[type="submit"]');
  await waitForToast(session, 'Custos atualizados. O histórico de vendas foi preservado.').catch(async (error) => {
    error.message += ` (form error: ${JSON.stringify(await textOf(session, '#form-error'))})`;
    throw error;
  });
}

// ── The tests ─────────────────────────────────────────────────────────────────────────────

describe('the page in the application', () => {
  test('a fresh data folder opens on the dashboard of "Meu negócio"', async () => {
    const app = await launchLoaded();
    const page = await app.session.executeScript(`return {
      title: document.title,
      business: document.querySelector('.business-customize .commerce-name')?.textContent,
      area: document.querySelector('.nav-item[aria-current="page"]')?.getAttribute('href'),
      cards: document.querySelectorAll('#main .kpi').length,
      status: document.getElementById('storage-status').textContent,
    };`);
    assert.deepEqual(page, {
      title: 'Quintara · Meu negócio',
      business: 'Meu negócio',
      area: '#dashboard',
      cards: 5,
      status: 'Salvamento neste aplicativo · exporte backups para guardar seus dados',
    });
  });

  test('costs saved in the editor and a second business survive a restart, which opens the active one', async () => {
    const first = await launchLoaded();
    await saveCosts(first.session, { revenue: 10000, fees: 5, goal: 30, expense: { name: 'Aluguel', value: 1500 } });
    await createBusiness(first.session, 'Padaria Central');

    const app = await first.restart();
    await app.waitForLoad();
    await waitForScreen(app.session, 'VISÃO GERAL');
    assert.equal(await textOf(app.session, '.business-customize .commerce-name'), 'Padaria Central');
    assert.deepEqual(await businessesListed(app.session), [
      ['Meu negócio', false],
      ['Padaria Central', true],
    ]);

    await openBusiness(app.session, 'primary', 'Meu negócio');
    await click(app.session, 'a.nav-item[href="#settings"]');
    await waitForScreen(app.session, 'CONFIGURAÇÃO DO NEGÓCIO');
    assert.deepEqual(await infoRows(app.session), [
      ['Taxas sobre a venda', '5%'],
      ['Meta de margem', '30%'],
      ['Faturamento mensal previsto', 'R$\u00a010.000,00'],
      ['Despesas sobre o faturamento', '15%'],
      ['Aluguel', 'R$\u00a01.500,00'],
      ['Total mensal', 'R$\u00a01.500,00'],
    ]);
  });

  test('a backup saved through the save dialog and restored through the page gives back every business', async () => {
    const app = await launchLoaded({ env: locale });
    const { session } = app;
    await saveCosts(session, { revenue: 8000, fees: 4, goal: 25, expense: { name: 'Energia', value: 400 } });
    await createBusiness(session, 'Doçaria São João');
    const file = path.join(e2e.tempFolder('quintara-backups-'), 'Quintara-backup.json');

    await click(session, '.header-backup[data-action="export"]');
    await typeInSaveDialog(file);
    await waitForToast(session, 'Backup de todos os negócios salvo.');
    const backup = JSON.parse(readFileSync(file, 'utf8'));
    assert.equal(backup.kind, 'quintara-multi-backup');
    assert.deepEqual(
      backup.businesses.map((entry) => entry.state.settings.business),
      ['Meu negócio', 'Doçaria São João'],
    );

    // Changes made after the backup, which the restore must undo.
    await createBusiness(session, 'Mercado Novo');
    await openBusiness(session, 'primary', 'Meu negócio');
    await saveCosts(session, { revenue: 2000, fees: 1, goal: 1, expense: { name: 'Gás', value: 10 } });

    const input = await session.find('#import-file');
    await input.sendKeys(file);
    await waitFor(() => session.find('#desktop-restore-confirm[open]'), uiWaitMs, 'the restore question');
    assert.match(await textOf(session, '#desktop-restore-message'), /\(Meu negócio, Doçaria São João\)/);
    await click(session, '#desktop-restore-accept');
    await waitForToast(session, 'Backup completo restaurado: 2 negócios.');

    assert.deepEqual(await businessesListed(session), [
      ['Meu negócio', backup.activeId === 'primary'],
      ['Doçaria São João', backup.activeId !== 'primary'],
    ]);
    const stored = await session.executeScript(`
      const registry = JSON.parse(quintaraStorage.getItem(QuintaraProfile.key + ':businesses-v1'));
      return registry.entries.map((entry) => ({ id: entry.id, state: JSON.parse(quintaraStorage.getItem(entry.key)) }));`);
    assert.deepEqual(stored, backup.businesses);
  });
});
