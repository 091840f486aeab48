// Start-up of the real application to its dashboard, with businesses stored, under Xvfb:
//   - a typical year's business stored: exec to DOMContentLoaded of index.html, against the
//     same web view loading an empty document (--start-path=__empty.html) on the same data
//     folder (goal: at most 1.25);
//   - an empty store: exec to DOMContentLoaded of index.html against the same empty document
//     (goal: at most 1.10): what the page's own code costs before anything is read;
//   - 20 typical businesses stored against an empty store, both to index.html (goal: at most
//     1.2).
//
//   node bench/page-startup.bench.js [--runs=7]
//
// The page controller draws the dashboard while its script runs, and the scripts run before
// DOMContentLoaded, so that moment has the dashboard in place; each start checks it shows the
// expected business. The clock starts at the exec of the program (a wrapper stamps it: bench/lib/
// startup.js). The data is written through the page's own storage and read back by
// a fresh start.

import { createRunner } from '../tests/e2e/harness.js';
import { median, runsOption } from './lib/options.js';
import { stampedStarts } from './lib/startup.js';
import { typicalState } from './state-generator.js';

const runs = runsOption(7, 5);
const emptyPage = '__empty.html';
const businesses = 20;

// Runs in the page: stores `count` copies of the state, each under its own name, the first at
// the root key and the others registered beside it; the last one is active.
function storeBusinessesInPage(text, count) {
  const root = QuintaraProfile.key;
  const entries = [];
  for (let i = 0; i < count; i += 1) {
    const id = i === 0 ? 'primary' : `business-bench-${i}`;
    const key = i === 0 ? root : `${root}:business:${id}`;
    const state = JSON.parse(text);
    if (i > 0) state.settings.business = `${state.settings.business} ${i + 1}`;
    quintaraStorage.setItem(key, JSON.stringify(state));
    entries.push({ id, key, name: state.settings.business });
  }
  if (count > 1) {
    const registry = { kind: 'quintara-businesses', version: 1, activeId: entries.at(-1).id, entries };
    quintaraStorage.setItem(`${root}:businesses-v1`, JSON.stringify(registry));
  }
  return entries.at(-1).name;
}

const runner = createRunner();
await runner.start();
try {
  const { startOnce: timeStart } = stampedStarts(runner);

  const state = typicalState();
  const text = JSON.stringify(state);

  /** A data folder holding `count` typical businesses (none for 0); answers it and the active name. */
  async function folderWith(count) {
    const dataHome = runner.tempFolder('quintara-bench-data-');
    const app = await launch({ dataHome });
    await app.waitForLoad();
    let name = 'Meu negócio';
    if (count > 0) {
      const script = `return (${storeBusinessesInPage})(arguments[0], arguments[1]);`;
      name = await app.session.executeScript(script, [text, count]);
    }
    await app.closeWindow();
    return { dataHome, name };
  }

  // A loaded machine can make the driver miss its session deadline; such a start is tried once
  // more rather than losing the whole run.
  async function launch(options) {
    try {
      return await runner.launch(options);
    } catch (error) {
      console.error(`a start failed, trying once more: ${error}`);
      return runner.launch(options);
    }
  }

  // One start: milliseconds from exec to DOMContentLoaded of the document at startPath.
  function startOnce({ dataHome, name }, startPath) {
    return timeStart({ dataHome, startPath, timeoutMs: 30_000, launch }, (ms, app, page) => {
      if (!startPath && (!page.dashboard || page.title !== `Quintara · ${name}`)) {
        throw new Error(`the dashboard of ${name} is not shown: ${page.title}`);
      }
      return ms;
    });
  }

  const folders = {
    empty: await folderWith(0),
    typical: await folderWith(1),
    twenty: await folderWith(businesses),
  };
  const series = [
    ['typical', 'typical year stored, index.html', folders.typical, undefined],
    ['baseline', 'typical year stored, empty document (base)', folders.typical, emptyPage],
    ['twenty', `${businesses} typical businesses stored, index.html`, folders.twenty, undefined],
    ['emptyStore', 'empty store, index.html (base)', folders.empty, undefined],
  ];
  // Warm-up: the page cache and each folder's first start.
  for (const [, , folder, startPath] of series) await startOnce(folder, startPath);
  const times = Object.fromEntries(series.map(([key]) => [key, []]));
  for (let i = 0; i < runs; i++) {
    // Alternate, so that a slow spell of the machine hits every series alike.
    for (const [key, , folder, startPath] of series) times[key].push(await startOnce(folder, startPath));
  }

  const medians = Object.fromEntries(Object.entries(times).map(([key, values]) => [key, median(values)]));
  console.log(
    `page start-up: exec to DOMContentLoaded (dashboard drawn), median of ${runs} runs; ` +
      `typical year: ${state.sales.length} sales, ${(text.length / 1e6).toFixed(2)} M characters of JSON`,
  );
  for (const [key, label] of series) {
    const list = times[key].map((v) => v.toFixed(0)).join(', ');
    console.log(`  ${label.padEnd(46)} ${medians[key].toFixed(0)} ms   [${list}]`);
  }
  // The fastest starts are the least disturbed by the rest of the machine.
  const fastest = (key) => Math.min(...times[key]);
  const ratios = (a, b) => `${(medians[a] / medians[b]).toFixed(3)} (fastest runs ${(fastest(a) / fastest(b)).toFixed(3)})`;
  console.log(`  ratio typical / empty document                 ${ratios('typical', 'baseline')}   goal ≤ 1.25`);
  console.log(`  ratio empty store / empty document             ${ratios('emptyStore', 'baseline')}   goal ≤ 1.10`);
  console.log(`  ratio ${businesses} businesses / empty store                ${ratios('twenty', 'emptyStore')}   goal ≤ 1.2`);
} finally {
  await runner.stop();
}
