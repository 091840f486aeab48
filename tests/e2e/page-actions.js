// Driving the page in the real application as a user would, over the WebDriver session of an
// application started by the harness: clicks, typing, and waits for what the page shows.
// Every wait is bounded by uiWaitMs.

import { readdirSync } from 'node:fs';
import path from 'node:path';
import { waitFor } from './harness.js';

export const uiWaitMs = 10_000;

/** Starts the application (options as for launch) and waits for its dashboard. */
export async function launchLoaded(runner, options) {
  const app = await runner.launch(options);
  await app.waitForLoad();
  await waitForScreen(app.session, 'VISÃO GERAL');
  return app;
}

/** Waits for an element and clicks it. */
export async function click(session, selector) {
  const element = await waitFor(() => session.find(selector), uiWaitMs, selector);
  await element.click();
}

/** Empties a field and types into it. */
export async function type(session, selector, text) {
  const element = await waitFor(() => session.find(selector), uiWaitMs, selector);
  await session.send('POST', `/element/${element.id}/clear`, {});
  await element.sendKeys(String(text));
}

/** The trimmed text of the first element matching selector; null when there is none. */
export const textOf = (session, selector) =>
  session.executeScript('return document.querySelector(arguments[0])?.textContent.trim() ?? null;', [selector]);

/** Waits until the element's text is `expected`. */
export async function waitForText(session, selector, expected) {
  let last;
  try {
    await waitFor(async () => (last = await textOf(session, selector)) === expected, uiWaitMs, selector);
  } catch (error) {
    error.message += ` (last text: ${JSON.stringify(last)})`;
    throw error;
  }
}

export const waitForToast = (session, expected) => waitForText(session, '#toast:not([hidden])', expected);
export const waitForScreen = (session, kicker) => waitForText(session, '#main .page-heading .kicker', kicker);

/** Creates a business through "Meus negócios" and waits for the page to open it. */
export async function createBusiness(session, name) {
  await click(session, '.business-customize');
  await click(session, '#editor [data-action="business-new"]');
  await type(session, '#business-new-form #f-business', name);
  await click(session, '#business-new-form button[type="submit"]');
  await waitForToast(session, `Negócio aberto: ${name}.`);
}

/** Opens "Custos do negócio", types a new monthly revenue and submits the form. */
export async function submitRevenue(session, revenue) {
  await click(session, 'a.nav-item[href="#settings"]');
  await waitForText(session, '#main .page-heading .kicker', 'CONFIGURAÇÃO DO NEGÓCIO');
  await click(session, '#main [data-action="settings-edit"]');
  await type(session, '#settings-form #f-revenue', revenue);
  await click(session, '#settings-form button[type="submit"]');
}

/** Every stored key and its text. */
export const storedKeys = (session) =>
  session.executeScript('return Object.fromEntries(quintaraStorage.keys().map((k) => [k, quintaraStorage.getItem(k)]));');

/** The page's list of automatic snapshots ({snapshots} or the failure's text). */
export const listedSnapshots = (session) =>
  session.executeAsyncScript('const done = arguments[0]; QuintaraDesktop.listSnapshots().then(done, (e) => done(String(e)));');

/** The snapshot files of the data folder `dataHome` (none when it has no snapshot folder). */
export function snapshotFiles(dataHome) {
  try {
    const folder = path.join(dataHome, 'br.com.quintara.desktop', 'WebView2', 'snapshots');
    return readdirSync(folder).filter((name) => name.endsWith('.sqlite'));
  } catch {
    return [];
  }
}
