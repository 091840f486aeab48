import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changeMaterial, deleteMaterial } from '../../frontend/domain/catalogue.js';
import { deleteCash, saveCash } from '../../frontend/domain/cash.js';
import { saveCustomer } from '../../frontend/domain/credit.js';
import { bookSale, deleteSale } from '../../frontend/domain/sales.js';
import { restockProducts } from '../../frontend/domain/purchases.js';
import { listFill, listLimits, overfullList } from '../../frontend/domain/list-limits.js';
import { deepCopy } from '../../frontend/domain/state.js';
import { makeCash, makeCustomer, makeManualSale, makeMaterial, makeProduct, makeState } from './domain-fixtures.js';

const clock = { today: () => '2024-03-10', id: (prefix) => `${prefix}-new` };
const FULL = 10_000;
const many = (make, prefix, count = FULL) => Array.from({ length: count }, (_, i) => make({ id: `${prefix}-${i}` }));
const sentenceOf = (list) => listLimits.find((limit) => limit.list === list).full;

// Each list filled to its limit, and the rule that would add the 10,001st record to it.
const cases = [
  ['materials', () => makeState({ materials: many(makeMaterial, 'm') }), (s) => changeMaterial(s, makeMaterial({ id: 'm-new' }))],
  [
    'products',
    () => makeState({ products: Array.from({ length: FULL }, (_, i) => makeProduct({ id: `p-${i}`, name: `P${i}` })) }),
    (s) => restockProducts(s, [{ name: 'Novo', quantity: 1, total: 5, price: 8 }], null, clock),
  ],
  [
    'sales',
    () =>
      makeState({
        version: 3,
        products: [makeProduct({ type: 'direct', price: 10, stock: 5, cost: 4 })],
        sales: many(makeManualSale, 's'),
      }),
    (s) => bookSale(s, { productId: 'product-1', quantity: 1, origin: 'stock', date: '2024-03-10', total: 10 }, clock),
  ],
  [
    'cash',
    () => makeState({ cash: many(makeCash, 'c') }),
    (s) => saveCash(s, { date: '2024-03-10', income: 5, outflow: 0, note: '', paymentMethod: 'pix' }, undefined, clock),
  ],
  [
    'customers',
    () => makeState({ version: 2, customers: many(makeCustomer, 'cu') }),
    (s) => saveCustomer(s, { name: 'Bia', phone: '', note: '' }, undefined, clock),
  ],
  [
    'materialTrash',
    () => makeState({ materials: [makeMaterial({ id: 'last' })], materialTrash: many(makeMaterial, 'm') }),
    (s) => deleteMaterial(s, 'last'),
  ],
  [
    'saleTrash',
    () => makeState({ version: 3, sales: [makeManualSale({ id: 'last' })], saleTrash: many(makeManualSale, 's') }),
    (s) => deleteSale(s, 'last'),
  ],
  ['cashTrash', () => makeState({ cash: [makeCash({ id: 'last' })], cashTrash: many(makeCash, 'c') }), (s) => deleteCash(s, 'last')],
];

test('a rule that would put the 10,001st record into a list is refused with that list’s sentence', () => {
  for (const [list, makeFull, rule] of cases) {
    const state = makeFull();
    const before = deepCopy(state);
    assert.throws(() => rule(state), { message: sentenceOf(list) }, list);
    assert.deepEqual(state, before, `${list}: the state it was given is unchanged`);
  }
});

test('a list of exactly 10,000 is accepted; the sales sentence reads as the user sees it', () => {
  const [, makeFull, rule] = cases.find(([list]) => list === 'materials');
  const full = makeFull();
  full.materials.pop();
  assert.equal(rule(full).materials.length, FULL);
  assert.equal(sentenceOf('sales'), 'Este negócio atingiu o limite de 10.000 vendas. Arquive os períodos encerrados para continuar.');
});

test('the refusal names the list the rule grew past its limit, not one that already was', () => {
  const sentences = listLimits.map((limit) => limit.full);
  assert.equal(new Set(sentences).size, sentences.length);
  const before = { products: new Array(FULL + 1), productTrash: new Array(FULL) };
  const after = { products: new Array(FULL + 1), productTrash: new Array(FULL + 1) };
  assert.equal(overfullList(after, before), sentenceOf('productTrash'));
  assert.equal(overfullList({ creditPayments: new Array(FULL + 1) }, {}), sentenceOf('creditPayments'));
  assert.equal(overfullList(before, before), null);
  assert.equal(overfullList({ sales: 'not a list' }, {}), null);
});

test('listFill tells how full each list is, absent lists as empty', () => {
  const fill = listFill(makeState({ sales: many(makeManualSale, 's', 7412) }));
  assert.deepEqual(
    fill.find((row) => row.list === 'sales'),
    { list: 'sales', label: 'Vendas', count: 7412, limit: FULL, share: 0.7412 },
  );
  assert.equal(fill.find((row) => row.list === 'customers').count, 0);
});
