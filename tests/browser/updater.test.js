// The update module in the page, against a stand-in for the shell's updater operations: the
// menu, the card, the dialog through every phase, progress, cancelling and the safety's refusals.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const browser = useBrowser();

// Runs before the page's scripts. Every shell call waits until the test settles it with
// `__shell.settle(command, value)` or `__shell.fail(command, text)`, except app_version and
// updater_progress, which answer from `__shell.version` and `__shell.progress` at once.
function fakeShell() {
  const pending = [];
  const shell = {
    calls: [],
    version: '0.1.7',
    progress: { started: false, contentLength: null, received: 0, finished: false },
    settle(command, value) {
      const at = pending.findIndex((p) => p.command === command);
      pending.splice(at, 1)[0].resolve(value);
    },
    fail(command, text) {
      const at = pending.findIndex((p) => p.command === command);
      pending.splice(at, 1)[0].reject(text);
    },
    waiting: () => pending.map((p) => p.command),
  };
  globalThis.__shell = shell;
  globalThis.quintaraShell = {
    invoke(command, args) {
      shell.calls.push(command);
      if (command === 'app_version') {
        return shell.version === null ? Promise.reject('sem versão') : Promise.resolve(shell.version);
      }
      if (command === 'updater_progress') return Promise.resolve({ ...shell.progress });
      if (command === 'updater_close') return Promise.resolve(true);
      return new Promise((resolve, reject) => pending.push({ command, args, resolve, reject }));
    },
  };
}

const open = (options = {}) => browser.openPage({ initScript: fakeShell, ...options });
const text = (page, selector) => page.locator(selector).textContent();
const waitingFor = (page, command) =>
  page.waitForFunction((c) => globalThis.__shell.waiting().includes(c), command);
const settle = (page, command, value) =>
  page.evaluate(([c, v]) => globalThis.__shell.settle(c, v), [command, value]);
const fail = (page, command, value) =>
  page.evaluate(([c, v]) => globalThis.__shell.fail(c, v), [command, value]);
const setProgress = (page, progress) =>
  page.evaluate((p) => Object.assign(globalThis.__shell.progress, p), progress);

async function offerUpdate(page, via = '#desktop-account-update-check') {
  if (via.startsWith('#desktop-account')) await page.click('#desktop-account-toggle');
  await page.click(via);
  await waitingFor(page, 'updater_check');
  await settle(page, 'updater_check', { handle: 1, version: '0.1.8', body: 'Melhorias:\n- mais rápido' });
  await page.waitForSelector('#desktop-update-dialog[open]');
}

test('the menu replaces the avatar, shows the version and checks; the card lives on Custos only', async () => {
  const { page, errors, violations } = await open();
  await page.waitForSelector('#desktop-account-toggle');
  assert.equal(await page.locator('.header-actions .avatar:not(#desktop-account-toggle)').count(), 0);
  assert.equal(await page.getAttribute('#desktop-account-toggle', 'aria-label'), 'QU, menu do aplicativo');
  assert.equal(await page.getAttribute('#desktop-account-toggle', 'aria-expanded'), 'false');
  await page.click('#desktop-account-toggle');
  assert.equal(await page.getAttribute('#desktop-account-toggle', 'aria-expanded'), 'true');
  assert.equal(await text(page, '#desktop-account-version'), '0.1.7');
  assert.equal(await text(page, '#desktop-account-version-badge'), 'v0.1.7');
  assert.equal(
    await text(page, '#desktop-account-update-status'),
    'Verifique quando desejar. A instalação sempre pede confirmação.',
  );
  const box = await page.locator('#desktop-account-menu').boundingBox();
  assert.equal(Math.round(box.width), 344);
  await page.click('#desktop-account-update-check');
  assert.equal(await text(page, '#desktop-account-check-label'), 'Verificando…');
  assert.equal(await page.getAttribute('#desktop-account-menu', 'aria-busy'), 'true');
  assert.ok(await page.locator('#desktop-account-update-check').isDisabled());
  await waitingFor(page, 'updater_check');
  await settle(page, 'updater_check', null);
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-account-update-status').textContent ===
      'Você já está usando a versão mais recente.',
  );
  assert.equal(await page.getAttribute('#desktop-account-menu', 'data-phase'), 'current');
  assert.equal(await page.locator('#desktop-update-dialog').count(), 0);
  await page.keyboard.press('Escape');
  assert.ok(await page.locator('#desktop-account-menu').isHidden());
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'desktop-account-toggle');

  assert.equal(await page.locator('#desktop-update-card').count(), 0);
  await page.evaluate(() => (location.hash = '#settings'));
  await page.waitForSelector('#desktop-update-card');
  assert.equal(await text(page, '#desktop-update-card h2'), 'Atualizações do aplicativo');
  assert.equal(await text(page, '#desktop-installed-version'), '0.1.7');
  assert.equal(await text(page, '#desktop-update-status'), 'Você já está usando a versão mais recente.');
  // The card's text keeps off its border, like every panel's.
  const inset = await page.$eval('#desktop-update-card', (card) => {
    const outer = card.getBoundingClientRect();
    const inner = card.querySelector('h2').getBoundingClientRect();
    return [inner.left - outer.left, inner.top - outer.top];
  });
  assert.ok(inset.every((gap) => gap >= 16), String(inset));
  await page.evaluate(() => (location.hash = '#dashboard'));
  await page.waitForFunction(() => !document.getElementById('desktop-update-card'));
  await page.evaluate(() => (location.hash = '#settings'));
  await page.waitForSelector('#desktop-update-card');
  assert.deepEqual(errors, []);
  assert.deepEqual(violations, []);
});

test('a whole attempt: offer, backup, progress without and with a length, install', async () => {
  const { page, errors } = await open();
  await offerUpdate(page);
  assert.equal(await text(page, '#desktop-update-title'), 'Atualização do Quintara');
  assert.equal(await text(page, '#desktop-update-version'), 'Versão instalada: 0.1.7 · Nova versão: 0.1.8');
  assert.equal(await text(page, '#desktop-update-notes'), 'Melhorias:\n- mais rápido');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'desktop-update-later');
  assert.ok(await page.locator('#desktop-account-update-check').isDisabled(), 'pending update blocks checks');

  await page.click('#desktop-update-now');
  await waitingFor(page, 'save_backup');
  assert.equal(
    await text(page, '#desktop-update-message'),
    'Salve um backup de segurança para continuar. Cancelar o salvamento não inicia o download.',
  );
  await page.click('#desktop-update-now', { force: true }).catch(() => {});
  const backup = await page.evaluate(
    () => globalThis.__shell.waiting().filter((c) => c === 'save_backup').length,
  );
  assert.equal(backup, 1, 'a second click while saving does nothing');
  await settle(page, 'save_backup', true);
  await waitingFor(page, 'updater_download');
  await setProgress(page, { started: true, contentLength: null, received: 524288 });
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-update-message').textContent ===
      'Baixando e verificando o pacote assinado… 512 KB recebidos',
  );
  assert.equal(
    await page.evaluate(() => document.getElementById('desktop-update-progress').hasAttribute('value')),
    false,
  );
  await settle(page, 'updater_download', true);
  await page.waitForFunction(
    () => document.getElementById('desktop-update-now').textContent === 'Instalar atualização',
  );
  assert.equal(
    await text(page, '#desktop-update-message'),
    'Download concluído e assinatura verificada. Ao instalar, o aplicativo será fechado. Seus dados permanecerão no perfil atual.',
  );
  await page.click('#desktop-update-now');
  await waitingFor(page, 'updater_install');
  assert.ok(await page.locator('#desktop-update-later').isDisabled());
  await page.keyboard.press('Escape');
  assert.ok(
    await page.locator('#desktop-update-dialog[open]').isVisible(),
    'Escape does nothing while installing',
  );
  await settle(page, 'updater_install', true);
  await page.waitForFunction(
    () => document.getElementById('desktop-account-menu').dataset.phase === 'installed',
  );
  assert.deepEqual(errors, []);
});

test('progress with a length shows the percentage; Escape while downloading cancels', async () => {
  const { page } = await open();
  await offerUpdate(page);
  await page.click('#desktop-update-now');
  await waitingFor(page, 'save_backup');
  await setProgress(page, { started: true, contentLength: 1000000, received: 0 });
  await settle(page, 'save_backup', true);
  await waitingFor(page, 'updater_download');
  await setProgress(page, { received: 420000 });
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-update-message').textContent ===
      'Baixando e verificando o pacote assinado… 42%',
  );
  assert.equal(await page.evaluate(() => document.getElementById('desktop-update-progress').value), 42);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('desktop-update-dialog'));
  await page.click('#desktop-account-toggle');
  assert.equal(
    await text(page, '#desktop-account-update-status'),
    'Atualização cancelada. Nenhuma instalação foi iniciada; uma transferência em curso pode levar alguns instantes para terminar.',
  );
  assert.ok(
    await page.locator('#desktop-account-update-check').isDisabled(),
    'disabled until the transfer ends',
  );
  await settle(page, 'updater_download', true);
  await page.waitForFunction(() => !document.getElementById('desktop-account-update-check').disabled);
  assert.equal(await page.locator('#desktop-update-dialog').count(), 0);
});

test('stored data changed after the backup refuses the install; a bad signature gives its sentence', async () => {
  const { page } = await open();
  await page.waitForSelector('#desktop-account-toggle');
  await page.evaluate(() =>
    localStorage.setItem(QuintaraProfile.key, JSON.stringify(QuintaraProfile.seed())),
  );
  await offerUpdate(page);
  await page.click('#desktop-update-now');
  await waitingFor(page, 'save_backup');
  await settle(page, 'save_backup', true);
  await waitingFor(page, 'updater_download');
  await settle(page, 'updater_download', true);
  await page.waitForFunction(
    () => document.getElementById('desktop-update-now').textContent === 'Instalar atualização',
  );
  await page.evaluate(() => localStorage.setItem(`${QuintaraProfile.key}:sidebar-collapsed`, 'true'));
  await page.click('#desktop-update-now');
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-update-message').textContent ===
      'Os dados mudaram desde o backup. Verifique novamente a atualização e salve um novo backup antes de instalar.',
  );
  assert.ok(!(await page.evaluate(() => globalThis.__shell.calls.includes('updater_install'))));
  await page.click('#desktop-update-later');
  await page.waitForFunction(() => !document.getElementById('desktop-update-dialog'));

  await offerUpdate(page);
  await page.click('#desktop-update-now');
  await waitingFor(page, 'save_backup');
  await settle(page, 'save_backup', true);
  await waitingFor(page, 'updater_download');
  await fail(page, 'updater_download', 'minisign signature refused: package signature does not match');
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-update-message').textContent ===
      'A assinatura da atualização não pôde ser validada. Nenhuma instalação foi iniciada.',
  );
});

test('the safety refuses while a backup is being saved and while storage is failing', async () => {
  const { page } = await open();
  await page.waitForSelector('#desktop-account-toggle');
  await page.evaluate(() => void QuintaraDesktop.saveBackup('{}'));
  await page.click('#desktop-account-toggle');
  await page.click('#desktop-account-update-check');
  await page.waitForFunction(() => document.getElementById('desktop-account-menu').dataset.phase === 'error');
  assert.equal(
    await text(page, '#desktop-account-update-status'),
    'Conclua ou cancele o cadastro, venda, pagamento, backup ou restauração em andamento antes de atualizar.',
  );
  assert.equal(await page.locator('#desktop-update-dialog').count(), 0);
  assert.ok(!(await page.evaluate(() => globalThis.__shell.calls.includes('updater_check'))));
  await settle(page, 'save_backup', true);
  await page.evaluate(() => document.getElementById('storage-status').classList.add('storage-error'));
  await page.click('#desktop-account-update-check');
  await page.waitForFunction(() =>
    /armazenamento apresenta/.test(document.getElementById('desktop-account-update-status').textContent),
  );
});

test('an unconfirmed store is refused; a version the shell cannot give reads so', async () => {
  const { page } = await open({
    initScript: `(${fakeShell})(); globalThis.__shell.version = null;`,
    storage: { 'quintara-comercial-v1:sidebar-collapsed': 'true' },
  });
  await page.click('#desktop-account-toggle');
  assert.equal(await text(page, '#desktop-account-version'), 'Não foi possível consultar');
  assert.equal(await text(page, '#desktop-account-version-badge'), '—');
  // In a short window the panel starts 180 px above the bottom at the lowest and scrolls inside.
  await page.setViewportSize({ width: 900, height: 220 });
  const placed = await page.evaluate(() => {
    const panel = document.getElementById('desktop-account-menu');
    return { top: panel.style.top, maxHeight: panel.style.maxHeight, width: panel.style.width };
  });
  assert.deepEqual(placed, { top: '40px', maxHeight: '168px', width: '344px' });
  await page.setViewportSize({ width: 1366, height: 900 });
  await page.click('#desktop-account-update-check');
  await waitingFor(page, 'updater_check');
  await settle(page, 'updater_check', { handle: 2, version: '0.1.8', body: '' });
  await page.waitForSelector('#desktop-update-dialog[open]');
  assert.equal(await text(page, '#desktop-update-notes'), 'Sem descrição de melhorias.');
  await page.click('#desktop-update-now');
  await page.waitForFunction(
    () =>
      document.getElementById('desktop-update-message').textContent ===
      'Não foi possível confirmar os dados salvos. Confira seu armazenamento e exporte um backup antes de atualizar.',
  );
});
