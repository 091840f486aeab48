// Start-up timing of the real application: the driver starts a tiny wrapper that stamps the
// clock and then execs build/quintara, so the time counts from the exec of the program itself;
// the page reports its DOMContentLoaded on the same wall clock (performance.timeOrigin).

import { chmodSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { binary, waitFor } from '../../tests/e2e/harness.js';

/**
 * Writes the stamping wrapper into a temporary folder of the runner and answers `startOnce`:
 *   startOnce({ dataHome, startPath, timeoutMs, launch }, whileOpen)
 * starts the application through the wrapper on dataHome (opening startPath, index.html when
 * not given; `launch` defaults to the runner's), checks the document it opened, and answers
 * the milliseconds from exec to its DOMContentLoaded; or, given whileOpen(ms, app, page),
 * what that answers, called before the application is ended. `page` holds the document's
 * path, title and whether the dashboard is drawn, as read once DOMContentLoaded has passed.
 */
export function stampedStarts(runner) {
  const work = runner.tempFolder('quintara-bench-');
  const stampFile = path.join(work, 'exec-stamp');
  const wrapper = path.join(work, 'quintara-stamped');
  writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N > '${stampFile}'\nexec '${binary}' "$@"\n`);
  chmodSync(wrapper, 0o755);

  async function startOnce({ dataHome, startPath, timeoutMs, launch = runner.launch }, whileOpen) {
    rmSync(stampFile, { force: true });
    const args = startPath ? [`--start-path=${startPath}`] : [];
    const app = await launch({ dataHome, args, program: wrapper });
    try {
      const page = await waitFor(
        () =>
          app.session.executeScript(
            `const [entry] = performance.getEntriesByType('navigation');
             if (!entry || !entry.domContentLoadedEventStart) return null;
             return { path: location.pathname, title: document.title, origin: performance.timeOrigin,
                      loaded: entry.domContentLoadedEventStart,
                      dashboard: Boolean(document.querySelector('#main .kpis')) };`,
          ),
        timeoutMs,
        'DOMContentLoaded',
      );
      const expected = `/${startPath ?? 'index.html'}`;
      if (page.path !== expected) throw new Error(`opened ${page.path}, not ${expected}`);
      const execMs = Number(BigInt(readFileSync(stampFile, 'utf8').trim()) / 1000n) / 1000;
      const ms = page.origin + page.loaded - execMs;
      return whileOpen ? await whileOpen(ms, app, page) : ms;
    } finally {
      await app.end();
    }
  }

  return { work, startOnce };
}
