// Shared set-up for the browser tests: Debian's Chromium driven by playwright-core against the
// built documents, served by tools/page-server.js under the host's policy.
//
//   import { useBrowser } from './harness.js';
//   const browser = useBrowser();            // one Chromium and one page server for this file
//   test('…', async () => {
//     const { page, errors, violations } = await browser.openPage({ storage: { key: 'value' } });
//   });
//
// Every openPage gets a fresh browser context (its own storage); contexts are closed after each
// test, the browser and the server after the file. Run with a modest concurrency, each file
// starts its own Chromium: node --test --test-concurrency=2 tests/browser/

import { after, afterEach, before } from 'node:test';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { defaultRoot, startPageServer } from '../../tools/page-server.js';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

/** How many browser test files to run at once on this kind of machine (two cores). */
export const recommendedConcurrency = 2;

export const chromiumArgs = Object.freeze([
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]);

const actionTimeoutMs = 10_000;
const buildLockTimeoutMs = 120_000;

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Test files run in parallel processes; the first one to find the documents missing builds them
// while the others wait on the lock, so nobody reads a half-written folder.
export function ensureDocuments(root = defaultRoot) {
  if (root !== defaultRoot || existsSync(path.join(root, 'index.html'))) return;
  const lock = path.join(repoRoot, 'build', '.documents-lock');
  mkdirSync(path.dirname(lock), { recursive: true });
  const deadline = Date.now() + buildLockTimeoutMs;
  for (;;) {
    try {
      mkdirSync(lock);
      break;
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
      let owner = 0;
      try {
        owner = Number(readFileSync(path.join(lock, 'pid'), 'utf8'));
      } catch {
        // the owner has not written its pid yet
      }
      if (owner && !processAlive(owner)) rmSync(lock, { recursive: true, force: true });
      if (Date.now() > deadline) throw new Error('timed out waiting for the documents build', { cause: error });
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
  try {
    writeFileSync(path.join(lock, 'pid'), String(process.pid));
    if (!existsSync(path.join(root, 'index.html'))) {
      execFileSync(process.execPath, [path.join(repoRoot, 'tools', 'build-documents.js')], {
        cwd: repoRoot,
        stdio: ['ignore', 'ignore', 'inherit'],
        timeout: buildLockTimeoutMs,
      });
    }
  } finally {
    rmSync(lock, { recursive: true, force: true });
  }
}

export function launchChromium() {
  // playwright gives every launch its own temporary profile folder and removes it on close.
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [...chromiumArgs],
    headless: true,
    timeout: 30_000,
  });
}

// Runs in the page before its own scripts (through the debugging protocol, so the policy does not
// stop it) and reports every policy violation to the test.
function watchViolations() {
  document.addEventListener(
    'securitypolicyviolation',
    (e) => {
      globalThis.__reportViolation?.({
        directive: e.effectiveDirective,
        blockedURI: e.blockedURI,
        sample: e.sample,
      });
    },
    true,
  );
}

/**
 * The entries of a context's storage, written by the first document of the context before any
 * of its scripts runs. The browser's own way (a hidden page that writes them and closes) leaves
 * a large entry on its way to the storage for a moment: a page opened at once could start on
 * an empty store. A cookie marks the context seeded, so a reload or a second window finds what
 * the page left, as on a real computer.
 * @param {Record<string,string>} storage
 */
function seedScript(storage) {
  return `(() => {
    try {
      if (document.cookie.split("; ").includes("harness-seeded=1")) return;
      for (const [name, value] of ${JSON.stringify(Object.entries(storage))}) localStorage.setItem(name, value);
      document.cookie = "harness-seeded=1; path=/";
    } catch {}
  })();`;
}

/**
 * Registers the file's hooks and returns the helpers.
 * @param {{root?: string}} [options] root: the folder of documents (default build/documents, or
 *   the folder named by QUINTARA_DOCUMENTS to try the tests against another build)
 */
export function useBrowser({ root = process.env.QUINTARA_DOCUMENTS || defaultRoot } = {}) {
  const state = { browser: null, server: null, contexts: [] };

  before(async () => {
    ensureDocuments(root);
    [state.server, state.browser] = await Promise.all([
      startPageServer({ root }),
      launchChromium(),
    ]);
  });

  afterEach(async () => {
    const open = state.contexts.splice(0);
    await Promise.all(open.map((c) => c.close().catch(() => {})));
  });

  after(async () => {
    await Promise.all([state.browser?.close(), state.server?.close()]);
  });

  return {
    /** The server's base address, e.g. http://127.0.0.1:40123 */
    get origin() {
      return state.server.url;
    },
    url(name = 'index.html') {
      return `${state.server.url}/${name}`;
    },
    get browser() {
      return state.browser;
    },
    /** The folder of documents being served. */
    root,

    /**
     * Opens a document in a fresh context.
     * @param {object} [o]
     * @param {number} [o.width] viewport width (default 1366)
     * @param {number} [o.height] viewport height (default 900)
     * @param {string|Function} [o.initScript] runs before the page's scripts on every load
     * @param {Record<string,string>} [o.storage] localStorage entries present before the first load
     * @param {string} [o.path] document to open (default index.html); null opens nothing
     * @param {boolean} [o.keep] the context outlives the test and is closed with the browser
     *   after the file, for tests that share one page
     * @returns {Promise<{page, context, response, errors: Error[], violations: object[],
     *   consoleErrors: string[]}>}
     */
    async openPage({
      width = 1366,
      height = 900,
      initScript,
      storage,
      path: documentPath = 'index.html',
      keep = false,
    } = {}) {
      const context = await state.browser.newContext({
        viewport: { width, height },
        locale: 'pt-BR',
        timezoneId: 'America/Sao_Paulo',
        serviceWorkers: 'block',
      });
      if (!keep) state.contexts.push(context);
      context.setDefaultTimeout(actionTimeoutMs);
      context.setDefaultNavigationTimeout(actionTimeoutMs);

      const errors = [];
      const violations = [];
      const consoleErrors = [];
      await context.exposeFunction('__reportViolation', (v) => violations.push(v));
      await context.addInitScript(watchViolations);
      if (storage) await context.addInitScript({ content: seedScript(storage) });
      if (initScript) {
        await context.addInitScript(
          typeof initScript === 'function' ? initScript : { content: initScript },
        );
      }
      const page = await context.newPage();
      page.on('pageerror', (e) => errors.push(e));
      page.on('console', (m) => {
        if (m.type() === 'error') consoleErrors.push(m.text());
      });
      const response = documentPath === null ? null : await page.goto(this.url(documentPath));
      return { page, context, response, errors, violations, consoleErrors };
    },
  };
}
