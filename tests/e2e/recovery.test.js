// The application recovers as a desktop program should: when the process that runs its page
// ends, the window loads the page again with the data there, and asks before a second try; a
// second window that meets the data changed by the first can reload it, by a button or by F5.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readlinkSync } from 'node:fs';
import { dialogsOf } from './dialogs.js';
import { appOrigin, processTree, useApp, waitFor } from './harness.js';
import { click, launchLoaded as launchOn, submitRevenue, uiWaitMs, waitForText, waitForToast } from './page-actions.js';

const e2e = useApp();
const { xdotool, focusDialog } = dialogsOf(e2e);
const launchLoaded = (options) => launchOn(e2e, options);

const SAVED_COSTS = 'Custos atualizados. O histórico de vendas foi preservado.';
const CONFLICT =
  'Este negócio foi alterado em outra janela do Quintara. Recarregue os dados antes de salvar para não sobrescrever as alterações mais recentes.';
const RETRY_TITLE = 'Falha na janela do Quintara';
const LOADED_AGAIN = 'A página foi carregada de novo.';
const settingsAddress = `${appOrigin}/index.html#settings`;

/** The monthly revenue the Custos screen shows, once the page at `address` has loaded. */
async function shownRevenue(app, address = settingsAddress) {
  await app.waitForLoad(address);
  return waitFor(
    () =>
      app.session.executeScript(
        `return [...document.querySelectorAll('#main .info-row')]
           .find((row) => row.firstChild.textContent === 'Faturamento mensal previsto')
           ?.lastChild.textContent.replace(/\\s/g, ' ') ?? null;`,
      ),
    uiWaitMs,
    'the Custos screen',
  );
}

/** True once the process has the page's storage open: its page is loading, its start-up is over. */
function opensStorage(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`).includes('/WebView2/storage/');
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

/** The process that runs the page of the application `pid`, once there is one not in `ended`. */
function pageProcess(pid, ended = []) {
  return waitFor(
    () =>
      processTree(pid).find(
        (entry) => entry.name.startsWith('WebKitWebProces') && !ended.includes(entry.pid) && opensStorage(entry.pid),
      )?.pid,
    uiWaitMs,
    'a page process',
  );
}

/** Waits until the program has said `line` on its standard error `times` times. */
const saidTimes = (run, line, times) =>
  waitFor(() => run.stderr.split(line).length - 1 >= times, uiWaitMs, `"${line}" ${times} time(s)`);

/** Marks the loaded page, so that a later check can tell whether it was loaded again. */
const markPage = (session) => session.executeScript('window.__sameLoad = true;');
const samePage = (session) => session.executeScript('return window.__sameLoad === true;').catch(() => false);

// A WebDriver session ends with the page's process, so the window is watched from outside while
// it recovers: its processes, its console and its dialog; the data is then read by a new session.
test('a page whose process ends is loaded again with its data; ending again soon asks before trying again', async () => {
  const before = await launchLoaded();
  await submitRevenue(before.session, 9000);
  await waitForToast(before.session, SAVED_COSTS);
  await before.closeWindow();

  const run = await e2e.runDirect({ dataHome: before.dataHome });
  await run.waitForWindow();
  const first = await pageProcess(run.pid);
  process.kill(first, 'SIGKILL');
  const second = await pageProcess(run.pid, [first]);
  await saidTimes(run, LOADED_AGAIN, 1);

  // Within the short time, the window does not loop: it asks, and trying again brings the page back.
  process.kill(second, 'SIGKILL');
  await focusDialog(RETRY_TITLE);
  await xdotool('key', 'Return');
  await pageProcess(run.pid, [first, second]);
  await saidTimes(run, LOADED_AGAIN, 2);
  await run.closeWindow();
  assert.equal((await run.ended()).code, 0);

  const after = await launchLoaded({ dataHome: before.dataHome });
  await click(after.session, 'a.nav-item[href="#settings"]');
  assert.equal(await shownRevenue(after), 'R$ 9.000,00');
});

test('of two windows on one data folder, the refused one reloads its data by the button, and F5 reloads too', async () => {
  const dataHome = e2e.tempFolder();
  const first = await launchLoaded({ dataHome });
  const second = await launchLoaded({ dataHome });

  await submitRevenue(first.session, 9000);
  await waitForToast(first.session, SAVED_COSTS);
  await submitRevenue(second.session, 4000);
  await waitForText(second.session, '#editor[open] #form-error', `${CONFLICT}Recarregar dados`);

  await click(second.session, '#form-error [data-action="reload-data"]');
  assert.equal(await shownRevenue(second), 'R$ 9.000,00');
  await submitRevenue(second.session, 4000);
  await waitForToast(second.session, SAVED_COSTS);

  await markPage(first.session);
  const [window] = await xdotool('search', '--onlyvisible', '--pid', String(first.pid())).then((out) => out.split('\n'));
  await xdotool('windowfocus', '--sync', window);
  await xdotool('key', 'F5');
  await waitFor(async () => !(await samePage(first.session)), uiWaitMs, 'the first window to reload');
  assert.equal(await shownRevenue(first), 'R$ 4.000,00');
});
