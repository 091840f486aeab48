import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError } from '../../frontend/domain/state.js';
import { restockProducts, messages } from '../../frontend/domain/purchases.js';
import { makeProduct, makeState } from './domain-fixtures.js';

const TODAY = '2024-05-10';
const clock = fixedClock(TODAY);

/** Refrigerante (direct, stock 3, shelf 2), Torta (recipe) and an archived "Pao de queijo". */
function shop(fields = {}) {
  return makeState({
    products: [
      makeProduct({ id: 'p-refri', name: 'Refrigerante', type: 'direct', price: 6, cost: 3, stock: 3, shelf: 2 }),
      makeProduct({ id: 'p-torta', name: 'Torta', price: 30 }),
      makeProduct({ id: 'p-pao', name: 'Pao de queijo', type: 'direct', price: 2, cost: 1, archived: true }),
    ],
    productTrash: ['p-pao'],
    ...fields,
  });
}

const line = (fields = {}) => ({ productId: 'p-refri', quantity: 12, total: 44, ...fields });
const refri = (state) => state.products.find((p) => p.id === 'p-refri');

/** The rule fails with exactly this sentence and leaves the state as it was. */
function assertRefused(state, run, message) {
  const before = structuredClone(state);
  assert.throws(run, (error) => error instanceof ValidationError && error.message === message);
  assert.deepEqual(state, before);
}

describe('restockProducts', () => {
  test('12 units for 44 set the unit cost of this purchase; a later purchase replaces it', () => {
    const state = shop();
    const next = restockProducts(state, [line()], null, clock);
    const product = refri(next);
    assert.deepEqual([product.stock, product.shelf, product.purchaseQuantity, product.purchaseTotal, product.cost], [15, 2, 12, 44, 44 / 12]);
    assert.equal(next.version, 1);
    assert.equal(next.cash.length, 0);
    assert.equal(refri(restockProducts(next, [line({ quantity: 10, total: 40 })], null, clock)).cost, 4);
  });

  test('a price changes the selling price; null keeps it', () => {
    assert.equal(refri(restockProducts(shop(), [line({ price: 7.5 })], null, clock)).price, 7.5);
    assert.equal(refri(restockProducts(shop(), [line({ price: null })], null, clock)).price, 6);
  });

  test('adds a new product bought for resale, and a total of 0 gives a cost of 0', () => {
    const next = restockProducts(shop(), [{ name: '  Suco  ', quantity: 6, total: 0, price: 5 }], null, fixedClock(TODAY));
    assert.deepEqual(next.products.at(-1), {
      id: 'product-00000000-0000-4000-8000-000000000001',
      name: 'Suco',
      type: 'direct',
      price: 5,
      cost: 0,
      stock: 6,
      shelf: 0,
      recipe: [],
      additionalCosts: [],
      purchaseQuantity: 6,
      purchaseTotal: 0,
    });
  });

  test('a payment goes out of the cash book as one entry', () => {
    const lines = [line({ total: 60 }), { name: 'Suco', quantity: 5, total: 40, price: 5 }];
    const paid = restockProducts(shop(), lines, { amount: 60, date: TODAY, note: ' NF 123 ' }, clock);
    assert.deepEqual(paid.cash.map(({ id: _id, ...rest }) => rest), [
      { date: TODAY, income: 0, outflow: 60, note: 'Reposição de produtos · NF 123', paymentMethod: '' },
    ]);
    assert.equal(restockProducts(shop(), lines, { amount: 100, date: TODAY, note: '  ' }, clock).cash[0].note, 'Reposição de produtos');
  });

  const lineRefusals = [
    ['no lines', [], messages.lines],
    ['101 lines', Array.from({ length: 101 }, () => line()), messages.lines],
    ['not a list', 'x', messages.lines],
    ['a missing line', [null], 'Item 1: ' + messages.quantity],
    ['a quantity of 1.5', [line({ quantity: 1.5 })], 'Item 1: ' + messages.quantity],
    ['an empty total', [line({ total: null })], 'Item 1: ' + messages.total],
    ['a total of three decimals', [line({ total: 1.005 })], 'Item 1: ' + messages.total],
    ['the same product twice', [line(), { name: 'Suco', quantity: 1, total: 1, price: 2 }, line()], 'Item 3: ' + messages.repeated],
    ['an archived product', [line({ productId: 'p-pao' })], 'Item 1: ' + messages.unavailable],
    ['an unknown product', [line({ productId: 'x' })], 'Item 1: ' + messages.unavailable],
    ['a recipe product', [line(), line({ productId: 'p-torta' })], 'Item 2: ' + messages.notForResale],
    ['a blank new name', [{ name: '  ', quantity: 1, total: 1, price: 2 }], 'Item 1: ' + messages.newName],
    ['a new name of 101', [{ name: 'a'.repeat(101), quantity: 1, total: 1, price: 2 }], 'Item 1: ' + messages.newName],
    ['a name taken by an archived product, with accents and case', [{ name: 'Pão de Queijo', quantity: 1, total: 1, price: 2 }], 'Item 1: ' + messages.nameTaken],
    ['a name taken earlier in the batch', [{ name: 'Açaí', quantity: 1, total: 1, price: 2 }, { name: 'acai', quantity: 1, total: 1, price: 2 }], 'Item 2: ' + messages.nameTaken],
    ['a new product without a price', [{ name: 'Suco', quantity: 1, total: 1 }], 'Item 1: ' + messages.newPrice],
    ['a new product priced 0', [{ name: 'Suco', quantity: 1, total: 1, price: 0 }], 'Item 1: ' + messages.newPrice],
    ['a new product priced 5.555', [{ name: 'Suco', quantity: 1, total: 1, price: 5.555 }], 'Item 1: ' + messages.price],
    ['a price of 0', [line({ price: 0 })], 'Item 1: ' + messages.price],
  ];
  for (const [name, lines, message] of lineRefusals) {
    test(`refuses ${name}, taking no line`, () => assertRefused(shop(), () => restockProducts(shop(), lines, null, clock), message));
  }

  test('refuses a stock over the limit', () => {
    const state = shop();
    refri(state).stock = 999_999_990;
    assertRefused(state, () => restockProducts(state, [line()], null, clock), 'Item 1: ' + messages.stockLimit);
  });

  const paymentRefusals = [
    ['an amount above the purchase', { amount: 100.01, date: TODAY }, messages.paymentAmount],
    ['an amount of 0', { amount: 0, date: TODAY }, messages.paymentAmount],
    ['an amount of three decimals', { amount: 1.001, date: TODAY }, messages.paymentAmount],
    ['a payment that is not a record', 5, messages.paymentAmount],
    ['a date later than today', { amount: 10, date: '2024-05-11' }, messages.paymentDate],
    ['a note of 161', { amount: 10, date: TODAY, note: 'a'.repeat(161) }, messages.paymentNote],
  ];
  for (const [name, payment, message] of paymentRefusals) {
    test(`refuses ${name}, changing nothing`, () => {
      const lines = [line({ total: 60 }), { name: 'Suco', quantity: 5, total: 40, price: 5 }];
      assertRefused(shop(), () => restockProducts(shop(), lines, payment, clock), message);
    });
  }
});
