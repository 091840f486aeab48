// Start-up cost of the real application under Xvfb:
//   - exec to the page's DOMContentLoaded for index.html, as a ratio against the same web view
//     loading an empty document from the same scheme (the baseline, measured in the same run);
//   - resident memory of the UI process and of the web processes once the page has settled;
//   - the size of the stripped executable.
//
//   node bench/startup.bench.js [--runs=7]
//
// The driver starts a tiny wrapper that stamps the clock and then execs build/quintara, so the
// time counts from the exec of the program itself; the page reports its DOMContentLoaded on the
// same wall clock (performance.timeOrigin).

import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { binary, createRunner, processTree, sleep } from '../tests/e2e/harness.js';
import { median, runsOption } from './lib/options.js';
import { stampedStarts } from './lib/startup.js';

const runs = runsOption(7, 5);
const emptyPage = '__empty.html';
const settleMs = 1_500;

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

function residentKib(pid) {
  try {
    return Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

const runner = createRunner();
await runner.start();
try {
  const { work, startOnce: timeStart } = stampedStarts(runner);
  const dataHome = runner.tempFolder('quintara-bench-data-');

  // One start: milliseconds from exec to DOMContentLoaded of the document at startPath.
  function startOnce(startPath, { measureMemory = false } = {}) {
    return timeStart({ dataHome, startPath, timeoutMs: 15_000 }, async (ms, app) => {
      const result = { ms };
      if (measureMemory) {
        await sleep(settleMs);
        const tree = processTree(app.pid());
        // Command names are cut to 15 characters (WebKitWebProces, WebKitNetworkPr).
        const sum = (prefix) =>
          tree.filter((p) => p.name.startsWith(prefix)).reduce((s, p) => s + residentKib(p.pid), 0);
        result.memory = {
          ui: residentKib(tree[0].pid),
          web: sum('WebKitWebProc'),
          network: sum('WebKitNetwork'),
          processes: tree.map((p) => p.name),
        };
      }
      return result;
    });
  }

  await startOnce(); // warm-up: creates the data folder, fills the page cache
  const page = [];
  const baseline = [];
  let memory;
  for (let i = 0; i < runs; i++) {
    // Alternate, so that a slow spell of the machine hits both series alike.
    const measured = await startOnce(undefined, { measureMemory: i === 0 });
    memory ??= measured.memory;
    page.push(measured.ms);
    baseline.push((await startOnce(emptyPage)).ms);
  }

  const stripped = path.join(work, 'quintara-stripped');
  copyFileSync(binary, stripped);
  execFileSync('strip', [stripped]);

  const pageMs = median(page);
  const baselineMs = median(baseline);
  console.log(`startup: exec to DOMContentLoaded, median of ${runs} runs`);
  console.log(`  index.html             ${pageMs.toFixed(0)} ms   [${page.map((v) => v.toFixed(0)).join(', ')}]`);
  console.log(`  empty document (base)  ${baselineMs.toFixed(0)} ms   [${baseline.map((v) => v.toFixed(0)).join(', ')}]`);
  console.log(`  ratio page / baseline  ${(pageMs / baselineMs).toFixed(3)}`);
  console.log(`memory once index.html has settled (VmRSS)`);
  console.log(`  UI process             ${mib(memory.ui)}`);
  console.log(`  web process(es)        ${mib(memory.web)}`);
  console.log(`  network process        ${mib(memory.network)}`);
  console.log(`  processes              ${memory.processes.join(', ')}`);
  console.log(`executable`);
  console.log(`  build/quintara         ${(statSync(binary).size / 1024).toFixed(0)} KiB`);
  console.log(`  stripped               ${(statSync(stripped).size / 1024).toFixed(0)} KiB`);
} finally {
  await runner.stop();
}
