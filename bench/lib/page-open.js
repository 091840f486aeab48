// Opens the page in Chromium over a stored business, on the sales screen, for the page benches.
import { storageScript } from './page-storage.js';

/**
 * A new context and page holding `state`, drawn and waiting; `errors` collects the page's own.
 * @param {import('playwright-core').Browser} browser
 * @param {{ url: string }} server
 * @param {object} state
 */
export async function openSeededPage(browser, server, state) {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 900 },
    locale: 'pt-BR',
    timezoneId: 'America/Sao_Paulo',
  });
  await context.addInitScript({ content: storageScript(JSON.stringify(state)) });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.setDefaultTimeout(600_000);
  await page.goto(`${server.url}/index.html#sales`);
  await page.waitForSelector('#main .page-heading');
  return { context, page, errors };
}
