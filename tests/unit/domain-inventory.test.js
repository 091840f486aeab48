import { test } from 'node:test';
import assert from 'node:assert/strict';
import { adjustInventory } from '../../frontend/domain/inventory.js';
import { ValidationError } from '../../frontend/domain/state.js';
import { makeCash, makeCustomer, makeProduct, makeState } from './domain-fixtures.js';

function shop() {
  return makeState({
    products: [
      makeProduct({ id: 'p', stock: 5, shelf: 2 }),
      makeProduct({ id: 'empty', name: 'Vazio', stock: 0, shelf: 0 }),
      makeProduct({ id: 'full', name: 'Cheio', stock: 1_000_000_000, shelf: 0 }),
      makeProduct({ id: 'gone', name: 'Antigo', stock: 3, shelf: 3, archived: true }),
    ],
    productTrash: ['gone'],
    cash: [makeCash()],
  });
}

test('one unit up or down in one place, and nothing else changes', () => {
  const state = shop();
  const next = adjustInventory(state, 'p', 'shelf', 1);
  assert.deepEqual([next.products[0].stock, next.products[0].shelf], [5, 3]);
  assert.deepEqual([next.sales, next.cash], [state.sales, state.cash]);
  assert.equal(adjustInventory(state, 'p', 'stock', -1).products[0].stock, 4);
  assert.equal(state.products[0].shelf, 2);
});

test('the result keeps the version of the state', () => {
  const state = makeState({ version: 2, customers: [makeCustomer()], products: [makeProduct()] });
  assert.equal(adjustInventory(state, 'product-1', 'stock', 1).version, 2);
});

test('refusals, in the order of their checks', () => {
  const cases = [
    ['p', 'attic', 1, 'Ajuste de quantidade inválido.'],
    ['p', 'stock', 2, 'Ajuste de quantidade inválido.'],
    ['p', 'stock', '1', 'Ajuste de quantidade inválido.'],
    ['zzz', 'attic', 1, 'Ajuste de quantidade inválido.'],
    ['zzz', 'stock', 1, 'Produto não encontrado.'],
    ['gone', 'stock', 1, 'Produto não encontrado.'],
    ['empty', 'stock', -1, 'A quantidade deve ficar entre zero e 1 bilhão.'],
    ['full', 'stock', 1, 'A quantidade deve ficar entre zero e 1 bilhão.'],
  ];
  for (const [productId, location, delta, message] of cases) {
    const state = shop();
    const before = structuredClone(state);
    assert.throws(
      () => adjustInventory(state, productId, location, delta),
      (error) => error instanceof ValidationError && error.message === message,
      `${productId} ${location} ${delta}`,
    );
    assert.deepEqual(state, before);
  }
});
