// A rule's result shares with the sealed state it started from every list and record it did not
// change: the very same objects, still frozen, and the state it started from is left as it was.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateState } from '../../bench/state-generator.js';
import { fixedClock } from '../../frontend/domain/clock.js';
import { isSealed, saveBusiness, sealState } from '../../frontend/domain/state.js';
import { saveSettings } from '../../frontend/domain/settings.js';
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  materialUsage,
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
import { balanceCentavos } from '../../frontend/domain/receivables.js';
import { planArchive } from '../../frontend/domain/archive-plan.js';

const clock = fixedClock('2024-12-31');
const LISTS = [
  'materials',
  'products',
  'sales',
  'cash',
  'customers',
  'creditPayments',
  'materialTrash',
  'productTrash',
  'recipeTrash',
  'saleTrash',
  'cashTrash',
  'customerTrash',
];

function sealedShop() {
  const state = generateState(
    {
      materials: 6,
      products: 8,
      sales: 30,
      cash: 5,
      customers: 5,
      materialTrash: 2,
      archivedProducts: 2,
      saleTrash: 2,
      cashTrash: 2,
      customerTrash: 1,
      creditShare: 0.4,
      manualShare: 0.1,
      maxPayments: 4,
      days: 400,
    },
    3,
  );
  state.settings = { ...state.settings, fees: 1, goal: 10, revenue: 0, expenses: [] };
  return sealState(state);
}

/** @param {any} state */
function picks(state) {
  const active = state.products.filter((product) => product.archived !== true);
  const stocked = active.find((product) => product.price > 0 && product.stock > 0 && product.shelf > 0);
  const direct = active.find((product) => product.type === 'direct');
  const recipe = active.find((product) => product.type === 'recipe');
  const unused = state.materials.find((material) => materialUsage(state, material.id).length === 0);
  const used = state.materials.find((material) => material.unit !== null && materialUsage(state, material.id).length > 0);
  const paidAtOnce = state.sales.find((sale) => sale.isCredit !== true && sale.manual !== true);
  const debtor = state.customers.find((customer) => customer.archived !== true && balanceCentavos(state, customer.id) > 100);
  const idle = state.customers.find((customer) => customer.archived !== true && balanceCentavos(state, customer.id) === 0);
  return { stocked, direct, recipe, unused, used, paidAtOnce, debtor, idle };
}

const order = (product) => ({ items: [{ productId: product.id, quantity: 1, origin: 'stock' }], date: '2024-12-30', total: 20 });

// Each rule with what it changes; every other list must be the very one of its input.
/** @type {[string, (state: any, p: ReturnType<typeof picks>) => any, string[]][]} */
const cases = [
  ['saveBusiness', (s) => saveBusiness(s, { business: 'Outro nome' }), ['settings']],
  ['saveSettings', (s) => saveSettings(s, { ...s.settings, business: 'Outro', expenses: [] }), ['settings']],
  ['saveSettings (one field)', (s) => saveSettings(s, { fees: 2 }), ['settings']],
  ['setDefaultDeliveryFee', (s) => setDefaultDeliveryFee(s, 7), ['settings']],
  ['adjustInventory', (s, p) => adjustInventory(s, p.stocked.id, 'shelf', -1), ['products']],
  ['saveProduct (edit)', (s, p) => saveProduct(s, p.direct.id, { price: 3 }, clock), ['products']],
  [
    'changeMaterial (other base)',
    (s, p) => changeMaterial(s, { ...p.used, unit: p.used.unit === 'h' ? 'un' : 'h', useUnit: undefined }),
    ['materials', 'products'],
  ],
  ['changeMaterial (name only)', (s, p) => changeMaterial(s, { id: p.used.id, name: 'Outro material' }), ['materials']],
  ['deleteMaterial', (s, p) => deleteMaterial(s, p.unused.id), ['materials', 'materialTrash']],
  ['restoreLastMaterial', (s) => restoreLastMaterial(s), ['materials', 'materialTrash']],
  ['deleteProduct', (s, p) => deleteProduct(s, p.direct.id), ['products', 'productTrash']],
  ['deleteRecipe', (s, p) => deleteRecipe(s, p.recipe.id), ['products', 'productTrash', 'recipeTrash']],
  ['restoreLastProduct', (s) => restoreLastProduct(s), ['products', 'productTrash', 'recipeTrash']],
  ['restoreLastRecipe', (s) => restoreLastRecipe(s), ['products', 'productTrash', 'recipeTrash']],
  [
    'restockProducts with a payment',
    (s, p) => restockProducts(s, [{ productId: p.direct.id, quantity: 2, total: 10 }], { amount: 10, date: '2024-12-30' }, clock),
    ['products', 'cash'],
  ],
  ['bookOrder', (s, p) => bookOrder(s, order(p.stocked), clock), ['products', 'sales']],
  [
    'bookOrder on credit',
    (s, p) => bookOrder(s, { ...order(p.stocked), isCredit: true, customerId: p.idle.id }, clock),
    ['products', 'sales'],
  ],
  [
    'bookSale',
    (s, p) => bookSale(s, { productId: p.stocked.id, quantity: 1, origin: 'shelf', date: '2024-12-30', total: 9 }, clock),
    ['products', 'sales'],
  ],
  [
    'editSale',
    (s, p) =>
      editSale(
        s,
        p.paidAtOnce.id,
        { items: p.paidAtOnce.items.map(({ productId, quantity, origin }) => ({ productId, quantity, origin })), date: p.paidAtOnce.date, total: 77 },
        clock,
      ),
    ['products', 'sales'],
  ],
  ['deleteSale', (s, p) => deleteSale(s, p.paidAtOnce.id), ['products', 'sales', 'saleTrash']],
  ['setPaymentMethod', (s, p) => setPaymentMethod(s, p.paidAtOnce.id, 'pix'), ['sales']],
  ['saveCash (new)', (s) => saveCash(s, { date: '2024-12-30', income: 5, outflow: 0, note: '' }, undefined, clock), ['cash']],
  ['saveCash (replace)', (s) => saveCash(s, { date: '2024-12-30', income: 5, outflow: 0, note: 'x' }, s.cash[1].id, clock), ['cash']],
  ['saveCash (one field)', (s) => saveCash(s, { note: 'Conta de luz' }, s.cash[1].id, clock), ['cash']],
  ['deleteCash', (s) => deleteCash(s, s.cash[0].id), ['cash', 'cashTrash']],
  ['saveCustomer (new)', (s) => saveCustomer(s, { name: 'Nova cliente' }, undefined, clock), ['customers']],
  ['saveCustomer (replace)', (s, p) => saveCustomer(s, { name: 'Outro nome' }, p.idle.id, clock), ['customers']],
  ['saveCustomer (one field)', (s, p) => saveCustomer(s, { phone: '11 99999-0000' }, p.idle.id, clock), ['customers']],
  ['deleteCustomer', (s, p) => deleteCustomer(s, p.idle.id), ['customers', 'customerTrash']],
  [
    'receiveCredit',
    (s, p) => receiveCredit(s, { customerId: p.debtor.id, date: '2024-12-31', amount: 1, method: 'pix' }, clock),
    ['creditPayments'],
  ],
  ['voidCreditPayment', (s) => voidCreditPayment(s, s.creditPayments[0].id), ['creditPayments', 'customers', 'customerTrash']],
  [
    'planArchive',
    (s) => planArchive(s, '2024-06-01', () => null, clock).state,
    ['sales', 'cash', 'creditPayments', 'customers'],
  ],
];

// Rules that need a state one step on: what they bring back must have been taken first.
/** @type {[string, (state: any, p: ReturnType<typeof picks>) => any, (state: any) => any, string[]][]} */
const restoring = [
  ['restoreLastSale', (s, p) => deleteSale(s, p.paidAtOnce.id), (s) => restoreLastSale(s), ['products', 'sales', 'saleTrash']],
  ['restoreLastCash', (s) => deleteCash(s, s.cash[0].id), (s) => restoreLastCash(s), ['cash', 'cashTrash']],
  ['restoreCustomer', (s, p) => deleteCustomer(s, p.idle.id), (s) => restoreCustomer(s), ['customers', 'customerTrash']],
];

/** Every object in a value is frozen. */
function frozenThrough(value) {
  if (typeof value !== 'object' || value === null) return true;
  return Object.isFrozen(value) && Object.values(value).every(frozenThrough);
}

/**
 * The result shares the lists it did not change, and in every list, each record equal to the
 * input's record of the same id is that very record.
 */
function assertShares(name, input, result, changed) {
  assert.ok(isSealed(result) && frozenThrough(result), `${name}: the result is sealed`);
  if (!changed.includes('settings')) assert.equal(result.settings, input.settings, `${name}: settings`);
  for (const list of LISTS) {
    if (!changed.includes(list)) {
      assert.equal(result[list], input[list], `${name}: ${list} is the input's list`);
      continue;
    }
    if (!Array.isArray(result[list]) || !Array.isArray(input[list])) continue;
    const before = new Map(input[list].filter((record) => typeof record === 'object').map((record) => [record.id, record]));
    for (const record of result[list]) {
      const old = before.get(record?.id);
      if (old === undefined || typeof record !== 'object') continue;
      let same = true;
      try {
        assert.deepStrictEqual(record, old);
      } catch {
        same = false;
      }
      if (same) assert.equal(record, old, `${name}: an unchanged record of ${list} is the input's record`);
    }
  }
}

test('every rule shares what it does not change with the sealed state it started from, which stays as it was', () => {
  const state = sealedShop();
  const text = JSON.stringify(state);
  const p = picks(state);
  for (const [name, run, changed] of cases) {
    const result = run(state, p);
    assertShares(name, state, result, changed);
    assert.equal(JSON.stringify(state), text, `${name}: the input is unchanged`);
    assert.ok(frozenThrough(state), `${name}: the input is still frozen`);
  }
  for (const [name, before, run, changed] of restoring) {
    const input = before(state, p);
    const inputText = JSON.stringify(input);
    assertShares(name, input, run(input), changed);
    assert.equal(JSON.stringify(input), inputText, `${name}: the input is unchanged`);
    assert.ok(frozenThrough(input), `${name}: the input is still frozen`);
  }
});

test('a state built by hand is copied whole: the rule neither changes nor freezes it', () => {
  const state = structuredClone(sealedShop());
  const text = JSON.stringify(state);
  const p = picks(state);
  for (const [name, run] of cases) {
    const result = run(state, p);
    assert.ok(isSealed(result), name);
    assert.equal(JSON.stringify(state), text, `${name}: the input is unchanged`);
    assert.ok(!Object.isFrozen(state) && !Object.isFrozen(state.products[0]), `${name}: the input is not frozen`);
    for (const list of LISTS) {
      if (Array.isArray(state[list])) assert.notEqual(result[list], state[list], `${name}: ${list} is a copy`);
    }
  }
});

// An editor opened on a record; meanwhile another computer changed one of its fields. Saving
// the fields the user changed keeps that field, and gives the very bytes that saving the whole
// record would give had the editor opened on the record as it is now.
const onSale = (/** @type {any} */ s) => s.products.find((/** @type {any} */ product) => product.archived !== true);
/** @type {[string, (state: any) => any, (state: any) => any, (state: any, whole: boolean) => any, (state: any) => unknown][]} */
const elsewhere = [
  [
    'saveProduct',
    (s) => saveProduct(s, onSale(s).id, { stock: 40 }, clock),
    onSale,
    (s, whole) => saveProduct(s, onSale(s).id, whole ? { ...onSale(s), price: 12 } : { price: 12 }, clock),
    (s) => onSale(s).stock,
  ],
  [
    'changeMaterial',
    (s) => changeMaterial(s, { id: s.materials[0].id, total: 99 }),
    (s) => s.materials[0],
    (s, whole) => changeMaterial(s, whole ? { ...s.materials[0], name: 'Farinha fina' } : { id: s.materials[0].id, name: 'Farinha fina' }),
    (s) => s.materials[0].total,
  ],
  [
    'saveCash',
    (s) => saveCash(s, { income: 321 }, s.cash[0].id, clock),
    (s) => s.cash[0],
    (s, whole) => saveCash(s, whole ? { ...s.cash[0], note: 'Troco' } : { note: 'Troco' }, s.cash[0].id, clock),
    (s) => s.cash[0].income,
  ],
  [
    'saveCustomer',
    (s) => saveCustomer(s, { phone: '11 90000-0000' }, s.customers[0].id, clock),
    (s) => s.customers[0],
    (s, whole) => saveCustomer(s, whole ? { ...s.customers[0], note: 'Paga no dia 5' } : { note: 'Paga no dia 5' }, s.customers[0].id, clock),
    (s) => s.customers[0].phone,
  ],
  [
    'saveSettings',
    (s) => saveSettings(s, { revenue: 20_000 }),
    (s) => s.settings,
    (s, whole) => saveSettings(s, whole ? { ...s.settings, fees: 3 } : { fees: 3 }),
    (s) => s.settings.revenue,
  ],
];

test('an edit of some fields keeps a field changed elsewhere since the editor opened', () => {
  const state = sealedShop();
  for (const [name, changeElsewhere, record, edit, kept] of elsewhere) {
    const changed = changeElsewhere(state);
    const saved = edit(changed, false);
    assert.equal(kept(saved), kept(changed), `${name}: the field changed elsewhere is kept`);
    assert.notEqual(JSON.stringify(record(saved)), JSON.stringify(record(changed)), `${name}: the edit is saved`);
    assert.equal(JSON.stringify(saved), JSON.stringify(edit(changed, true)), `${name}: the same bytes as a whole record`);
  }
});

test('a state made by a chain of rules does not keep the lists of the states before it alive', async () => {
  const { setFlagsFromString } = await import('node:v8');
  const { runInNewContext } = await import('node:vm');
  setFlagsFromString('--expose-gc');
  const collect = runInNewContext('gc');
  let state = sealedShop();
  const p = picks(state);
  const first = new WeakRef(state.sales);
  for (let i = 0; i < 5; i += 1) state = bookOrder(state, order(p.stocked), clock);
  await new Promise((resolve) => setImmediate(resolve));
  collect();
  assert.equal(first.deref(), undefined, 'the first list of sales is gone');
  assert.equal(state.sales.length, sealedShop().sales.length + 5);
});
