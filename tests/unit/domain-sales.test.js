import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError, messages as stateMessages } from '../../frontend/domain/state.js';
import {
  bookOrder,
  editSale,
  deleteSale,
  restoreLastSale,
  setPaymentMethod,
  bookSale,
  saleItemSnapshot,
  saleItems,
  saleCost,
  saleMargin,
  saleExtras,
  defaultDeliveryFee,
  setDefaultDeliveryFee,
  messages,
} from '../../frontend/domain/sales.js';
import { makeMaterial, makeProduct, makeOrder, makeManualSale, makeState } from './domain-fixtures.js';

const TODAY = '2024-05-10';
// One clock for the file, so that ids never repeat between the states a test builds.
const clock = fixedClock(TODAY);

/** A direct product Bolo (price 10, cost 4, stock 10, shelf 5) and a recipe product Torta. */
function shop(fields = {}) {
  return makeState({
    materials: [makeMaterial()],
    products: [
      makeProduct({ id: 'p-bolo', name: 'Bolo', type: 'direct', price: 10, cost: 4, stock: 10, shelf: 5 }),
      makeProduct({ id: 'p-torta', name: 'Torta', price: 30, recipe: [{ materialId: 'material-1', quantity: 250 }] }),
    ],
    ...fields,
  });
}

function order(fields = {}) {
  return { items: [{ productId: 'p-bolo', quantity: 2, origin: 'stock' }], date: TODAY, total: 20, ...fields };
}

function product(state, id) {
  return state.products.find((p) => p.id === id);
}

/** The rule fails with exactly this sentence and leaves the state as it was. */
function assertRefused(state, run, message) {
  const before = structuredClone(state);
  assert.throws(run, (error) => error instanceof ValidationError && error.message === message);
  assert.deepEqual(state, before);
}

describe('bookOrder', () => {
  test('books an order with frozen values, in field order, taking units from their places', () => {
    const state = shop({ settings: { fees: 5, goal: 20 } });
    const input = order({ items: [{ productId: 'p-bolo', quantity: 2, origin: 'stock' }, { productId: 'p-torta', quantity: 1, origin: 'production' }], total: 50.005, paymentMethod: 'pix', customerName: '  Ana  ' });
    const inputBefore = structuredClone(input);
    const next = bookOrder(state, input, fixedClock(TODAY));

    const sale = next.sales[0];
    assert.deepEqual(Object.keys(sale), ['extras', 'id', 'date', 'total', 'rate', 'goal', 'quantity', 'items', 'paymentMethod', 'customerName', 'delivery', 'deliveryFee']);
    assert.deepEqual(sale, {
      extras: { description: '', amount: 0, items: [] },
      id: 'order-00000000-0000-4000-8000-000000000001',
      date: TODAY,
      total: 50.01,
      rate: 5,
      goal: 20,
      quantity: 3,
      items: [
        { productId: 'p-bolo', name: 'Bolo', quantity: 2, origin: 'stock', unitPrice: 10, unitCost: 4 },
        { productId: 'p-torta', name: 'Torta', quantity: 1, origin: 'production', unitPrice: 30, unitCost: 10 },
      ],
      paymentMethod: 'pix',
      customerName: 'Ana',
      delivery: false,
      deliveryFee: 0,
    });
    assert.equal(product(next, 'p-bolo').stock, 8);
    assert.equal(product(next, 'p-torta').stock, 0);
    assert.equal(next.version, 1);
    assert.equal(product(state, 'p-bolo').stock, 10);
    assert.deepEqual(input, inputBefore);
  });

  test('merges lines of the same product and origin, keeping other origins apart', () => {
    const items = [
      { productId: 'p-bolo', quantity: 2, origin: 'stock' },
      { productId: 'p-bolo', quantity: 1, origin: 'shelf' },
      { productId: 'p-bolo', quantity: 3, origin: 'stock' },
    ];
    const next = bookOrder(shop(), order({ items }), clock);
    assert.deepEqual(next.sales[0].items.map((i) => [i.origin, i.quantity]), [['stock', 5], ['shelf', 1]]);
    assert.equal(next.sales[0].quantity, 6);
    assert.equal(product(next, 'p-bolo').stock, 5);
    assert.equal(product(next, 'p-bolo').shelf, 4);
  });

  test('books a sale without products and raises the version to 3', () => {
    const next = bookOrder(shop(), { items: [], manual: true, description: '  Conserto  ', date: TODAY, total: 15 }, clock);
    const sale = next.sales[0];
    assert.equal(next.version, 3);
    assert.deepEqual([sale.manual, sale.description, sale.quantity, sale.items], [true, 'Conserto', 0, []]);
    assert.deepEqual(Object.keys(sale).slice(7, 10), ['items', 'manual', 'description']);
  });

  const feeCases = [
    ['delivery without a fee and no stored default', { delivery: true }, {}, 4],
    ['delivery without a fee and a stored default', { delivery: true }, { deliveryFee: 6 }, 6],
    ['delivery with a fee', { delivery: true, deliveryFee: 7.555 }, {}, 7.56],
    ['no delivery with a fee', { delivery: false, deliveryFee: 7 }, {}, 0],
  ];
  for (const [name, fields, settings, fee] of feeCases) {
    test(`delivery fee: ${name}`, () => {
      const state = shop();
      delete state.settings.deliveryFee;
      Object.assign(state.settings, settings);
      assert.equal(bookOrder(state, order(fields), clock).sales[0].deliveryFee, fee);
    });
  }

  const items101 = Array.from({ length: 101 }, () => ({ productId: 'p-bolo', quantity: 1, origin: 'stock' }));
  const refusals = [
    ['no input', null, messages.bookItems],
    ['items not a list', order({ items: 'x' }), messages.bookItems],
    ['no items', order({ items: [] }), messages.bookItems],
    ['101 items', order({ items: items101 }), messages.bookItems],
    ['manual not a boolean', order({ manual: 'sim' }), messages.kind],
    ['manual with products', order({ manual: true, description: 'x' }), messages.description],
    ['manual with a blank description', order({ items: [], manual: true, description: '   ' }), messages.description],
    ['manual with a description of 301', order({ items: [], manual: true, description: 'a'.repeat(301) }), messages.description],
    ['a bad date', order({ date: '2024-02-30' }), messages.date],
    ['a date later than today', order({ date: '2024-05-11' }), messages.date],
    ['a total of 0', order({ total: 0 }), messages.orderTotal],
    ['a total as text', order({ total: '20' }), messages.orderTotal],
    ['delivery not a boolean', order({ delivery: 'sim' }), messages.delivery],
    ['a negative fee', order({ deliveryFee: -1 }), messages.deliveryFee],
    ['an unknown product', order({ items: [{ productId: 'x', quantity: 1, origin: 'stock' }] }), messages.activeProduct],
    ['a fractional quantity', order({ items: [{ productId: 'p-bolo', quantity: 1.5, origin: 'stock' }] }), messages.itemQuantity],
    ['an unknown origin', order({ items: [{ productId: 'p-bolo', quantity: 1, origin: 'x' }] }), messages.origin('Bolo')],
    ['production of a direct product', order({ items: [{ productId: 'p-bolo', quantity: 1, origin: 'production' }] }), messages.origin('Bolo')],
    ['over a million units', order({ items: [{ productId: 'p-torta', quantity: 600000, origin: 'production' }, { productId: 'p-torta', quantity: 400001, origin: 'production' }] }), messages.orderUnits],
    ['3 from a stockroom of 2', order({ items: [{ productId: 'p-torta', quantity: 3, origin: 'stock' }] }), 'Quantidade insuficiente para Torta: há 0 unidades em estoque.'],
    ['6 from a shelf of 5', order({ items: [{ productId: 'p-bolo', quantity: 6, origin: 'shelf' }] }), 'Quantidade insuficiente para Bolo: há 5 unidades na prateleira.'],
    ['an unknown payment code', order({ paymentMethod: 'boleto' }), messages.bookPayment],
    ['a customer name of 101', order({ customerName: 'a'.repeat(101) }), messages.customerName],
    ['bad extras', order({ extras: { items: [{ description: 'x', amount: 1.234 }] } }), stateMessages.extras],
  ];
  for (const [name, input, message] of refusals) {
    test(`refuses ${name}`, () => assertRefused(shop(), () => bookOrder(shop(), input, clock), message));
  }

  test('refuses an archived product and a product without a price', () => {
    const state = shop();
    product(state, 'p-bolo').archived = true;
    assertRefused(state, () => bookOrder(state, order(), clock), messages.activeProduct);
    const unpriced = shop();
    product(unpriced, 'p-bolo').price = 0;
    assertRefused(unpriced, () => bookOrder(unpriced, order(), clock), 'Cadastre primeiro o preço anunciado de Bolo.');
  });

  test('names the units on hand when the stockroom is short', () => {
    const state = shop();
    product(state, 'p-bolo').stock = 2;
    const input = order({ items: [{ productId: 'p-bolo', quantity: 3, origin: 'stock' }] });
    assertRefused(state, () => bookOrder(state, input, clock), 'Quantidade insuficiente para Bolo: há 2 unidades em estoque.');
  });

  test('refuses while expenses have no revenue or the rates leave no margin', () => {
    const noRevenue = shop({ settings: { expenses: [{ name: 'Aluguel', value: 500 }] } });
    assertRefused(noRevenue, () => bookOrder(noRevenue, order(), clock), messages.revenue);
    const full = shop({ settings: { fees: 60, goal: 40 } });
    assertRefused(full, () => bookOrder(full, order(), clock), messages.rates);
  });

  test('a full sales list is refused with the sentence of the sales list', () => {
    const sales = Array.from({ length: 10000 }, (_, i) => makeOrder({ id: `order-${i}`, items: [{ productId: 'p-bolo', name: 'Bolo', quantity: 1, origin: 'production', unitPrice: 10, unitCost: 4 }] }));
    const state = shop({ sales });
    product(state, 'p-bolo').type = 'recipe';
    product(state, 'p-bolo').cost = null;
    // A credit flag the credit step would refuse does not hide the broken list.
    for (const input of [order(), order({ isCredit: 'sim' })]) {
      assert.throws(() => bookOrder(state, input, clock), { message: 'Este negócio atingiu o limite de 10.000 vendas. Arquive os períodos encerrados para continuar.' });
    }
    assert.equal(state.sales.length, 10000);
  });
});

describe('editSale', () => {
  // The result of an operation is frozen; a scenario made by changing one works on a copy.
  const booked = () => structuredClone(bookOrder(shop(), order(), clock));

  test('keeps the frozen price of products already held, whatever their origin; new products come at today\'s price', () => {
    const state = booked();
    product(state, 'p-bolo').price = 12;
    const id = state.sales[0].id;
    const more = editSale(state, id, order({ items: [{ productId: 'p-bolo', quantity: 3, origin: 'stock' }], total: 30 }), clock);
    assert.equal(more.sales[0].items[0].unitPrice, 10);
    assert.equal(product(more, 'p-bolo').stock, 7);

    const moved = editSale(state, id, order({ items: [{ productId: 'p-bolo', quantity: 2, origin: 'shelf' }, { productId: 'p-torta', quantity: 1, origin: 'production' }] }), clock);
    assert.deepEqual(moved.sales[0].items.map((i) => i.unitPrice), [10, 30]);
    assert.equal(product(moved, 'p-bolo').stock, 10);
    assert.equal(product(moved, 'p-bolo').shelf, 3);
    assert.equal(moved.sales[0].id, id);
  });

  test('counts the sale\'s own units as available', () => {
    const state = booked();
    product(state, 'p-bolo').stock = 0;
    const input = order({ items: [{ productId: 'p-bolo', quantity: 3, origin: 'stock' }] });
    assertRefused(state, () => editSale(state, state.sales[0].id, input, clock), 'Quantidade insuficiente para Bolo: há 2 unidades em estoque, incluindo a quantidade desta venda.');
  });

  test('an archived product stays editable in its sale but cannot be added to another', () => {
    const state = structuredClone(bookOrder(booked(), order({ items: [{ productId: 'p-torta', quantity: 1, origin: 'production' }], total: 30 }), clock));
    product(state, 'p-bolo').archived = true;
    const [withBolo, withTorta] = state.sales;
    const kept = editSale(state, withBolo.id, order({ items: [{ productId: 'p-bolo', quantity: 1, origin: 'stock' }] }), clock);
    assert.equal(kept.sales[0].quantity, 1);
    const input = order({ items: [{ productId: 'p-bolo', quantity: 1, origin: 'stock' }] });
    assertRefused(state, () => editSale(state, withTorta.id, input, clock), messages.archivedProduct);
  });

  test('keeps the rate, goal, delivery and fee of the old sale and is not held by the pricing conditions', () => {
    const state = structuredClone(bookOrder(shop({ settings: { fees: 5 } }), order({ delivery: true, deliveryFee: 7 }), clock));
    state.settings.expenses = [{ name: 'Aluguel', value: 500 }];
    state.settings.revenue = 0;
    state.settings.fees = 0;
    const next = editSale(state, state.sales[0].id, order({ total: 25 }), clock);
    const sale = next.sales[0];
    assert.deepEqual([sale.rate, sale.delivery, sale.deliveryFee, sale.total, sale.manual], [5, true, 7, 25, false]);
  });

  test('turns a single-item sale into an order, and into a sale without products dropping the single-item fields', () => {
    const state = bookSale(shop(), { productId: 'p-bolo', quantity: 2, origin: 'stock', date: TODAY, total: 20 }, clock);
    const id = state.sales[0].id;
    const asOrder = editSale(state, id, order(), clock);
    assert.equal(asOrder.sales[0].productId, 'p-bolo');
    assert.equal(asOrder.sales[0].items.length, 1);
    const asManual = editSale(state, id, { items: [], manual: true, description: 'Bolo caseiro', date: TODAY, total: 20 }, clock);
    const sale = asManual.sales[0];
    assert.deepEqual(['productId', 'name', 'origin', 'unitPrice', 'unitCost'].filter((f) => f in sale), []);
    assert.equal(product(asManual, 'p-bolo').stock, 10);
    assert.equal(asManual.version, 3);
  });

  test('a production item the sale already held keeps its origin after the product changed type', () => {
    const state = structuredClone(bookOrder(shop(), order({ items: [{ productId: 'p-torta', quantity: 1, origin: 'production' }] }), clock));
    Object.assign(product(state, 'p-torta'), { type: 'direct', cost: 5, recipe: [] });
    const next = editSale(state, state.sales[0].id, order({ items: [{ productId: 'p-torta', quantity: 2, origin: 'production' }] }), clock);
    assert.equal(next.sales[0].items[0].quantity, 2);
  });

  const refusals = [
    ['an unknown sale', 'nope', order(), messages.saleNotFound],
    ['no items', null, order({ items: [] }), messages.editItems],
    ['manual not a boolean', null, order({ manual: 1 }), messages.kind],
    ['manual with products', null, order({ manual: true, description: 'x' }), messages.description],
    ['a date later than today', null, order({ date: '2024-05-11' }), messages.date],
    ['a bad total', null, order({ total: -1 }), messages.orderTotal],
    ['delivery not a boolean', null, order({ delivery: 0 }), messages.delivery],
    ['a bad fee', null, order({ deliveryFee: 'x' }), messages.deliveryFee],
    ['a customer name of 101', null, order({ customerName: 'a'.repeat(101) }), messages.customerName],
    ['an unknown payment code', null, order({ paymentMethod: 'x' }), messages.paymentCode],
    ['an unknown product', null, order({ items: [{ productId: 'x', quantity: 1, origin: 'stock' }] }), messages.anyProduct],
    ['a quantity of 0', null, order({ items: [{ productId: 'p-bolo', quantity: 0, origin: 'stock' }] }), messages.itemQuantity],
    ['production of a direct product', null, order({ items: [{ productId: 'p-bolo', quantity: 1, origin: 'production' }] }), messages.origin('Bolo')],
    ['over a million units', null, order({ items: [{ productId: 'p-torta', quantity: 1000000, origin: 'production' }, { productId: 'p-bolo', quantity: 1, origin: 'shelf' }] }), messages.orderUnits],
  ];
  for (const [name, id, input, message] of refusals) {
    test(`refuses ${name}`, () => {
      const state = booked();
      assertRefused(state, () => editSale(state, id ?? state.sales[0].id, input, clock), message);
    });
  }

  test('refuses a new product without a price', () => {
    const state = booked();
    product(state, 'p-torta').price = 0;
    const input = order({ items: [{ productId: 'p-torta', quantity: 1, origin: 'production' }] });
    assertRefused(state, () => editSale(state, state.sales[0].id, input, clock), 'Cadastre primeiro o preço anunciado de Torta.');
  });
});

describe('deleteSale and restoreLastSale', () => {
  test('a deleted sale gives its units back and comes back taking them again', () => {
    const state = bookOrder(shop(), order({ items: [{ productId: 'p-bolo', quantity: 2, origin: 'shelf' }] }), clock);
    const id = state.sales[0].id;
    const deleted = deleteSale(state, id);
    assert.equal(deleted.sales.length, 0);
    assert.deepEqual(deleted.saleTrash.map((s) => s.id), [id]);
    assert.equal(product(deleted, 'p-bolo').shelf, 5);
    const restored = restoreLastSale(deleted);
    assert.deepEqual(restored.sales, state.sales);
    assert.deepEqual(restored.saleTrash, []);
    assert.equal(product(restored, 'p-bolo').shelf, 3);
  });

  test('a deleted sale whose units were sold meanwhile cannot come back', () => {
    const state = structuredClone(bookOrder(shop(), order({ items: [{ productId: 'p-bolo', quantity: 2, origin: 'shelf' }] }), clock));
    product(state, 'p-bolo').shelf = 2;
    const deleted = deleteSale(state, state.sales[0].id);
    const soldAgain = bookOrder(deleted, order({ items: [{ productId: 'p-bolo', quantity: 3, origin: 'shelf' }] }), clock);
    assertRefused(soldAgain, () => restoreLastSale(soldAgain), 'Estoque insuficiente para restaurar a venda de Bolo.');
  });

  test('refusals', () => {
    const state = shop();
    assertRefused(state, () => deleteSale(state, 'nope'), messages.saleNotFound);
    assertRefused(state, () => restoreLastSale(state), messages.nothingToRestore);
    const twice = shop({ sales: [makeOrder({ items: [{ productId: 'p-bolo', name: 'Bolo', quantity: 1, origin: 'production', unitPrice: 10, unitCost: 4 }] })] });
    product(twice, 'p-bolo').type = 'recipe';
    twice.saleTrash = [structuredClone(twice.sales[0])];
    assertRefused(twice, () => restoreLastSale(twice), messages.alreadyBooked);
  });
});

describe('setPaymentMethod', () => {
  test('sets the code of a sale', () => {
    const state = bookOrder(shop(), order(), clock);
    assert.equal(setPaymentMethod(state, state.sales[0].id, 'card').sales[0].paymentMethod, 'card');
  });

  test('checks the code before the sale', () => {
    const state = shop();
    assertRefused(state, () => setPaymentMethod(state, 'nope', 'pix'), messages.saleNotFound);
    assertRefused(state, () => setPaymentMethod(state, 'nope', 'boleto'), messages.paymentCode);
  });
});

describe('bookSale', () => {
  const input = (fields = {}) => ({ productId: 'p-bolo', quantity: 2, origin: 'shelf', date: TODAY, total: 19.999, ...fields });

  test('books a single-item sale', () => {
    const next = bookSale(shop({ settings: { fees: 5 } }), input(), fixedClock(TODAY));
    assert.deepEqual(next.sales[0], {
      id: 'sale-00000000-0000-4000-8000-000000000001',
      productId: 'p-bolo',
      name: 'Bolo',
      date: TODAY,
      quantity: 2,
      origin: 'shelf',
      total: 20,
      unitPrice: 10,
      unitCost: 4,
      rate: 5,
      goal: 0,
    });
    assert.equal(product(next, 'p-bolo').shelf, 3);
  });

  const refusals = [
    ['an unknown product', input({ productId: 'x' }), messages.singleProduct],
    ['a bad quantity', input({ quantity: 0 }), messages.singleQuantity],
    ['a date later than today', input({ date: '2024-05-11' }), messages.date],
    ['a bad total', input({ total: 0 }), messages.singleTotal],
    ['a bad origin', input({ origin: 'production' }), messages.singleOrigin],
    ['a short shelf', input({ quantity: 6 }), 'Quantidade insuficiente: há 5 unidades na prateleira.'],
  ];
  for (const [name, fields, message] of refusals) {
    test(`refuses ${name}`, () => assertRefused(shop(), () => bookSale(shop(), fields, clock), message));
  }

  test('refuses an unpriced product, then the pricing conditions', () => {
    const unpriced = shop();
    product(unpriced, 'p-bolo').price = 0;
    assertRefused(unpriced, () => bookSale(unpriced, input(), clock), messages.singlePrice);
    const full = shop({ settings: { fees: 99.99, goal: 0.01 } });
    assertRefused(full, () => bookSale(full, input(), clock), messages.rates);
  });
});

describe('sale figures', () => {
  const item = (fields) => ({ productId: 'p-bolo', name: 'Bolo', quantity: 2, origin: 'stock', unitPrice: 10, unitCost: 4, ...fields });

  const cases = [
    ['an order', makeOrder({ total: 20, rate: 10, items: [item()] }), 8, 1 - 0.1 - 8 / 20],
    ['an item without a cost', makeOrder({ items: [item(), item({ unitCost: null })] }), null, null],
    ['extras of R$ 5', makeOrder({ items: [item()], extras: { description: '', amount: 5 } }), null, null],
    ['empty extras', makeOrder({ total: 20, items: [item()], extras: { description: '', amount: 0, items: [] } }), 8, 1 - 8 / 20],
    ['a sale without products', makeManualSale(), null, null],
  ];
  for (const [name, sale, cost, margin] of cases) {
    test(`cost and margin of ${name}`, () => {
      assert.equal(saleCost(sale), cost);
      assert.equal(saleMargin(sale), margin);
    });
  }

  test('saleItems reads the single-item form as one item', () => {
    const single = { id: 'sale-1', productId: 'p-bolo', name: 'Bolo', quantity: 1, origin: 'stock', unitPrice: 10, unitCost: 4 };
    assert.deepEqual(saleItems(single), [single]);
    assert.deepEqual(saleItems(makeManualSale()), []);
  });

  test('saleExtras gives the lines, or one line for old extras, or none', () => {
    const lines = [{ description: 'Vela', amount: 2 }];
    assert.deepEqual(saleExtras(makeOrder({ extras: { description: 'Vela', amount: 2, items: lines } })), lines);
    assert.deepEqual(saleExtras(makeOrder({ extras: { description: 'Vela', amount: 2 } })), lines);
    assert.deepEqual(saleExtras(makeOrder({ extras: { description: '', amount: 0 } })), []);
    assert.deepEqual(saleExtras(makeOrder()), []);
    assert.deepEqual(saleExtras(undefined), []);
  });

  test('saleItemSnapshot keeps what the old sale froze, same origin first', () => {
    const state = shop();
    const old = makeOrder({ items: [item({ origin: 'shelf', unitPrice: 8, unitCost: null }), item({ unitPrice: 9 })] });
    assert.deepEqual(saleItemSnapshot(state, 'p-bolo', 'stock', old), { productId: 'p-bolo', name: 'Bolo', unitPrice: 9, unitCost: 4 });
    assert.deepEqual(saleItemSnapshot(state, 'p-bolo', 'production', old), { productId: 'p-bolo', name: 'Bolo', unitPrice: 8, unitCost: null });
    assert.deepEqual(saleItemSnapshot(state, 'p-torta', 'production', old), { productId: 'p-torta', name: 'Torta', unitPrice: 30, unitCost: 10 });
    assert.throws(() => saleItemSnapshot(state, 'x', 'stock'), { message: messages.snapshotProduct });
  });
});

describe('default delivery fee', () => {
  test('is the stored fee, or 4', () => {
    const state = shop();
    assert.equal(defaultDeliveryFee(state), 0);
    delete state.settings.deliveryFee;
    assert.equal(defaultDeliveryFee(state), 4);
  });

  test('is stored rounded, and refused when negative', () => {
    assert.equal(setDefaultDeliveryFee(shop(), 5.555).settings.deliveryFee, 5.56);
    assertRefused(shop(), () => setDefaultDeliveryFee(shop(), -1), messages.deliveryFee);
  });
});

describe('receivableRules', () => {
  test('publishes every member, bound to the real clock', async () => {
    const { receivableRules } = await import('../../frontend/domain/receivable-rules.js');
    const { systemClock } = await import('../../frontend/domain/clock.js');
    const members = ['bookOrder', 'editSale', 'deleteSale', 'restoreLastSale', 'setPaymentMethod', 'bookSale', 'saleItemSnapshot', 'saleItems', 'saleCost', 'saleMargin', 'saleExtras', 'defaultDeliveryFee', 'setDefaultDeliveryFee', 'saveCash', 'deleteCash', 'restoreLastCash', 'daily', 'cashReport', 'saveCustomer', 'deleteCustomer', 'restoreCustomer', 'receiveCredit', 'voidCreditPayment', 'creditSales', 'creditPayments', 'creditPaid', 'creditDue', 'customerBalance', 'creditSummary', 'restockProducts'];
    assert.deepEqual(Object.keys(receivableRules).sort(), [...members].sort());
    assert.ok(Object.isFrozen(receivableRules));
    const today = systemClock.today();
    const next = receivableRules.bookOrder(shop(), order({ date: today }), { today: () => '2000-01-01', id: () => 'x' });
    assert.match(next.sales[0].id, /^order-[0-9a-f-]{36}$/);
  });
});
