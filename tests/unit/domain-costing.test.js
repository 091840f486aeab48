import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  activeProducts,
  costOf,
  inventorySummary,
  margin,
  materialBase,
  overhead,
  purchaseUnitCost,
  rates,
  status,
  suggested,
  unitCost,
  unitLabel,
} from '../../frontend/domain/costing.js';
import { ValidationError } from '../../frontend/domain/state.js';
import { makeMaterial, makeProduct, makeState } from './domain-fixtures.js';

/** The worked example: flour, eggs and an hour of work; fees 5, overhead 10, goal 20. */
function bakery() {
  const state = makeState({
    settings: { fees: 5, goal: 20, revenue: 20_000, expenses: [{ name: 'Aluguel', value: 1500 }, { name: 'Luz', value: 500 }] },
    materials: [
      makeMaterial({ id: 'flour', name: 'Farinha', quantity: 1, unit: 'kg', total: 40 }),
      makeMaterial({ id: 'egg', name: 'Ovo', quantity: 12, unit: 'un', total: 18 }),
      makeMaterial({ id: 'work', name: 'Trabalho', quantity: 10, unit: 'h', total: 150 }),
    ],
  });
  const cake = makeProduct({
    recipe: [
      { materialId: 'flour', quantity: 250 },
      { materialId: 'egg', quantity: 2 },
      { materialId: 'work', quantity: 0.5 },
    ],
  });
  return { state, cake };
}

test('the worked costing example', () => {
  const { state, cake } = bakery();
  assert.equal(costOf(state, cake), 20.5);
  assert.equal(overhead(state), 10);
  assert.equal(rates(state), 15);
  assert.equal(suggested(state, cake), 31.54);
  const at30 = { ...cake, price: 30 };
  const at3154 = { ...cake, price: 31.54 };
  assert.ok(Math.abs(margin(state, at30) - 0.1667) < 0.0001);
  assert.ok(Math.abs(margin(state, at3154) - 0.2) < 0.0001);
  assert.equal(status(state, at30), 'Abaixo da meta');
  assert.equal(status(state, at3154), 'Meta atingida');
});

test('a cost of 1.05 at a goal of 30 suggests 1.50 and reaches the goal at that price', () => {
  const state = makeState({ settings: { goal: 30 } });
  const product = makeProduct({ type: 'direct', cost: 1.05, price: 1.5 });
  assert.equal(suggested(state, product), 1.5);
  assert.equal(margin(state, product), 0.29999999999999993);
  assert.equal(status(state, product), 'Meta atingida');
});

test('status labels in the order they are tested', () => {
  const flour = makeMaterial({ id: 'flour' });
  const cases = [
    ['empty recipe card', {}, makeProduct(), 'Preencher custos'],
    ['material without total', {}, makeProduct({ recipe: [{ materialId: 'blank', quantity: 1 }] }), 'Preencher custos'],
    ['pending line', {}, makeProduct({ recipe: [{ materialId: 'flour', quantity: null }] }), 'Preencher custos'],
    ['fees 50 and goal 50', { fees: 50, goal: 50 }, makeProduct({ type: 'direct', cost: 2, price: 10 }), 'Revisar custos'],
    ['no price', {}, makeProduct({ type: 'direct', cost: 2, price: 0 }), 'Sem preço'],
    ['below the goal', { goal: 50 }, makeProduct({ type: 'direct', cost: 6, price: 10 }), 'Abaixo da meta'],
    ['goal reached', { goal: 40 }, makeProduct({ type: 'direct', cost: 6, price: 10 }), 'Meta atingida'],
  ];
  for (const [name, settings, product, label] of cases) {
    const state = makeState({ settings, materials: [flour, makeMaterial({ id: 'blank', name: 'Sem', total: null })] });
    assert.equal(status(state, product), label, name);
  }
});

test('with fees 50 and goal 50 there is no suggested price, but the margin is computed', () => {
  const state = makeState({ settings: { fees: 50, goal: 50 } });
  const product = makeProduct({ type: 'direct', cost: 2, price: 10 });
  assert.equal(suggested(state, product), null);
  assert.equal(margin(state, product), 0.3);
});

test('null propagates through costs, suggested prices and margins', () => {
  const state = makeState({ materials: [makeMaterial({ id: 'tag', unit: null, useUnit: 'un', quantity: null })] });
  const tagged = makeProduct({ type: 'direct', cost: 2, price: 5, additionalCosts: [{ materialId: 'tag', quantity: 1 }] });
  assert.equal(costOf(state, tagged), null);
  assert.equal(suggested(state, tagged), null);
  assert.equal(margin(state, tagged), null);
  assert.equal(costOf(state, makeProduct({ type: 'direct', cost: null })), null);
  assert.equal(margin(state, makeProduct({ type: 'direct', cost: 1, price: 0 })), null);
  assert.equal(suggested(state, makeProduct({ type: 'direct', cost: 0 })), 0);
});

test('a direct product adds its additional costs and ignores its recipe', () => {
  const state = makeState({ materials: [makeMaterial({ id: 'bag', unit: 'un', quantity: 100, total: 15 })] });
  const product = makeProduct({
    type: 'direct',
    cost: 2,
    recipe: [{ materialId: 'missing', quantity: 1 }],
    additionalCosts: [{ materialId: 'bag', quantity: 2 }],
  });
  assert.equal(costOf(state, product), 2.3);
  assert.equal(costOf(state, { ...product, additionalCosts: undefined }), 2);
});

test('unitCost turns the purchase into a cost per base unit', () => {
  assert.equal(unitCost(makeMaterial({ quantity: 0.5, unit: 'kg', total: 20 })), 0.04);
  assert.equal(unitCost(makeMaterial({ quantity: 500, unit: 'g', total: 20 })), 0.04);
  assert.equal(unitCost(makeMaterial({ quantity: 2, unit: 'l', total: 10 })), 0.005);
  assert.equal(unitCost(makeMaterial({ total: null })), null);
  assert.equal(unitCost(makeMaterial({ quantity: null })), null);
  assert.equal(unitCost(makeMaterial({ unit: null, useUnit: 'g' })), null);
});

test('materialBase and unitLabel', () => {
  assert.equal(materialBase(makeMaterial({ unit: 'kg' })), 'g');
  assert.equal(materialBase(makeMaterial({ unit: 'l' })), 'ml');
  assert.equal(materialBase(makeMaterial({ unit: null, useUnit: 'h' })), 'h');
  assert.equal(materialBase(makeMaterial({ unit: null })), '');
  const labels = { kg: 'kg — quilograma', g: 'g — grama', l: 'L — litro', ml: 'ml — mililitro', un: 'un — unidade', h: 'h — hora' };
  for (const [code, label] of Object.entries(labels)) assert.equal(unitLabel(code), label);
  assert.equal(unitLabel('cx'), 'cx');
  assert.equal(unitLabel('toString'), 'toString');
});

test('purchaseUnitCost divides, gives null for two nulls, refuses bad pairs', () => {
  assert.equal(purchaseUnitCost(12, 44), 44 / 12);
  assert.equal(purchaseUnitCost(10, 0), 0);
  assert.equal(purchaseUnitCost(null, null), null);
  for (const [quantity, total] of [[12, null], [null, 10], [1.5, 10], [0, 10], [1_000_001, 10], [2, -1], ['2', 10]]) {
    assert.throws(
      () => purchaseUnitCost(quantity, total),
      (error) => error instanceof ValidationError && error.message === 'Informe a quantidade inteira comprada e o valor total pago.',
    );
  }
});

test('overhead is 0 without an expected revenue', () => {
  assert.equal(overhead(makeState({ settings: { revenue: 0, expenses: [{ name: 'Aluguel', value: 500 }] } })), 0);
});

test('inventorySummary of the worked example', () => {
  const state = makeState({
    products: [
      makeProduct({ id: 'p1', name: 'Refri', type: 'direct', cost: 2, price: 5, stock: 10, shelf: 3 }),
      makeProduct({ id: 'p2', name: 'Torta', price: 8, stock: 0, shelf: 2 }),
      makeProduct({ id: 'p3', name: 'Velho', type: 'direct', cost: 1, price: 1, stock: 100, shelf: 100, archived: true }),
    ],
  });
  assert.deepEqual(inventorySummary(state), {
    stock: { count: 10, advertised: 50, invested: 20 },
    shelf: { count: 5, advertised: 31, invested: null },
    count: 15,
    advertised: 81,
    invested: null,
  });
  assert.deepEqual(activeProducts(state).map((product) => product.id), ['p1', 'p2']);
});

test('costs follow materials changed in place between queries', () => {
  const state = makeState({ materials: [makeMaterial({ id: 'flour' })] });
  const cake = makeProduct({ recipe: [{ materialId: 'flour', quantity: 100 }] });
  assert.equal(costOf(state, cake), 4);
  state.materials.unshift(makeMaterial({ id: 'sugar', name: 'Açúcar' }));
  state.materials[1] = makeMaterial({ id: 'flour', total: 80 });
  assert.equal(costOf(state, cake), 8);
  state.materials.pop();
  assert.equal(costOf(state, cake), null);
});
