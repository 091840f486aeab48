// Cost of the page's durable storage in the real application, on a typical year's record:
//   - quintaraStorage.setItem of the record's text, as a ratio to JSON.stringify of the state
//     (goal: at most 4), and getItem as a ratio to JSON.parse of the text (goal: at most 3),
//     both baselines timed in the same page, in the same run;
//   - the same ratios for the web view's own localStorage, for comparison.
//
//   node bench/storage.bench.js [--runs=9]
//
// Every operation of one run is timed in turn, so that a slow spell of the machine hits all of
// them alike; the figures are medians.

import { createRunner } from '../tests/e2e/harness.js';
import { median, runsOption } from './lib/options.js';
import { typicalState } from './state-generator.js';

const runs = runsOption(9, 5);
const key = 'bench-storage-record';

// Runs in the page: answers, per operation, the list of times in milliseconds, or the error a
// storage refused the record with.
const measure = `
  const [text, key, runs] = arguments;
  const state = JSON.parse(text);
  const subjects = {
    stringify: () => JSON.stringify(state),
    parse: () => JSON.parse(text),
    'quintaraStorage.setItem': () => quintaraStorage.setItem(key, text),
    'quintaraStorage.getItem': () => quintaraStorage.getItem(key),
    'localStorage.setItem': () => localStorage.setItem(key, text),
    'localStorage.getItem': () => localStorage.getItem(key),
  };
  const times = Object.fromEntries(Object.keys(subjects).map((name) => [name, []]));
  const refused = {};
  for (let run = 0; run < runs + 1; run += 1) {
    for (const [name, work] of Object.entries(subjects)) {
      if (refused[name]) continue;
      const start = performance.now();
      try {
        work();
      } catch (error) {
        refused[name] = error.name + ': ' + error.message;
        if (name.endsWith('setItem')) refused[name.replace('setItem', 'getItem')] = 'nothing stored';
        continue;
      }
      if (run > 0) times[name].push(performance.now() - start);
    }
  }
  const readBack = {
    quintaraStorage: refused['quintaraStorage.setItem'] ? null : quintaraStorage.getItem(key) === text,
    localStorage: refused['localStorage.setItem'] ? null : localStorage.getItem(key) === text,
  };
  quintaraStorage.removeItem(key);
  try { localStorage.removeItem(key); } catch {}
  return { times, refused, readBack };`;

const text = JSON.stringify(typicalState(1));
const runner = createRunner();
await runner.start();
try {
  const app = await runner.launch();
  await app.waitForLoad();
  await app.session.setTimeouts({ script: 300_000 });
  const { times, refused, readBack } = await app.session.executeScript(measure, [text, key, runs]);
  for (const [store, same] of Object.entries(readBack)) {
    if (same === false) throw new Error(`${store} read back another text than it was given`);
  }
  const ms = Object.fromEntries(Object.entries(times).map(([name, list]) => [name, median(list)]));
  const line = (label, value) => console.log(`  ${label.padEnd(34)}${value}`);
  const wide = [...text].some((c) => c.charCodeAt(0) > 0xff);

  console.log(`storage: a typical year's record, ${(text.length / 1e6).toFixed(2)} M characters` +
    ` (${(Buffer.byteLength(text) / 1e6).toFixed(2)} MB UTF-8${wide ? ', some above U+00FF' : ''}),` +
    ` median of ${runs} runs`);
  line('JSON.stringify (baseline)', `${ms.stringify.toFixed(1)} ms`);
  line('JSON.parse (baseline)', `${ms.parse.toFixed(1)} ms`);
  for (const store of ['quintaraStorage', 'localStorage']) {
    for (const [operation, baseline, goal] of [
      ['setItem', 'stringify', 4],
      ['getItem', 'parse', 3],
    ]) {
      const name = `${store}.${operation}`;
      if (refused[name]) {
        line(name, `refused (${refused[name]})`);
        continue;
      }
      const ratio = ms[name] / ms[baseline];
      const verdict = store === 'quintaraStorage' ? `  goal ≤ ${goal}: ${ratio <= goal ? 'met' : 'MISSED'}` : '';
      // The web view's localStorage answers from memory and writes about half a second later.
      const note = store === 'localStorage' ? '  (in memory; on disk ~0.5 s later)' : '';
      line(name, `${ms[name].toFixed(1)} ms   ratio to ${baseline} ${ratio.toFixed(2)}${verdict}${note}`);
    }
  }
  await app.end();
} finally {
  await runner.stop();
}
