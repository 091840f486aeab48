// A rule that starts from a sealed state checks only what changed; from any other state it checks
// the whole. Random sequences of the real rules, mixed with damages made through the same
// copy-on-write steps the rules use, run both ways after every step: the verdict (the result,
// or the sentence of the refusal) must be the same, including for states the full validation
// refuses.
//
// Seeded: PROPERTY_SEED=<n> repeats a run; the seed of each run is printed on failure.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { generateState } from '../../bench/state-generator.js';
import { ValidationError, draft, finish, isSealed, saveBusiness, sealState } from '../../frontend/domain/state.js';
import { saveSettings } from '../../frontend/domain/settings.js';
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
  saveProduct,
} from '../../frontend/domain/catalogue.js';
import { adjustInventory } from '../../frontend/domain/inventory.js';
import { restockProducts } from '../../frontend/domain/purchases.js';
import {
  bookOrder,
  bookSale,
  deleteSale,
  editSale,
  restoreLastSale,
  setDefaultDeliveryFee,
  setPaymentMethod,
} from '../../frontend/domain/sales.js';
import { deleteCash, restoreLastCash, saveCash } from '../../frontend/domain/cash.js';
import {
  deleteCustomer,
  receiveCredit,
  restoreCustomer,
  saveCustomer,
  voidCreditPayment,
} from '../../frontend/domain/credit.js';
import { planArchive } from '../../frontend/domain/archive-plan.js';
import { stateText } from '../../frontend/store/state-text.js';

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));
const runs = Number(process.env.PROPERTY_RUNS ?? 100);

/** A clock whose ids depend only on the step, so that both runs of a step make the same ids. */
function clockAt(step) {
  let count = 0;
  return { today: () => '2024-12-31', id: (prefix) => `${prefix}-${step}-${(count += 1)}` };
}

/** @param {any[]} list @param {number} n */
const nth = (list, n) => (Array.isArray(list) && list.length > 0 ? list[n % list.length] : undefined);
const idOf = (list, n) => nth(list, n)?.id ?? 'nenhum';
const DATES = ['2024-12-31', '2024-06-15', '2023-01-10', '2025-01-01'];

// Every changing rule of the business, each with its arguments drawn from the numbers `n`.
/** @type {[string, (state: any, n: number[], clock: any) => any][]} */
const RULES = [
  ['saveBusiness', (s, n) => saveBusiness(s, { business: n[0] % 7 === 0 ? ' ' : `Negócio ${n[0]}` })],
  [
    'saveSettings',
    (s, n) => saveSettings(s, { ...s.settings, fees: n[0] % 30, goal: n[1] % 80, expenses: n[2] % 3 ? [] : [{ name: 'Aluguel', value: 100 }] }),
  ],
  ['saveSettings (changes)', (s, n) => saveSettings(s, nth([{ fees: n[0] % 120 }, { revenue: n[0] % 3 ? 0 : 500 }, { business: n[0] % 5 ? 'Loja' : ' ' }, { expenses: [{ name: 'Luz', value: n[0] % 4 }] }], n[1]))],
  ['setDefaultDeliveryFee', (s, n) => setDefaultDeliveryFee(s, (n[0] % 20) - 1)],
  ['adjustInventory', (s, n) => adjustInventory(s, idOf(s.products, n[0]), n[1] % 2 ? 'shelf' : 'stock', n[2] % 2 ? 1 : -1)],
  [
    'changeMaterial',
    (s, n) => {
      const material = nth(s.materials, n[0]);
      const unit = ['g', 'kg', 'ml', 'l', 'un', 'h'][n[1] % 6];
      const changed = { ...(material ?? { id: 'material-novo', name: 'Novo' }), unit, quantity: 1 + (n[2] % 5), total: n[3] % 50 };
      delete changed.useUnit;
      return changeMaterial(s, n[4] % 5 === 0 ? { ...changed, id: `material-n${n[4]}`, name: `Novo ${n[4]}` } : changed);
    },
  ],
  [
    'saveProduct',
    (s, n, clock) =>
      saveProduct(
        s,
        n[0] % 3 ? idOf(s.products, n[1]) : null,
        n[0] % 3
          ? { [nth(['name', 'price', 'stock', 'type', 'recipe'], n[2])]: nth(['Produto 1', 7, n[3] - 5, 'recipe', [{ materialId: idOf(s.materials, n[4]), quantity: 2 }]], n[2]) }
          : { name: `Novo ${n[3]}`, type: 'direct', cost: 1, price: 2, stock: 0, shelf: 0, recipe: [], additionalCosts: [] },
        clock,
      ),
  ],
  [
    'changeMaterial (changes)',
    (s, n) =>
      changeMaterial(s, {
        id: idOf(s.materials, n[0]),
        ...nth([{ name: nth(s.materials, n[1])?.name ?? 'Outro' }, { total: n[2] % 7 }, { quantity: n[2] % 3 }, { unit: nth(['g', 'kg', 'h', null], n[2]), useUnit: n[3] % 2 ? 'g' : undefined }], n[4]),
      }),
  ],
  ['deleteMaterial', (s, n) => deleteMaterial(s, idOf(s.materials, n[0]))],
  ['restoreLastMaterial', (s) => restoreLastMaterial(s)],
  ['deleteProduct', (s, n) => deleteProduct(s, idOf(s.products, n[0]))],
  ['deleteRecipe', (s, n) => deleteRecipe(s, idOf(s.products, n[0]))],
  ['restoreLastProduct', (s) => restoreLastProduct(s)],
  ['restoreLastRecipe', (s) => restoreLastRecipe(s)],
  [
    'restockProducts',
    (s, n, clock) =>
      restockProducts(
        s,
        [n[0] % 4 ? { productId: idOf(s.products, n[1]), quantity: 1 + (n[2] % 9), total: n[3] % 90 } : { name: `Novo ${n[1]}`, price: 5, quantity: 2, total: 4 }],
        n[4] % 2 ? { amount: 1, date: nth(DATES, n[5]) } : null,
        clock,
      ),
  ],
  [
    'bookOrder',
    (s, n, clock) =>
      bookOrder(
        s,
        {
          items: n[0] % 9 ? [{ productId: idOf(s.products, n[1]), quantity: 1 + (n[2] % 3), origin: ['stock', 'shelf', 'production'][n[3] % 3] }] : [],
          manual: n[0] % 9 === 0,
          description: 'Serviço',
          date: nth(DATES, n[4]),
          total: 1 + (n[5] % 90),
          ...(n[6] % 3 === 0 ? { isCredit: true, customerId: idOf(s.customers, n[7]) } : {}),
        },
        clock,
      ),
  ],
  [
    'bookSale',
    (s, n, clock) =>
      bookSale(s, { productId: idOf(s.products, n[0]), quantity: 1 + (n[1] % 3), origin: ['stock', 'shelf', 'production'][n[2] % 3], date: nth(DATES, n[3]), total: 10 }, clock),
  ],
  [
    'editSale',
    (s, n, clock) => {
      const sale = nth(s.sales, n[0]);
      const items = (sale?.items ?? []).map(({ productId, quantity, origin }) => ({ productId, quantity: quantity + (n[1] % 2), origin }));
      return editSale(s, sale?.id ?? 'nenhuma', { items, manual: sale?.manual, description: sale?.description, date: nth(DATES, n[2]), total: 1 + (n[3] % 400) }, clock);
    },
  ],
  ['deleteSale', (s, n) => deleteSale(s, idOf(s.sales, n[0]))],
  ['restoreLastSale', (s) => restoreLastSale(s)],
  ['setPaymentMethod', (s, n) => setPaymentMethod(s, idOf(s.sales, n[0]), ['pix', 'dinheiro', 'cartao', 'x'][n[1] % 4])],
  [
    'saveCash',
    (s, n, clock) =>
      saveCash(s, { date: nth(DATES, n[0]), income: n[1] % 50, outflow: n[2] % 3, note: 'Nota' }, n[3] % 2 ? idOf(s.cash, n[4]) : undefined, clock),
  ],
  [
    'saveCash (changes)',
    (s, n, clock) => saveCash(s, nth([{ date: nth(DATES, n[0]) }, { income: n[0] % 3 }, { outflow: n[0] % 2 }, { note: ' Outra ' }, { paymentMethod: nth(['pix', 'x', ''], n[0]) }], n[1]), idOf(s.cash, n[2]), clock),
  ],
  ['deleteCash', (s, n) => deleteCash(s, idOf(s.cash, n[0]))],
  ['restoreLastCash', (s) => restoreLastCash(s)],
  ['saveCustomer', (s, n, clock) => saveCustomer(s, { name: `Cliente ${n[0] % 4}` }, n[1] % 2 ? idOf(s.customers, n[2]) : undefined, clock)],
  [
    'saveCustomer (changes)',
    (s, n, clock) => saveCustomer(s, nth([{ name: `Cliente ${n[0] % 4}` }, { phone: n[0] % 2 ? '1199' : '9'.repeat(31) }, { note: 'Vizinha' }], n[1]), idOf(s.customers, n[2]), clock),
  ],
  ['deleteCustomer', (s, n) => deleteCustomer(s, idOf(s.customers, n[0]))],
  ['restoreCustomer', (s, n) => restoreCustomer(s, n[0] % 2 ? undefined : idOf(s.customers, n[1]))],
  [
    'receiveCredit',
    (s, n, clock) => receiveCredit(s, { customerId: idOf(s.customers, n[0]), date: nth(DATES, n[1]), amount: 1 + (n[2] % 30), method: 'pix' }, clock),
  ],
  ['voidCreditPayment', (s, n) => voidCreditPayment(s, idOf(s.creditPayments, n[0]), n[1] % 2 === 0)],
  ['planArchive', (s, n, clock) => planArchive(s, ['2024-03-01', '2024-09-01'][n[0] % 2], () => null, clock).state],
];

const LISTS = ['materials', 'products', 'sales', 'cash', 'customers', 'creditPayments', 'materialTrash', 'productTrash', 'recipeTrash', 'saleTrash', 'cashTrash', 'customerTrash'];
const BAD = [-1, 0, 1e13, '', '   ', '\u200b', 'x'.repeat(301), null, true, '2024-02-30', 'product-0', 'material-0', 'customer-0', 'order-0', 'outro-id', [], {}, undefined];

/** Every place inside a value, as the path of keys to it. */
function paths(value, prefix = [], found = []) {
  if (value === null || typeof value !== 'object') return found;
  for (const key of Object.keys(value)) {
    found.push([...prefix, key]);
    paths(value[key], [...prefix, key], found);
  }
  return found;
}

/**
 * Sets (or, for undefined, removes) the member at `path` of a draft, copying every frozen
 * list and record on the way, as a rule does.
 */
function setAt(next, path, value) {
  let holder = next;
  for (let i = 0; i < path.length - 1; i += 1) {
    const child = holder[path[i]];
    const own = Object.isFrozen(child) ? (Array.isArray(child) ? child.slice() : { ...child }) : child;
    holder[path[i]] = own;
    holder = own;
  }
  const last = path[path.length - 1];
  if (value === undefined && !Array.isArray(holder)) delete holder[last];
  else holder[last] = value;
}

/** A damage: one member of the state set to a bad value, or a record repeated in its list. */
function damage(s, n) {
  const next = draft(s);
  const field = n[0] % 4 === 0 ? 'settings' : n[0] % 4 === 1 ? 'sales' : nth(LISTS, n[1]);
  const places = paths(next[field]);
  if (places.length === 0 || n[2] % 5 === 0) {
    const list = next[field];
    if (Array.isArray(list) && list.length > 0) next[field] = [...list, nth(list, n[3])];
    else next[field] = nth(BAD, n[3]);
  } else if (n[2] % 5 === 1 && Array.isArray(next[field]) && typeof next[field][0] === 'object') {
    // A record's id or the customer it names changed: whatever named it now names nothing, or
    // it names what is not there.
    const [key, values] = nth(
      [
        ['id', ['outro-id', 'product-0', 'customer-1']],
        ['customerId', ['outro-id', 'customer-0', '', undefined]],
        ['isCredit', [true, false, undefined]],
      ],
      n[5],
    );
    setAt(next, [field, String(n[3] % next[field].length), key], nth(values, n[4]));
  } else {
    setAt(next, [field, ...nth(places, n[3])], nth(BAD, n[4]));
  }
  return finish(next, s);
}

/** The outcome of a step: the result as text, or the sentence of the refusal. */
function outcome(step, state, n, at) {
  try {
    const result = step(state, n, clockAt(at));
    assert.ok(isSealed(result), 'a rule gives a sealed state');
    return { result, text: JSON.stringify(result) };
  } catch (error) {
    if (!(error instanceof ValidationError)) throw error;
    return { refused: error.message };
  }
}

function richState(variant) {
  const state = generateState(
    {
      materials: 3,
      products: 5,
      sales: 10,
      cash: 3,
      customers: 3,
      materialTrash: 1,
      archivedProducts: 1,
      saleTrash: 1,
      cashTrash: 1,
      customerTrash: 1,
      creditShare: 0.4,
      manualShare: 0.2,
      maxPayments: 3,
      days: 400,
    },
    variant,
  );
  return { ...state, settings: { ...state.settings, fees: 1, goal: 10, revenue: 0, expenses: [] } };
}

const stepArbitrary = fc.record({
  damage: fc.nat(2).map((k) => k === 0),
  rule: fc.nat(RULES.length - 1),
  n: fc.array(fc.nat(1000), { minLength: 8, maxLength: 8 }),
});

/** Runs `walk(state, steps)` over random journeys from a sealed state; a failure names its seed. */
function overJourneys(walk) {
  try {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 10_000 }), fc.array(stepArbitrary, { minLength: 1, maxLength: 12 }), (variant, steps) =>
        walk(sealState(richState(variant)), steps),
      ),
      { seed, numRuns: runs },
    );
  } catch (error) {
    throw new Error(`PROPERTY_SEED=${seed}: ${error.message}`, { cause: error });
  }
}

test('after every step, the check of what changed gives the verdict of the full check', () => {
  overJourneys((start, steps) => {
    let state = start;
    steps.forEach(({ damage: damaging, rule, n }, at) => {
      const [name, step] = damaging ? ['damage', damage] : RULES[rule];
      const incremental = outcome(step, state, n, at);
      const whole = outcome(step, structuredClone(state), n, at);
      assert.deepEqual(
        { refused: incremental.refused, text: incremental.text },
        { refused: whole.refused, text: whole.text },
        `step ${at + 1}, ${name}`,
      );
      if (incremental.result) state = incremental.result;
    });
  });
});

// The store writes a sealed state from the texts it kept of its unchanged records; after every
// step of a journey (damaged states too, as the save may be offered one) that text is the one
// JSON.stringify writes.
test('after every step, the text the store writes is the text of the whole state', () => {
  overJourneys((start, steps) => {
    let state = start;
    assert.equal(stateText(state), JSON.stringify(state), 'the starting state');
    steps.forEach(({ damage: damaging, rule, n }, at) => {
      const [name, step] = damaging ? ['damage', damage] : RULES[rule];
      const { result, text } = outcome(step, state, n, at);
      if (!result) return;
      assert.equal(stateText(result), text, `step ${at + 1}, ${name}`);
      state = result;
    });
  });
});
