// The business store over the application's own storage, in the real application:
//   - capacity: a typical small business (a doceria: about 15 orders a day of two products,
//     one to three cash movements, sales on credit paid a week later, a weekly restock of the
//     products bought for resale) is run day after day through the rules of `Quintara`
//     (bookOrder, saveCash, receiveCredit, restockProducts) and saved through the business
//     store, until a save fails or a list of the state reaches its 10,000 records, whichever
//     comes first; once for one business alone and once for the first of four similar
//     businesses sharing the storage (the two runs go side by side, one application each);
//   - the store's save of a typical year and of the maximal state (every list at 10,000
//     records), against JSON.stringify of the state plus quintaraStorage.setItem of its text;
//     beside it, for comparison, the save guarded by the whole old text as the store made it
//     before records had revisions (JSON.stringify plus quintaraStorage.compareAndSet of the
//     text last written and the new one), and the same guarded by the revision alone.
//
//   node bench/store-real-app.bench.js [--businesses=1,4] [--save-every=7] [--runs=5]
//
// `--businesses=` (empty) leaves out the capacity runs, which take hours, and times the saves alone.
//
// The rules run on a working state that holds the catalogue, the customers and the last ten
// days of sales with their payments, so that each operation costs what it costs on a young
// business; every record they make is appended to the business's whole state, which is what
// is saved. A list counts as full when the whole state's list holds 10,000 records: the
// operation that would add one more is the one the page would refuse. The page saves after
// every change; here the changes of `--save-every` days are saved together, since only the
// size of what is stored decides whether it fits (a save of the whole record costs about a
// second at the end, and a save per change would take hours). Start-up with 20 typical
// businesses stored is bench/page-startup.bench.js's.

import { createRunner } from '../tests/e2e/harness.js';
import { pageScript } from './lib/bundle.js';
import { median, option, runsOption } from './lib/options.js';

const counts = option('businesses', '1,4').split(',').filter(Boolean).map(Number);
const saveEvery = Math.max(1, Number(option('save-every', 7)));
const runs = runsOption(5, 3);
const ROOT = 'quintara-comercial-v1';
const callLimitMs = 600_000;

const megabytes = (characters) => `${(characters / 1e6).toFixed(2)} M characters`;

// The data generators, published in the page as StoreRealAppBench.
const generators = await pageScript(`
  import { typicalBusiness } from './bench/store-typical-days.js';
  import { maximalState, seededRandom, typicalState } from './bench/state-generator.js';
  globalThis.StoreRealAppBench = { typicalBusiness, maximalState, seededRandom, typicalState };
`);

/** Runs a script in the page with a limit of minutes (the client's own limit is 30 s). */
async function inPage(app, script, args = []) {
  return app.session.send('POST', '/execute/sync', { script, args }, callLimitMs + 5_000);
}

/** Runs `fn` in the page, given as its source, with the arguments. */
const call = (app, fn, ...args) => inPage(app, `return (${fn})(...arguments);`, args);

// ── In the page: the capacity run ────────────────────────────────────────────────────────

// Installs globalThis.capacityRun: `count` businesses, each registered in the store and saved
// with its catalogue, none of its days yet.
function setUpCapacity({ count, root, firstDay }) {
  const LIMIT = 10_000;
  const NAMES = ['Doceria Sabor de Minas', 'Confeitaria Açúcar & Afeto', 'Salgaderia São Jorge', 'Empório do Pão de Queijo'];
  const CASH_NOTES = [
    ['Compra de ingredientes no atacadão', 0, 180],
    ['Gás de cozinha', 0, 120],
    ['Entrega de encomenda por aplicativo', 0, 18.5],
    ['Venda de bolo na feira do bairro São José', 95, 0],
  ];
  const LISTS = [
    ['sales', 'sales'],
    ['cash', 'cash'],
    ['creditPayments', 'payments'],
  ];
  const money = (value) => Math.round(value * 100) / 100;
  const dayText = (offset) => {
    const [year, month, day] = firstDay.split('-').map(Number);
    return new Date(Date.UTC(year, month - 1, day + offset)).toISOString().slice(0, 10);
  };

  class ListFull extends Error {}

  function business(n) {
    const start = StoreRealAppBench.typicalBusiness({ name: NAMES[n % NAMES.length], seed: n + 1 }).state;
    const store = Quintara.createBusinessStore(quintaraStorage, root, QuintaraProfile.seed);
    store.load();
    if (n > 0) store.create(start.settings.business);
    store.save(Quintara.validateState(start));
    return {
      store,
      work: start,
      sales: [],
      cash: [],
      payments: [],
      unpaid: [],
      random: StoreRealAppBench.seededRandom(100 + n),
      bound: null,
      days: 0,
      saveMs: [],
      failure: null,
    };
  }

  // Applies one rule's result: its new records go to the whole state's lists, unless a list is
  // full, and then the page would have refused the operation.
  function apply(b, next) {
    for (const [list, all] of LISTS) {
      const added = (next[list] ?? []).slice((b.work[list] ?? []).length);
      if (b[all].length + added.length > LIMIT) throw new ListFull(list);
    }
    for (const [list, all] of LISTS) b[all].push(...(next[list] ?? []).slice((b.work[list] ?? []).length));
    b.work = next;
  }

  function restock(b, date) {
    const lines = b.work.products
      .filter((product) => product.type === 'direct' && product.archived !== true)
      .map((product) => ({ productId: product.id, quantity: 40, total: money(40 * product.price * 0.45) }));
    const total = money(lines.reduce((sum, line) => sum + line.total, 0));
    apply(b, Quintara.restockProducts(b.work, lines, { amount: total, date, note: 'Atacadão São Sebastião' }));
  }

  function order(b, date, day) {
    const pick = (list) => list[Math.floor(b.random() * list.length)];
    const products = b.work.products.filter((product) => product.archived !== true);
    const recipes = products.filter((product) => product.type === 'recipe');
    const taken = new Map();
    const items = [0, 1].map(() => {
      let product = pick(products);
      const quantity = 1 + Math.floor(b.random() * 3);
      if (product.type === 'direct' && product.stock - (taken.get(product.id) ?? 0) < quantity) product = pick(recipes);
      taken.set(product.id, (taken.get(product.id) ?? 0) + quantity);
      return { productId: product.id, quantity, origin: product.type === 'recipe' ? 'production' : 'stock' };
    });
    const price = (id) => products.find((product) => product.id === id).price;
    const delivery = b.random() < 0.3;
    const fee = delivery ? b.work.settings.deliveryFee : 0;
    const total = money(items.reduce((sum, item) => sum + price(item.productId) * item.quantity, 0) + fee);
    const customers = b.work.customers;
    const credit = b.random() < 0.1 ? pick(customers) : null;
    const input = credit
      ? { items, date, total, delivery, isCredit: true, customerId: credit.id }
      : {
          items,
          date,
          total,
          delivery,
          paymentMethod: pick(['cash', 'pix', 'pix', 'card']),
          customerName: b.random() < 0.4 ? pick(customers).name : '',
        };
    apply(b, Quintara.bookOrder(b.work, input));
    if (credit) b.unpaid.push({ customerId: credit.id, amount: total, due: day + 7 });
  }

  function cashOf(b, date) {
    for (const [note, income, outflow] of CASH_NOTES.slice(0, 1 + Math.floor(b.random() * 3))) {
      const entry = { date, income, outflow, note, paymentMethod: income ? 'pix' : '' };
      apply(b, Quintara.saveCash(b.work, entry));
    }
  }

  function payments(b, date, day) {
    while (b.unpaid.length && b.unpaid[0].due <= day) {
      const { customerId, amount } = b.unpaid[0];
      const method = ['cash', 'pix', 'card'][Math.floor(b.random() * 3)];
      apply(b, Quintara.receiveCredit(b.work, { customerId, date, amount, method, note: '' }));
      b.unpaid.shift();
    }
  }

  // The working state keeps ten days of sales, and the payments of those sales.
  function trim(b, day) {
    const cutoff = dayText(day - 9);
    const sales = b.work.sales.filter((sale) => sale.date >= cutoff);
    const kept = new Set(sales.map((sale) => sale.id));
    const creditPayments = (b.work.creditPayments ?? []).filter((payment) =>
      payment.allocations.every((allocation) => kept.has(allocation.saleId)),
    );
    b.work = { ...b.work, sales, cash: [], creditPayments };
  }

  function live(b, day) {
    const date = dayText(day);
    try {
      if (day % 7 === 0) restock(b, date);
      for (let n = 0; n < 15; n += 1) order(b, date, day);
      cashOf(b, date);
      payments(b, date, day);
    } catch (error) {
      if (!(error instanceof ListFull)) throw error;
      b.bound = error.message;
      return;
    }
    trim(b, day);
    b.days = day + 1;
  }

  function whole(b) {
    return { ...b.work, sales: b.sales, cash: b.cash, creditPayments: b.payments };
  }

  function save(b) {
    const start = performance.now();
    try {
      b.store.save(whole(b));
    } catch (error) {
      b.failure = `${error.name}: ${error.message}`;
      return;
    }
    b.saveMs.push(performance.now() - start);
  }

  const businesses = Array.from({ length: count }, (_, n) => business(n));
  let day = 0;

  globalThis.capacityRun = {
    /** `days` more days for every business still growing, then one save each. */
    advance(days) {
      for (const end = day + days; day < end && !businesses[0].bound; day += 1) {
        for (const b of businesses) if (!b.bound && !b.failure) live(b, day);
      }
      for (const b of businesses) if (!b.failure) save(b);
      const first = businesses[0];
      return { day, done: Boolean(first.bound || first.failure) };
    },
    /** What the run found, for the first business, and what the page says at the full list. */
    report() {
      const first = businesses[0];
      let refusal = null;
      if (first.bound === 'sales') {
        const product = first.work.products.find((candidate) => candidate.type === 'recipe');
        const input = { items: [{ productId: product.id, quantity: 1, origin: 'production' }], date: dayText(first.days), total: product.price };
        try {
          Quintara.bookOrder(whole(first), input);
        } catch (error) {
          refusal = error.message;
        }
      }
      const keys = quintaraStorage.keys();
      return {
        days: first.days,
        bound: first.bound,
        failure: first.failure,
        refusal,
        lists: { sales: first.sales.length, cash: first.cash.length, creditPayments: first.payments.length },
        record: quintaraStorage.getItem(first.store.currentKey).length,
        allKeys: keys.reduce((sum, key) => sum + key.length + quintaraStorage.getItem(key).length, 0),
        saves: first.saveMs.length,
        lastSaveMs: first.saveMs.at(-1),
      };
    },
  };
  return true;
}

// ── In the page: the save of a typical year and of the maximal state ─────────────────────

function measureSave({ root, runs, size }) {
  const state = size === 'typical' ? StoreRealAppBench.typicalState() : StoreRealAppBench.maximalState();
  const store = Quintara.createBusinessStore(quintaraStorage, root, QuintaraProfile.seed);
  store.load();
  // Names of two lengths: a text of another length moves every byte after the name, so each
  // save rewrites the whole record, as a real change does.
  const names = ['Padaria Exemplo', 'Padaria Exemplo São João'];
  const times = { save: [], baseline: [], byText: [], byRevision: [] };
  let held = JSON.stringify(state);
  quintaraStorage.setItem('bench-guarded-by-text', held);
  quintaraStorage.setItem('bench-guarded-by-revision', held);
  let revision = quintaraStorage.getItem('bench-guarded-by-revision', true).revision;
  for (let run = 0; run < runs + 1; run += 1) {
    state.settings.business = names[run % 2];
    let start = performance.now();
    quintaraStorage.setItem('bench-maximal-baseline', JSON.stringify(state));
    const baseline = performance.now() - start;
    start = performance.now();
    const text = JSON.stringify(state);
    if (quintaraStorage.compareAndSet('bench-guarded-by-text', held, text) !== true) throw new Error('refused');
    held = text;
    const byText = performance.now() - start;
    start = performance.now();
    revision = quintaraStorage.compareAndSet('bench-guarded-by-revision', revision, JSON.stringify(state));
    if (typeof revision !== 'number') throw new Error('refused');
    const byRevision = performance.now() - start;
    start = performance.now();
    store.save(state);
    const save = performance.now() - start;
    if (run > 0) {
      times.baseline.push(baseline);
      times.save.push(save);
      times.byText.push(byText);
      times.byRevision.push(byRevision);
    }
  }
  quintaraStorage.removeItem('bench-maximal-baseline');
  quintaraStorage.removeItem('bench-guarded-by-text');
  quintaraStorage.removeItem('bench-guarded-by-revision');
  return { times, characters: JSON.stringify(state).length };
}

// ── Driving ──────────────────────────────────────────────────────────────────────────────

/** The local calendar day `days` days before today. */
function daysAgo(days) {
  const day = new Date();
  day.setDate(day.getDate() - days);
  const pad = (value) => String(value).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

async function loadedApp(runner) {
  const app = await runner.launch();
  await app.waitForLoad();
  await app.session.setTimeouts({ script: callLimitMs });
  await inPage(app, generators);
  return app;
}

async function capacity(runner, count) {
  const app = await loadedApp(runner);
  const started = Date.now();
  try {
    // Far enough back that the sales list fills before today (the rules refuse later days).
    await call(app, setUpCapacity, { count, root: ROOT, firstDay: daysAgo(1000) });
    for (;;) {
      const { done } = await inPage(app, 'return capacityRun.advance(arguments[0]);', [saveEvery]);
      if (done) break;
    }
    return { count, ...(await inPage(app, 'return capacityRun.report();')), seconds: (Date.now() - started) / 1000 };
  } finally {
    await app.end();
  }
}

function printCapacity(result) {
  const who = result.count === 1 ? 'one business alone' : `the first of ${result.count} businesses sharing the storage`;
  const months = result.days / (365.25 / 12);
  const { sales, cash, creditPayments } = result.lists;
  console.log(`capacity, ${who}:`);
  if (result.failure) {
    console.log(`  the save failed first, after ${result.days} days (${months.toFixed(1)} months): ${result.failure}`);
  } else {
    console.log(
      `  the ${result.bound} list reached 10,000 records first, after ${result.days} days (${months.toFixed(1)} months); ` +
        'no save failed',
    );
  }
  if (result.refusal) console.log(`  one more order on that state is refused with: "${result.refusal}"`);
  console.log(`  lists then: sales ${sales}, cash ${cash}, creditPayments ${creditPayments}`);
  console.log(
    `  its record: ${megabytes(result.record)}; all stored keys: ${megabytes(result.allKeys)}; ` +
      `${result.saves} saves, the last ${result.lastSaveMs?.toFixed(0)} ms; run took ${result.seconds.toFixed(0)} s`,
  );
}

const runner = createRunner();
await runner.start();
try {
  // The runs use one web process each, side by side; their timings are only indicative.
  const results = await Promise.all(counts.map((count) => capacity(runner, count)));
  console.log(`store in the real application, saved every ${saveEvery} day(s)`);
  for (const result of results) printCapacity(result);

  for (const size of ['typical', 'maximal']) {
    const app = await loadedApp(runner);
    const { times, characters } = await call(app, measureSave, { root: ROOT, runs, size });
    await app.end();
    const save = median(times.save);
    const baseline = median(times.baseline);
    const byText = median(times.byText);
    const byRevision = median(times.byRevision);
    const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
    const what = size === 'typical' ? 'a typical year' : 'the maximal state';
    console.log(`save of ${what} (${megabytes(characters)}), median of ${runs}:`);
    console.log(`  store.save                                  ${save.toFixed(0)} ms   [${list(times.save)}]`);
    console.log(`  JSON.stringify + quintaraStorage.setItem    ${baseline.toFixed(0)} ms   [${list(times.baseline)}]`);
    console.log(`  JSON.stringify + compareAndSet of the text  ${byText.toFixed(0)} ms   [${list(times.byText)}]`);
    console.log(`  JSON.stringify + compareAndSet of revision  ${byRevision.toFixed(0)} ms   [${list(times.byRevision)}]`);
    console.log(`  ratio save / baseline                       ${(save / baseline).toFixed(2)}`);
    console.log(`  ratio guarded by the text / baseline        ${(byText / baseline).toFixed(2)}`);
    console.log(`  ratio guarded by the revision / baseline    ${(byRevision / baseline).toFixed(2)}`);
  }
} finally {
  await runner.stop();
}
