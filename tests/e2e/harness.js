// Runs the real application, build/quintara, under a private Xvfb display, either driven over
// W3C WebDriver (WebKitWebDriver starts it) or started directly to watch its exit status.
//
//   import { useApp } from './harness.js';
//   const e2e = useApp();                        // one Xvfb for this file
//   test('…', async () => {
//     const app = await e2e.launch();            // fresh data folder; app.session is WebDriver
//     await app.session.executeScript('return document.title');
//     const again = await app.restart();         // closes the window, starts on the same folder
//     const run = await e2e.runDirect({ dataHome: '/x/file' });   // no WebDriver
//     const { code, stderr } = await run.exited;
//     await e2e.closeWindowOf(pid);                // any process's window, closed as a user would
//   });
//
// Everything started is ended in afterEach/after, also when a test fails; every wait is bounded.

import { after, afterEach, before } from 'node:test';
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { command, Session } from './webdriver.js';
import { X11Connection } from './x11.js';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const binary = path.join(repoRoot, 'build', 'quintara');
export const appOrigin = 'quintara://localhost';
export const windowTitle = 'Quintara';

const limits = {
  display: 10_000,
  driver: 10_000,
  session: 30_000,
  // Short: a navigation the application refuses keeps the driver waiting this long.
  pageLoad: 10_000,
  script: 10_000,
  window: 15_000,
  exit: 15_000,
};

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls check() until it answers something truthy, at most timeoutMs. */
export async function waitFor(check, timeoutMs, what, intervalMs = 50) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await sleep(intervalMs);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function run(file, args, { env, timeout = 5_000 } = {}) {
  return new Promise((resolve) => {
    execFile(file, args, { env, timeout }, (error, stdout, stderr) =>
      resolve({ code: error ? (error.code ?? 1) : 0, stdout, stderr }),
    );
  });
}

export function processAlive(pid) {
  try {
    // A zombie (ended, not yet reaped) counts as ended.
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

/** The processes whose parent is pid, read from /proc. */
export function childrenOf(pid) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) children.push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  return children;
}

/** pid and all its descendants, with their command names. */
export function processTree(pid) {
  const tree = [];
  const queue = [pid];
  while (queue.length) {
    const current = queue.shift();
    let name;
    try {
      name = readFileSync(`/proc/${current}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    tree.push({ pid: current, name });
    queue.push(...childrenOf(current));
  }
  return tree;
}

function killGroup(child, signal = 'SIGKILL') {
  if (!child?.pid) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

// Starts Xvfb on the first free display; -displayfd has the server pick it and report it, so
// files running in parallel never race for a number.
async function startXvfb(screen) {
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'], detached: true },
  );
  let stderr = '';
  xvfb.stderr.on('data', (d) => (stderr += d));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${stderr}`)), limits.display);
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
    xvfb.once('exit', () => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended: ${stderr}`));
    });
  });
  return { process: xvfb, display: `:${number}` };
}

/**
 * Registers the file's hooks (display before, clean-up after each test and after the file) and
 * returns the helpers. `screen`: the display's size and depth, as Xvfb takes it.
 */
export function useApp(options = {}) {
  const runner = createRunner(options);
  before(() => runner.start());
  afterEach(() => runner.endAll({ shared: false }));
  after(() => runner.stop());
  return runner;
}

/** The same helpers without test hooks (benchmarks): call start() first and stop() at the end. */
export function createRunner({ screen = '1600x1000x24' } = {}) {
  const state = { xvfb: null, display: '', children: new Set(), folders: [], x11: null };

  async function start() {
    if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first`);
    const started = await startXvfb(screen);
    state.xvfb = started.process;
    state.display = started.display;
    state.x11 = await X11Connection.open(state.display);
  }

  async function endAll({ shared }) {
    const open = [...state.children].filter((c) => shared || !c.shared);
    await Promise.all(open.map((c) => c.end()));
  }

  async function stop() {
    await endAll({ shared: true });
    state.x11?.close();
    killGroup(state.xvfb, 'SIGTERM');
    for (const folder of state.folders) rmSync(folder, { recursive: true, force: true });
  }

  function tempFolder(prefix = 'quintara-e2e-') {
    const folder = mkdtempSync(path.join(os.tmpdir(), prefix));
    state.folders.push(folder);
    return folder;
  }

  function environment(dataHome, extra = {}) {
    return {
      ...process.env,
      DISPLAY: state.display,
      XDG_DATA_HOME: dataHome,
      NO_AT_BRIDGE: '1',
      GSETTINGS_BACKEND: 'memory',
      ...extra,
    };
  }

  /** Window ids of the visible top-level windows of pid (none when it has none). */
  async function windowsOf(pid) {
    const found = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
      env: environment(''),
    });
    return found.stdout.split('\n').filter(Boolean).map(Number);
  }

  /** Titles of the visible top-level windows of pid. */
  async function windowNames(pid) {
    const names = [];
    for (const id of await windowsOf(pid)) {
      const named = await run('xdotool', ['getwindowname', String(id)], { env: environment('') });
      names.push(named.stdout.replace(/\n$/, ''));
    }
    return names;
  }

  async function waitForWindow(pid) {
    const [id] = await waitFor(async () => {
      const ids = await windowsOf(pid);
      return ids.length ? ids : null;
    }, limits.window, `a window of process ${pid}`, 100);
    return id;
  }

  // Closes the process's window as a user would, then waits for the process to end.
  async function closeWindowOf(pid) {
    const id = await waitForWindow(pid);
    await state.x11.requestClose(id);
    await waitFor(() => !processAlive(pid), limits.exit, `process ${pid} to end`);
  }

  /**
   * Starts the application under WebDriver.
   * @param {{dataHome?: string, args?: string[], env?: object, shared?: boolean}} [o]
   *   dataHome defaults to a fresh temporary folder; args are added after --automation; a shared
   *   application (launched in a before hook for several tests) is ended only after the file;
   *   program: what the driver executes (a wrapper that ends by exec'ing the binary).
   */
  async function launch({
    dataHome = tempFolder(),
    args = [],
    env = {},
    shared = false,
    program = binary,
  } = {}) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env: environment(dataHome, env),
      stdio: ['ignore', 'ignore', 'pipe'],
      detached: true,
    });
    let driverLog = '';
    driver.stderr.on('data', (d) => (driverLog = (driverLog + d).slice(-4000)));
    const base = `http://127.0.0.1:${port}`;
    // The program itself, or what it ends up running (an installed link, a wrapper's binary).
    const executables = [binary, realpathSync(program)];

    let session = null;
    const app = {
      dataHome,
      shared,
      get session() {
        return session;
      },
      get driverLog() {
        return driverLog;
      },
      /** The application's process id (a child of the driver). */
      pid() {
        return childrenOf(driver.pid).find((pid) => {
          try {
            return executables.includes(readlinkSync(`/proc/${pid}/exe`));
          } catch {
            return false;
          }
        });
      },
      /** Waits until the page is loaded: document complete on an address of the origin. */
      async waitForLoad(address = `${appOrigin}/index.html`) {
        return waitFor(
          async () => {
            const page = await session.executeScript(
              'return { href: location.href, ready: document.readyState };',
            );
            return page.href === address && page.ready === 'complete' ? page : null;
          },
          limits.window,
          `${address} to load`,
        );
      },
      async screenshot(file) {
        const { writeFile } = await import('node:fs/promises');
        await writeFile(file, await session.screenshot());
        return file;
      },
      /** Closes the window as a user would and waits for the process to end. */
      async closeWindow() {
        const pid = app.pid();
        if (pid) await closeWindowOf(pid);
        await app.end();
      },
      /** Closes the window, then starts the application again on the same data folder. */
      async restart() {
        await app.closeWindow();
        return launch({ dataHome, args, env, program });
      },
      /** Deletes the WebDriver session, which closes the application; waits for it to end. */
      async deleteSession() {
        const pid = app.pid();
        const id = session?.id;
        session = null;
        if (id) {
          // The driver ends the session and its browser even when closing the window answers
          // "no such window" (the application hides its window while storage is flushed).
          await command(base, 'DELETE', `/session/${id}`, undefined, limits.exit).catch((error) => {
            if (error.error !== 'no such window') throw error;
          });
        }
        if (pid) await waitFor(() => !processAlive(pid), limits.exit, `process ${pid} to end`);
      },
      /** Ends the session and the driver, by force where needed; never throws. */
      async end() {
        state.children.delete(app);
        await app.deleteSession().catch(() => {});
        killGroup(driver);
      },
    };
    state.children.add(app);

    try {
      await waitFor(
        async () => (await command(base, 'GET', '/status', undefined, 1_000))?.ready !== false,
        limits.driver,
        'WebKitWebDriver to listen',
      );
      session = await Session.create(
        base,
        {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary: program, args: ['--automation', ...args] },
          },
        },
        limits.session,
      );
      await session.setTimeouts({ pageLoad: limits.pageLoad, script: limits.script, implicit: 0 });
    } catch (error) {
      await app.end();
      // A timeout's DOMException has a read-only message: wrap instead of editing it.
      throw new Error(`${error?.message ?? error}\n${driverLog}`, { cause: error });
    }
    return app;
  }

  /**
   * Starts the binary directly (no WebDriver) to watch what it does and how it ends; `program`
   * as for launch.
   * @returns {{pid, exited: Promise<{code, signal, stdout, stderr}>, waitForWindow, closeWindow,
   *   mappedWindows: () => number[]}}
   */
  async function runDirect({ dataHome = tempFolder(), args = [], env = {}, program = binary } = {}) {
    const firstMapped = state.x11.mapped.length;
    await state.x11.watchMaps();
    const child = spawn(program, args, {
      env: environment(dataHome, env),
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const exited = new Promise((resolve) => {
      child.once('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
    });
    const handle = {
      pid: child.pid,
      dataHome,
      exited,
      /** What the program has written to its standard error so far. */
      get stderr() {
        return stderr;
      },
      waitForWindow: () => waitForWindow(child.pid),
      closeWindow: () => closeWindowOf(child.pid),
      /** Windows mapped on the display since this run started (any process). */
      async mappedWindows() {
        await state.x11.sync();
        return state.x11.mapped.slice(firstMapped);
      },
      /** Waits for the end, bounded; answers the exit record. */
      async ended(timeoutMs = limits.exit) {
        let timer;
        const timeout = new Promise((_, reject) => {
          timer = setTimeout(() => reject(new Error('the application did not end')), timeoutMs);
        });
        try {
          return await Promise.race([exited, timeout]);
        } finally {
          clearTimeout(timer);
        }
      },
      async end() {
        state.children.delete(handle);
        killGroup(child);
        await handle.ended(2_000).catch(() => {});
      },
    };
    state.children.add(handle);
    return handle;
  }

  return {
    start,
    stop,
    endAll,
    launch,
    runDirect,
    closeWindowOf,
    tempFolder,
    windowNames,
    limits,
    get display() {
      return state.display;
    },
  };
}
