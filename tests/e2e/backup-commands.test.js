// The native backup commands in the real window: save_backup through the system's save dialog
// and confirm_restore through the message box, both driven with xdotool as a user would.

import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { dialogLocale as locale, dialogsOf, saveTitle } from './dialogs.js';
import { useApp, waitFor } from './harness.js';

const e2e = useApp();
const { xdotool, focusDialog, typeInSaveDialog } = dialogsOf(e2e);
const questionTitle = 'Restaurar backup — Quintara';

// A backup as the page makes it (JSON indented by two spaces) of about `bytes` bytes, accented.
function backupText(bytes) {
  const sales = [];
  const businesses = [{ id: 'primary', state: { settings: { business: 'Doçaria São João' }, sales } }];
  const backup = { kind: 'quintara-multi-backup', version: 1, exportedAt: '2024-05-31T18:00:00.000Z', activeId: 'primary', businesses };
  const sale = (n) => ({ id: `sale-${n}`, date: '2024-05-31', note: 'Pão de queijo, açaí e café com leite ☕', price: 12.5 + n });
  const perSale = JSON.stringify(sale(0), null, 2).length + 8;
  for (let n = 0; n < bytes / perSale; n += 1) sales.push(sale(n));
  return JSON.stringify(backup, null, 2);
}

// Starts a command from the page; its outcome is kept in the page as __outcome.
const startInPage = (session, script, args) =>
  session.executeScript(
    `globalThis.__outcome = undefined;
     (${script})(...arguments).then((value) => { globalThis.__outcome = { value }; },
       (failure) => { globalThis.__outcome = { failure: String(failure) }; });`,
    args,
  );

const outcome = (session) =>
  waitFor(() => session.executeScript('return globalThis.__outcome;'), 20_000, 'the answer');

describe('save_backup and confirm_restore in the window', () => {
  let app;
  let folder;
  before(async () => {
    app = await e2e.launch({ shared: true, env: locale });
    await app.waitForLoad();
    folder = e2e.tempFolder('quintara-backups-');
  });

  const saveBackup = (text) =>
    startInPage(app.session, '(text) => QuintaraDesktop.saveBackup(text)', [text]);

  test('a backup chosen in the save dialog is on disk byte for byte as sent', async () => {
    // Long enough to cross the bridge in three parts; made in the page, not sent to it.
    const text = backupText(17_000_000);
    const file = path.join(folder, 'Quintara-backup.json');
    await startInPage(app.session, `() => QuintaraDesktop.saveBackup((${backupText})(17_000_000))`);
    await typeInSaveDialog(file);
    assert.deepEqual(await outcome(app.session), { value: true });
    assert.ok(readFileSync(file).equals(Buffer.from(text, 'utf8')));
  });

  test('parts handed over by a page that was then reloaded never lead a later save', async () => {
    await startInPage(app.session, (() => quintaraShell.invoke('save_backup_part', { content: '{"stale":' })).toString());
    assert.deepEqual(await outcome(app.session), { value: true });
    await app.session.executeScript('location.reload();');
    await app.waitForLoad();
    const text = backupText(10_000);
    const file = path.join(folder, 'after-reload.json');
    await saveBackup(text);
    await typeInSaveDialog(file);
    assert.deepEqual(await outcome(app.session), { value: true });
    assert.equal(readFileSync(file, 'utf8'), text);
  });

  test('a name typed without an extension gets ".json"', async () => {
    const text = backupText(10_000);
    await saveBackup(text);
    await typeInSaveDialog(path.join(folder, 'maio'));
    assert.deepEqual(await outcome(app.session), { value: true });
    assert.equal(readFileSync(path.join(folder, 'maio.json'), 'utf8'), text);
    assert.equal(existsSync(path.join(folder, 'maio')), false);
  });

  test('cancelling answers false and leaves an existing file as it was', async () => {
    const file = path.join(folder, 'Quintara-backup.json');
    writeFileSync(file, 'backup anterior');
    await saveBackup(backupText(10_000));
    await focusDialog(saveTitle);
    await xdotool('key', 'Escape');
    assert.deepEqual(await outcome(app.session), { value: false });
    assert.equal(readFileSync(file, 'utf8'), 'backup anterior');
  });

  test('a text that is not a backup fails with its message and opens no dialog', async () => {
    await saveBackup('{"kind":"outro"}');
    assert.deepEqual(await outcome(app.session), { failure: 'Formato de backup não reconhecido.' });
    assert.equal(await xdotool('search', '--onlyvisible', '--name', `^${saveTitle}$`).catch(() => ''), '');
  });

  test('confirm_restore answers true for Yes and false for No', async () => {
    for (const [key, answer] of [['alt+y', true], ['alt+n', false], ['Return', false]]) {
      await startInPage(app.session, '(message) => quintaraShell.invoke("confirm_restore", { message })', [
        'Substituir <b>todos</b> os negócios?',
      ]);
      await focusDialog(questionTitle);
      await xdotool('key', key);
      assert.deepEqual(await outcome(app.session), { value: answer }, key);
    }
  });
});
