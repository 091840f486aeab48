import { test } from 'node:test';
import assert from 'node:assert/strict';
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
import { fixedClock } from '../../frontend/domain/clock.js';
import { costOf, unitCost } from '../../frontend/domain/costing.js';
import { ValidationError, sealState } from '../../frontend/domain/state.js';
import { makeCustomer, makeMaterial, makeProduct, makeState } from './domain-fixtures.js';

const DATA = 'O arquivo não é um backup válido desta versão do Quintara.';

function refusal(message) {
  return (error) => error instanceof ValidationError && error.message === message;
}

/** Runs an operation that must fail and checks its message and that its input is untouched. */
function assertRefused(operation, state, message) {
  const before = structuredClone(state);
  assert.throws(() => operation(state), refusal(message));
  assert.deepEqual(state, before);
}

/** A pack bought by the unit, used by an active recipe and (as extra cost) by an archived direct product. */
function packagingState() {
  return makeState({
    materials: [makeMaterial({ id: 'box', name: 'Caixa', quantity: 10, unit: 'un', total: 20 }), makeMaterial({ id: 'flour' })],
    products: [
      makeProduct({ id: 'cake', recipe: [{ materialId: 'flour', quantity: 200 }, { materialId: 'box', quantity: 1 }] }),
      makeProduct({
        id: 'soda',
        name: 'Refri',
        type: 'direct',
        cost: 3,
        archived: true,
        additionalCosts: [{ materialId: 'box', quantity: 2 }],
      }),
      makeProduct({ id: 'pie', name: 'Torta', recipe: [{ materialId: 'box', quantity: null, previousMeasure: { quantity: 5, unit: 'g' } }] }),
    ],
    productTrash: ['soda'],
  });
}

test('a change of base unit makes every line that uses the material pending', () => {
  const state = packagingState();
  const before = structuredClone(state);
  const next = changeMaterial(state, makeMaterial({ id: 'box', name: 'Caixa', quantity: 2, unit: 'h', total: 20 }));
  assert.deepEqual(next.products[0].recipe, [
    { materialId: 'flour', quantity: 200 },
    { materialId: 'box', quantity: null, previousMeasure: { quantity: 1, unit: 'un' } },
  ]);
  assert.deepEqual(next.products[1].additionalCosts, [
    { materialId: 'box', quantity: null, previousMeasure: { quantity: 2, unit: 'un' } },
  ]);
  assert.deepEqual(next.products[2].recipe, before.products[2].recipe, 'a pending line keeps its first measure');
  assert.equal(costOf(next, next.products[0]), null);
  assert.deepEqual(state, before);
});

test('a change between kg and g keeps the base unit and the lines', () => {
  const state = packagingState();
  const next = changeMaterial(state, makeMaterial({ id: 'flour', quantity: 1000, unit: 'g', total: 40 }));
  assert.deepEqual(next.products, state.products);
  assert.equal(unitCost(next.materials[1]), 0.04);
  assert.equal(next.materials.length, 2);
});

test('a new material is appended; a broken one is refused by the validation', () => {
  const state = packagingState();
  const next = changeMaterial(state, makeMaterial({ id: 'salt', name: 'Sal' }));
  assert.deepEqual(next.materials.map((material) => material.id), ['box', 'flour', 'salt']);
  for (const item of [
    makeMaterial({ id: 'salt', name: '  ' }),
    makeMaterial({ id: 'salt', unit: 'kg', useUnit: 'ml' }),
    makeMaterial({ id: 'salt', unit: 'lb' }),
    null,
  ]) {
    assertRefused((s) => changeMaterial(s, item), state, DATA);
  }
});

test('the saved material is a copy of the item', () => {
  const item = makeMaterial({ id: 'salt', name: 'Sal' });
  const next = changeMaterial(packagingState(), item);
  item.name = 'Changed';
  assert.equal(next.materials[2].name, 'Sal');
});

test('materialUsage lists every product that uses the material, archived ones included', () => {
  const state = packagingState();
  assert.deepEqual(materialUsage(state, 'box').map((product) => product.id), ['cake', 'soda', 'pie']);
  assert.deepEqual(materialUsage(state, 'flour').map((product) => product.id), ['cake']);
  assert.deepEqual(materialUsage(state, 'none'), []);
});

test('deleteMaterial moves an unused material to the trash, or refuses', () => {
  const state = makeState({ materials: [makeMaterial({ id: 'a', name: 'A' }), makeMaterial({ id: 'b', name: 'B' })] });
  const next = deleteMaterial(state, 'a');
  assert.deepEqual(next.materials.map((material) => material.id), ['b']);
  assert.deepEqual(next.materialTrash, [state.materials[0]]);
  assert.deepEqual(deleteMaterial(next, 'b').materialTrash.map((material) => material.id), ['a', 'b']);
  assertRefused((s) => deleteMaterial(s, 'zzz'), state, 'Material não encontrado.');
  const inUse = 'Este material está em uso. Remova ou substitua o ingrediente nas fichas antes de excluir.';
  const onlyArchived = makeState({
    materials: [makeMaterial({ id: 'box' })],
    products: [makeProduct({ archived: true, recipe: [{ materialId: 'box', quantity: 1 }] })],
    productTrash: ['product-1'],
  });
  assertRefused((s) => deleteMaterial(s, 'box'), onlyArchived, inUse);
});

test('restoreLastMaterial takes the last of the trash unless its id or name is taken', () => {
  const message = 'Já existe um material com esse nome. Renomeie o cadastro atual antes de restaurar.';
  const trash = [makeMaterial({ id: 'old', name: 'Farinha' }), makeMaterial({ id: 'sugar', name: 'Açúcar' })];
  assertRefused(restoreLastMaterial, makeState(), 'Não há material para restaurar.');
  assertRefused(restoreLastMaterial, makeState({ materialTrash: [] }), 'Não há material para restaurar.');
  assertRefused(restoreLastMaterial, makeState({ materials: [makeMaterial({ id: 'x', name: ' AÇÚCAR ' })], materialTrash: trash }), message);
  assertRefused(restoreLastMaterial, makeState({ materials: [makeMaterial({ id: 'sugar', name: 'Mel' })], materialTrash: trash }), message);
  const next = restoreLastMaterial(makeState({ materials: [makeMaterial({ id: 'x', name: 'Acucar' })], materialTrash: trash }));
  assert.deepEqual(next.materials.map((material) => material.name), ['Acucar', 'Açúcar']);
  assert.deepEqual(next.materialTrash, [trash[0]]);
});

function twoProducts() {
  return makeState({
    products: [
      makeProduct({ id: 'A', name: 'Bolo', stock: 7 }),
      makeProduct({ id: 'B', name: 'Refri', type: 'direct', cost: 2 }),
    ],
  });
}

test('the trash stacks: recipe A then direct B come back in stack order', () => {
  const deleted = deleteProduct(deleteRecipe(twoProducts(), 'A'), 'B');
  assert.deepEqual(deleted.productTrash, ['A', 'B']);
  assert.deepEqual(deleted.recipeTrash, ['A']);
  assert.deepEqual(deleted.products.map((product) => product.archived), [true, true]);
  const b = restoreLastProduct(deleted);
  assert.equal(b.products[1].archived, false);
  assert.deepEqual(b.productTrash, ['A']);
  const both = restoreLastRecipe(b);
  assert.deepEqual([both.productTrash, both.recipeTrash], [[], []]);
  assert.equal(both.products[0].archived, false);
  assert.equal(both.products[0].stock, 7);
});

test('a recipe deleted as a product comes back through the recipe trash and leaves both lists', () => {
  const deleted = deleteProduct(twoProducts(), 'A');
  assert.deepEqual([deleted.productTrash, deleted.recipeTrash], [['A'], ['A']]);
  const restored = restoreLastRecipe(deleted);
  assert.deepEqual([restored.productTrash, restored.recipeTrash], [[], []]);
});

test('restoreLastProduct falls back to the recipe trash', () => {
  const state = makeState({ products: [makeProduct({ archived: true })], recipeTrash: ['product-1'] });
  const restored = restoreLastProduct(state);
  assert.equal(restored.products[0].archived, false);
  assert.deepEqual([restored.productTrash, restored.recipeTrash], [[], []]);
});

test('product deletes and restores refuse with their messages', () => {
  const state = twoProducts();
  const archived = deleteProduct(state, 'B');
  assertRefused((s) => deleteRecipe(s, 'B'), state, 'Ficha não encontrada ou já excluída.');
  assertRefused((s) => deleteRecipe(s, 'Z'), state, 'Ficha não encontrada ou já excluída.');
  assertRefused((s) => deleteRecipe(deleteProduct(s, 'A'), 'A'), state, 'Ficha não encontrada ou já excluída.');
  assertRefused((s) => deleteProduct(s, 'B'), archived, 'Produto não encontrado ou já excluído.');
  assertRefused((s) => deleteProduct(s, 'Z'), state, 'Produto não encontrado ou já excluído.');
  assertRefused(restoreLastProduct, state, 'Não há produto para restaurar.');
  assertRefused(restoreLastRecipe, archived, 'Não há ficha para restaurar.');
  assertRefused(restoreLastRecipe, makeState({ recipeTrash: [] }), 'Não há ficha para restaurar.');
});

test('a delete that would put the 10,001st element into a trash list is refused with that list’s sentence', () => {
  const materialTrash = Array.from({ length: 10_000 }, (_, i) => makeMaterial({ id: `m-${i}` }));
  const fullMaterials = makeState({ materials: [makeMaterial({ id: 'last' })], materialTrash });
  assertRefused((s) => deleteMaterial(s, 'last'), fullMaterials, 'A lixeira de materiais atingiu o limite de 10.000 itens.');
  const products = Array.from({ length: 10_001 }, (_, i) => makeProduct({ id: `p-${i}`, name: `P${i}`, archived: i < 10_000 }));
  const fullProducts = makeState({ products, productTrash: products.slice(0, 10_000).map((product) => product.id) });
  assertRefused((s) => deleteProduct(s, 'p-10000'), fullProducts, 'A lixeira de produtos atingiu o limite de 10.000 itens.');
});

test('catalogue operations keep the version and customer data of a version-2 state', () => {
  const state = makeState({ version: 2, customers: [makeCustomer()], products: [makeProduct()] });
  const next = deleteProduct(state, 'product-1');
  assert.equal(next.version, 2);
  assert.deepEqual(next.customers, state.customers);
});

test('saveProduct: a new product from every field, a stored one from only the fields changed', () => {
  const clock = fixedClock('2024-12-31');
  const cake = makeProduct({ price: 10, stock: 5, shelf: 2, recipe: [{ materialId: 'material-1', quantity: 250 }] });
  const state = sealState(makeState({ materials: [makeMaterial()], products: [cake] }));
  const juice = { name: ' Suco ', type: 'direct', cost: 2, purchaseQuantity: null, purchaseTotal: null, price: 6, stock: 3, shelf: 0, recipe: [], additionalCosts: [] };
  const created = saveProduct(state, null, juice, clock);
  assert.deepEqual(created.products[1], { id: 'product-00000000-0000-4000-8000-000000000001', ...juice, name: 'Suco' });
  assert.equal(created.products[0], cake);

  // The stock was counted again after the editor opened on the cake: a new price keeps the count.
  const counted = sealState(makeState({ materials: [makeMaterial()], products: [{ ...cake, stock: 40 }] }));
  const repriced = saveProduct(counted, 'product-1', { price: 12 }, clock).products[0];
  assert.equal(JSON.stringify(repriced), JSON.stringify({ id: 'product-1', name: 'Bolo', type: 'recipe', cost: null, price: 12, stock: 40, shelf: 2, recipe: cake.recipe }));
  // Becoming a product bought for resale takes the fields of one, in the editor's order.
  const resale = saveProduct(counted, 'product-1', { type: 'direct', cost: 3 }, clock).products[0];
  assert.deepEqual(Object.keys(resale), ['id', 'name', 'type', 'cost', 'purchaseQuantity', 'purchaseTotal', 'price', 'stock', 'shelf', 'recipe', 'additionalCosts']);
  assert.deepEqual([resale.cost, resale.recipe, resale.additionalCosts], [3, [], []]);

  const full = makeState({ products: Array.from({ length: 10_000 }, (_, i) => makeProduct({ id: `p-${i}`, name: `P ${i}` })) });
  for (const [name, run, message] of [
    ['blank name', () => saveProduct(state, null, { ...juice, name: '  ' }, clock), 'Informe o nome do produto.'],
    ['name of another product', () => saveProduct(created, 'product-1', { name: 'SUCO' }, clock), 'Já existe um produto com esse nome.'],
    ['no such product', () => saveProduct(state, 'product-9', { price: 1 }, clock), 'Produto não encontrado ou já excluído.'],
    ['a broken field', () => saveProduct(state, 'product-1', { stock: -1 }, clock), DATA],
    ['the 10,001st product', () => saveProduct(full, null, juice, clock), 'Este negócio atingiu o limite de 10.000 produtos.'],
  ]) {
    assert.throws(run, refusal(message), name);
  }
});
