// The desktop bridge in the page, under the host's policy: the restore confirmation's structure,
// texts, styles and keyboard behaviour, and the save count that the update waits on.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.js';

const browser = useBrowser();

// Runs before the page's scripts: a stand-in for the shell whose save_backup answers only when the
// test settles it (`__settleSave(true)`, `__settleSave(false)` or `__failSave(text)`). Other
// commands the page sends on its own (the installed version for the menu) are refused at once, so
// they never take a save's place in the queue.
function pendingShell() {
  const pending = [];
  globalThis.__saves = [];
  globalThis.__settleSave = (value) => pending.shift().resolve(value);
  globalThis.__failSave = (text) => pending.shift().reject(text);
  globalThis.quintaraShell = {
    invoke(command, args) {
      if (command !== 'save_backup') return Promise.reject('Comando desconhecido.');
      globalThis.__saves.push({ command, args });
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    },
  };
}

const openInDesktop = (options = {}) => browser.openPage({ initScript: pendingShell, ...options });

// Starts a confirmation and keeps its promise in the page as __answer.
async function startConfirmation(page, message) {
  await page.evaluate((text) => {
    globalThis.__answer = QuintaraDesktop.confirmRestore(text).then(
      (value) => ({ value }),
      (error) => ({ error: error.message }),
    );
  }, message);
  await page.waitForSelector('#desktop-restore-confirm[open]');
}

const answer = (page) => page.evaluate(() => globalThis.__answer);
const busy = (page) => page.evaluate(() => QuintaraDesktop.isBusy());
const confirmations = (page) => page.locator('#desktop-restore-confirm').count();

test('the confirmation is built as described, with Cancelar focused', async () => {
  const { page } = await openInDesktop();
  // A page scrolled down stays where it is when the focus moves into the dialog.
  await page.evaluate(() => {
    document.body.style.minHeight = '5000px';
    window.scrollTo(0, 1200);
  });
  await startConfirmation(page, 'Todos os negócios serão substituídos.');
  const shape = await page.evaluate(() => {
    // Absent parts are dropped from the description; JSON leaves undefined members out.
    const dialog = document.getElementById('desktop-restore-confirm');
    const describe = (el) => ({
      tag: el.tagName.toLowerCase(),
      id: el.id || undefined,
      className: el.className || undefined,
      type: el.getAttribute('type') ?? undefined,
      autofocus: el.hasAttribute('autofocus') || undefined,
      text: el.children.length ? undefined : el.textContent,
      children: el.children.length ? [...el.children].map(describe) : undefined,
    });
    return {
      parent: dialog.parentElement === document.body,
      modal: dialog.matches(':modal'),
      labelledBy: dialog.getAttribute('aria-labelledby'),
      describedBy: dialog.getAttribute('aria-describedby'),
      focused: document.activeElement.id,
      children: [...dialog.children].map(describe),
      busy: QuintaraDesktop.isBusy(),
      scrollY: window.scrollY,
    };
  }).then((described) => JSON.parse(JSON.stringify(described)));
  assert.deepEqual(shape, {
    parent: true,
    modal: true,
    labelledBy: 'desktop-restore-title',
    describedBy: 'desktop-restore-message',
    focused: 'desktop-restore-cancel',
    busy: true,
    scrollY: 1200,
    children: [
      {
        tag: 'div',
        className: 'dialog-head',
        children: [
          {
            tag: 'div',
            children: [
              { tag: 'span', className: 'eyebrow', text: 'BACKUP' },
              { tag: 'h2', id: 'desktop-restore-title', text: 'Restaurar backup?' },
            ],
          },
        ],
      },
      {
        tag: 'div',
        className: 'desktop-restore-body',
        children: [
          { tag: 'p', id: 'desktop-restore-message', text: 'Todos os negócios serão substituídos.' },
          {
            tag: 'div',
            className: 'desktop-restore-actions',
            children: [
              { tag: 'button', id: 'desktop-restore-cancel', className: 'button', type: 'button', autofocus: true, text: 'Cancelar' },
              { tag: 'button', id: 'desktop-restore-accept', className: 'button primary', type: 'button', text: 'Confirmar' },
            ],
          },
        ],
      },
    ],
  });

  await page.click('#desktop-restore-accept');
  assert.deepEqual(await answer(page), { value: true });
  assert.equal(await confirmations(page), 0);
  assert.equal(await busy(page), false);
});

test('the confirmation takes its own styles through the policy', async () => {
  for (const [width, dialogWidth] of [
    [1366, '640px'],
    [500, '468px'],
  ]) {
    const { page, violations } = await openInDesktop({ width, height: 700 });
    await startConfirmation(page, 'Uma linha\n  recuada');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    const styles = await page.evaluate(() => {
      const style = (id, pseudo) => getComputedStyle(document.getElementById(id), pseudo);
      const dialog = style('desktop-restore-confirm');
      const cancel = style('desktop-restore-cancel');
      const message = style('desktop-restore-message');
      const actions = getComputedStyle(document.querySelector('.desktop-restore-actions'));
      return {
        width: dialog.width,
        maxHeight: dialog.maxHeight,
        radius: dialog.borderTopLeftRadius,
        border: dialog.borderTopColor,
        shadow: dialog.boxShadow,
        backdrop: style('desktop-restore-confirm', '::backdrop').backgroundColor,
        bodyPadding: getComputedStyle(document.querySelector('.desktop-restore-body')).padding,
        whiteSpace: message.whiteSpace,
        wrap: message.overflowWrap,
        margin: message.margin,
        justify: actions.justifyContent,
        gap: actions.gap,
        cancel: [cancel.backgroundColor, cancel.color, cancel.minHeight, cancel.padding],
        focusOutline: [cancel.outlineStyle, cancel.outlineWidth, cancel.outlineColor, cancel.outlineOffset],
      };
    });
    assert.deepEqual(styles, {
      width: dialogWidth,
      maxHeight: '668px',
      radius: '16px',
      border: 'rgb(203, 217, 212)',
      shadow: 'rgba(16, 46, 35, 0.35) 0px 24px 80px 0px',
      backdrop: 'rgba(16, 46, 35, 0.5)',
      bodyPadding: '24px',
      whiteSpace: 'pre-wrap',
      wrap: 'anywhere',
      margin: '0px',
      justify: 'flex-end',
      gap: '12px',
      cancel: ['rgb(238, 243, 240)', 'rgb(33, 59, 66)', '44px', '10px 20px'],
      focusOutline: ['solid', '3px', 'rgb(54, 133, 102)', '3px'],
    });
    assert.deepEqual(
      violations.filter((v) => v.directive.startsWith('style-src')),
      [],
    );
  }
});

test('a message with markup characters is shown as plain text', async () => {
  const { page } = await openInDesktop();
  const message = '<b>Café & Cia</b> <img src=x> &amp; "aspas"';
  await startConfirmation(page, message);
  const shown = await page.evaluate(() => {
    const p = document.getElementById('desktop-restore-message');
    return { text: p.textContent, elements: p.children.length };
  });
  assert.deepEqual(shown, { text: message, elements: 0 });
});

test('a message of 10,000 characters opens; longer or not a text fails', async () => {
  const { page } = await openInDesktop();
  for (const message of ['a'.repeat(10_001), 'ã'.repeat(10_001), 42, null]) {
    const failure = await page.evaluate(
      (m) => QuintaraDesktop.confirmRestore(m).then(() => 'opened', (e) => [e.constructor.name, e.message]),
      message,
    );
    assert.deepEqual(failure, ['Error', 'Mensagem inválida.']);
    assert.equal(await confirmations(page), 0);
    assert.equal(await busy(page), false);
  }
  await startConfirmation(page, 'ã'.repeat(10_000));
  assert.equal((await page.textContent('#desktop-restore-message')).length, 10_000);
});

test('Escape and Enter decline; the dialog is gone and nothing is busy', async () => {
  for (const key of ['Escape', 'Enter']) {
    const { page } = await openInDesktop();
    await startConfirmation(page, 'Restaurar?');
    await page.keyboard.press(key);
    assert.deepEqual(await answer(page), { value: false }, key);
    assert.equal(await confirmations(page), 0);
    assert.equal(await busy(page), false);
  }
});

test('a second confirmation fails while one is open; the first stays and a later one opens', async () => {
  const { page } = await openInDesktop();
  await startConfirmation(page, 'Primeira');
  const second = await page.evaluate(() =>
    QuintaraDesktop.confirmRestore('Segunda').then(() => 'opened', (e) => e.message),
  );
  assert.equal(second, 'Já existe uma confirmação de restauração aberta.');
  assert.equal(await confirmations(page), 1);
  assert.equal(await page.textContent('#desktop-restore-message'), 'Primeira');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'desktop-restore-cancel');

  await page.click('#desktop-restore-cancel');
  assert.deepEqual(await answer(page), { value: false });
  await startConfirmation(page, 'Terceira');
  assert.equal(await page.textContent('#desktop-restore-message'), 'Terceira');
});

test('a dialog that cannot open is removed and the failure names the cause', async () => {
  const { page } = await openInDesktop();
  const failure = await page.evaluate(() => {
    HTMLDialogElement.prototype.showModal = () => {
      throw new Error('sem camada superior');
    };
    return QuintaraDesktop.confirmRestore('Restaurar?').then(() => 'opened', (e) => e.message);
  });
  assert.equal(failure, 'Não foi possível abrir a confirmação de restauração. sem camada superior');
  assert.equal(await confirmations(page), 0);
  assert.equal(await busy(page), false);
});

test('isBusy holds through a pending save, whatever its answer', async () => {
  const { page } = await openInDesktop();
  const cases = [
    { settle: ['__settleSave', true], outcome: { value: true } },
    { settle: ['__settleSave', false], outcome: { value: false } },
    { settle: ['__failSave', 'Backup JSON inválido.'], outcome: { failure: 'Backup JSON inválido.' } },
  ];
  for (const { settle, outcome } of cases) {
    await page.evaluate(() => {
      globalThis.__save = QuintaraDesktop.saveBackup('{"kind":"quintara-multi-backup"}').then(
        (value) => ({ value }),
        (failure) => ({ failure }),
      );
    });
    assert.equal(await busy(page), true);
    const settled = await page.evaluate(([name, value]) => {
      globalThis[name](value);
      return globalThis.__save;
    }, settle);
    assert.deepEqual(settled, outcome);
    assert.equal(await busy(page), false);
  }
  assert.deepEqual(await page.evaluate(() => globalThis.__saves[0]), {
    command: 'save_backup',
    args: { content: '{"kind":"quintara-multi-backup"}' },
  });
});

test('QuintaraDesktop and its members cannot be replaced, removed or extended', async () => {
  const { page } = await openInDesktop();
  const attempts = await page.evaluate(() => {
    'use strict';
    const original = QuintaraDesktop.saveBackup;
    const tries = {
      assign: () => {
        QuintaraDesktop.saveBackup = () => true;
      },
      remove: () => {
        delete QuintaraDesktop.isBusy;
      },
      add: () => {
        QuintaraDesktop.extra = 1;
      },
      replaceGlobal: () => {
        globalThis.QuintaraDesktop = {};
      },
    };
    const outcome = {};
    for (const [name, attempt] of Object.entries(tries)) {
      try {
        attempt();
        outcome[name] = 'allowed';
      } catch (error) {
        outcome[name] = error.constructor.name;
      }
    }
    outcome.unchanged = QuintaraDesktop.saveBackup === original && Object.keys(QuintaraDesktop).join();
    return outcome;
  });
  assert.deepEqual(attempts, {
    assign: 'TypeError',
    remove: 'TypeError',
    add: 'TypeError',
    replaceGlobal: 'TypeError',
    unchanged: 'saveBackup,isBusy,confirmRestore,listSnapshots,readSnapshot,takeSnapshot,saveSpreadsheet,saveImage',
  });
});

test('outside the desktop window saveBackup fails while confirmRestore works', async () => {
  const { page } = await browser.openPage();
  const failure = await page.evaluate(() =>
    QuintaraDesktop.saveBackup('{}').then(
      () => 'saved',
      (e) => [e instanceof Error, e.message, QuintaraDesktop.isBusy()],
    ),
  );
  assert.deepEqual(failure, [true, 'Abra esta versão pelo aplicativo Quintara instalado neste computador.', false]);
  await startConfirmation(page, 'Restaurar?');
  await page.click('#desktop-restore-accept');
  assert.deepEqual(await answer(page), { value: true });
});
