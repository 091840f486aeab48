// How long a typical small business fits in Chromium's web storage (the storage of the
// page outside the application): day after day, the day's orders, cash movements and
// credit payments are committed (validateState, then the store's save) until the save
// fails. Once for one business alone, once for four similar businesses sharing the
// storage. Also the cost of a save in the real storage, against JSON.stringify + setItem.
//
//   node bench/store-capacity.bench.js [--businesses=1,4]   (both by default; none: only the save cost)

import { launchChromium } from '../tests/browser/harness.js';
import { option } from './lib/options.js';
import { pageScript } from './lib/bundle.js';

const ORIGIN = 'http://quintara-bench.localhost';
const counts = option('businesses', '1,4')
  .split(',')
  .map(Number)
  .filter((count) => count >= 1 && count <= 4);

// The rules object exactly as the page document publishes it, plus what the bench drives.
const script = await pageScript(`
  import './frontend/domain-and-store.js';
  import { createStorageAdapter } from './frontend/store/storage-adapter.js';
  import { typicalBusiness } from './bench/store-typical-days.js';
  import { typicalState } from './bench/state-generator.js';
  globalThis.StoreBench = { createStorageAdapter, typicalBusiness, typicalState };
`);

// Runs in the page: commits day after day to `count` businesses until a save fails.
function fillStorage(count) {
  const root = 'quintara-comercial-v1';
  localStorage.clear();
  const storage = StoreBench.createStorageAdapter();
  const names = ['Doceria Sabor de Minas', 'Confeitaria Açúcar & Afeto', 'Salgaderia São Jorge', 'Empório do Pão de Queijo'];
  const businesses = names.slice(0, count).map((name, n) => StoreBench.typicalBusiness({ name, seed: n + 1 }));
  // Each business is stored before the next is added, as a page would have done.
  const stores = businesses.map((business, n) => {
    const store = Quintara.createBusinessStore(storage, root, Quintara.seed);
    store.load();
    if (n > 0) store.create(business.state.settings.business);
    store.save(Quintara.validateState(business.state));
    return store;
  });
  for (;;) {
    for (const [n, business] of businesses.entries()) {
      const state = business.addDay();
      try {
        stores[n].save(Quintara.validateState(state));
      } catch (error) {
        let characters = 0;
        for (let index = 0; index < localStorage.length; index += 1) {
          const key = localStorage.key(index);
          characters += key.length + localStorage.getItem(key).length;
        }
        return {
          days: businesses[0].days - (n === 0 ? 1 : 0),
          failedBusiness: n,
          failure: `${error.name}: ${error.message}`,
          sales: JSON.parse(localStorage.getItem(root)).sales.length,
          firstRecord: localStorage.getItem(root).length,
          characters,
        };
      }
    }
  }
}

// Runs in the page: save against JSON.stringify + localStorage.setItem of a typical year.
function saveRatio(runs) {
  const root = 'quintara-comercial-v1';
  localStorage.clear();
  const state = StoreBench.typicalState(1);
  const store = Quintara.createBusinessStore(StoreBench.createStorageAdapter(), root, Quintara.seed);
  store.load();
  store.save(state);
  const times = { baseline: [], save: [] };
  for (let run = 0; run < runs + 2; run += 1) {
    // Two copies of a year do not fit in the quota: the baseline rewrites the store's own
    // key with the very text the store wrote, which the store then finds unchanged.
    let start = performance.now();
    localStorage.setItem(root, JSON.stringify(state));
    if (run >= 2) times.baseline.push(performance.now() - start);
    start = performance.now();
    store.save(state);
    if (run >= 2) times.save.push(performance.now() - start);
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return { baseline: median(times.baseline), save: median(times.save), characters: JSON.stringify(state).length };
}

const browser = await launchChromium();
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.route(`${ORIGIN}/**`, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>bench</title>' }),
  );
  await page.goto(`${ORIGIN}/`);
  await page.evaluate(script);

  const monthDays = 365.25 / 12;
  for (const count of counts) {
    const result = await page.evaluate(fillStorage, count);
    const who = count === 1 ? 'one business alone' : `the first of ${count} businesses sharing the storage`;
    console.log(
      `${who}: ${result.days} days (${(result.days / monthDays).toFixed(1)} months, ${result.sales} sales) ` +
        `fit; its record holds ${(result.firstRecord / 1e6).toFixed(2)} M characters, all keys ` +
        `${(result.characters / 1e6).toFixed(2)} M; then business ${result.failedBusiness + 1} failed with ${result.failure}`,
    );
  }

  const ratio = await page.evaluate(saveRatio, 9);
  console.log(
    `save of a typical year in Chromium's storage (${(ratio.characters / 1e6).toFixed(2)} M characters): ` +
      `${ratio.save.toFixed(1)} ms against JSON.stringify + setItem ${ratio.baseline.toFixed(1)} ms: ` +
      `ratio ${(ratio.save / ratio.baseline).toFixed(2)} (goal ≤ 1.3)`,
  );
} finally {
  await browser.close();
}
