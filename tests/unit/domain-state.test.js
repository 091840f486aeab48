import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ValidationError,
  compatible,
  deepCopy,
  extended,
  finish,
  orderExtras,
  saveBusiness,
  seed,
  validBusinessLogo,
  validateState,
} from '../../frontend/domain/state.js';
import {
  makeCash,
  makeCustomer,
  makeItem,
  makeManualSale,
  makeMaterial,
  makeOrder,
  makeProduct,
  makeShopState,
  makeState,
} from './domain-fixtures.js';

const VERSION = 'Este backup exige a versão atualizada do Quintara.';
const DATA = 'O arquivo não é um backup válido desta versão do Quintara.';
const RECEIVABLES = 'Os dados de clientes e fiado deste backup são inválidos ou inconsistentes.';
const EXTRAS =
  'Informe até 100 adicionais, cada um com descrição de até 300 caracteres e valor válido com até duas casas decimais.';

/** Applies `change` to a copy of a valid shop state and gives the copy. */
function shopWith(change) {
  const state = makeShopState();
  change(state);
  return state;
}

function refusal(message) {
  return (error) => error instanceof ValidationError && error.message === message;
}

test('a valid state is returned as the very object given', () => {
  for (const state of [seed(), makeShopState(), makeState({ version: 3, sales: [makeManualSale()] })]) {
    assert.equal(validateState(state), state);
  }
});

test('group A: the version must be the number 1, 2, 3 or 4', () => {
  for (const state of [null, 7, 'x', [], { ...seed(), version: 5 }, { ...seed(), version: '2' }, { ...seed(), version: undefined }]) {
    assert.throws(() => validateState(state), refusal(VERSION));
  }
});

const brokenData = [
  ['settings missing', (s) => delete s.settings],
  ['blank business name', (s) => (s.settings.business = '   ')],
  ['business name of 101', (s) => (s.settings.business = 'x'.repeat(101))],
  ['fees above 99.99', (s) => (s.settings.fees = 100)],
  ['goal as text', (s) => (s.settings.goal = '10')],
  ['revenue infinite', (s) => (s.settings.revenue = Infinity)],
  ['bad logo', (s) => (s.settings.businessLogo = 'data:image/gif;base64,AAAA')],
  ['201 expenses', (s) => (s.settings.expenses = Array.from({ length: 201 }, () => ({ name: 'Luz', value: 1 })))],
  ['expense without name', (s) => (s.settings.expenses = [{ name: '', value: 1 }])],
  ['negative default delivery fee', (s) => (s.settings.deliveryFee = -1)],
  ['materials not a list', (s) => (s.materials = {})],
  ['material null in list', (s) => s.materials.push(null)],
  ['material kg with useUnit ml', (s) => (s.materials[0].useUnit = 'ml')],
  ['material without unit and useUnit', (s) => (s.materials[0].unit = null)],
  ['material unit outside the table', (s) => (s.materials[0].unit = 'toString')],
  ['material quantity 0', (s) => (s.materials[0].quantity = 0)],
  ['material total missing', (s) => delete s.materials[0].total],
  ['two materials with one id', (s) => s.materials.push(makeMaterial({ name: 'Outra' }))],
  ['product names Bolo and " bolo "', (s) => s.products.push(makeProduct({ id: 'product-2', name: ' bolo ' }))],
  ['archived product of the same name', (s) => s.products.push(makeProduct({ id: 'product-2', name: 'BOLO', archived: true }))],
  ['two products with one id', (s) => s.products.push(makeProduct({ name: 'Torta' }))],
  ['product type unknown', (s) => (s.products[0].type = 'service')],
  ['fractional stock', (s) => (s.products[0].stock = 1.5)],
  ['archived as text', (s) => (s.products[0].archived = 'true')],
  ['cost line to a missing material', (s) => (s.products[0].recipe[0].materialId = 'material-9')],
  ['cost line without quantity field', (s) => delete s.products[0].recipe[0].quantity],
  ['previousMeasure in kg', (s) => (s.products[0].recipe[0].previousMeasure = { quantity: 1, unit: 'kg' })],
  ['101 recipe lines', (s) => (s.products[0].recipe = Array.from({ length: 101 }, () => ({ materialId: 'material-1', quantity: 1 })))],
  ['purchase quantity without total', (s) => (s.products[0].purchaseQuantity = 3)],
  [
    'direct cost off its purchase',
    (s) => Object.assign(s.products[0], { type: 'direct', cost: 3.5, purchaseQuantity: 12, purchaseTotal: 44 }),
  ],
  ['sale date 2023-02-29', (s) => (s.sales[0].date = '2023-02-29')],
  ['sale total 0', (s) => (s.sales[0].total = 0)],
  ['sale rate 201', (s) => (s.sales[0].rate = 201)],
  ['delivery false with a fee of 4', (s) => (s.sales[0].deliveryFee = 4)],
  ['delivery true without a fee', (s) => Object.assign(s.sales[0], { delivery: true, deliveryFee: undefined })],
  ['payment code outside the table', (s) => (s.sales[0].paymentMethod = 'boleto')],
  ['customerName of 101', (s) => (s.sales[0].customerName = 'x'.repeat(101))],
  ['order quantity differs from its items', (s) => (s.sales[0].quantity = 2)],
  ['order without items', (s) => Object.assign(s.sales[0], { items: [], quantity: 0 })],
  ['item of a missing product', (s) => (s.sales[0].items[0].productId = 'product-9')],
  ['item origin unknown', (s) => (s.sales[0].items[0].origin = 'gift')],
  ['item unitCost missing', (s) => delete s.sales[0].items[0].unitCost],
  ['manual as text', (s) => (s.sales[0].manual = 'yes')],
  ['manual sale with items', (s) => (s.version = 3, s.sales.push(makeManualSale({ items: [makeItem()], quantity: 1 })))],
  ['manual sale with productId', (s) => (s.version = 3, s.sales.push(makeManualSale({ productId: 'product-1' })))],
  ['manual sale of 301', (s) => (s.version = 3, s.sales.push(makeManualSale({ description: 'x'.repeat(301) })))],
  ['single-item sale of a missing product', (s) => s.sales.push({ ...makeItem({ productId: 'p-9' }), id: 'sale-1', date: '2024-03-01', total: 10, rate: 0, goal: 0 })],
  ['extras of 10 from lines of 9.99', (s) => (s.sales[0].extras = { description: 'a', amount: 10, items: [{ description: 'a', amount: 9.99 }] })],
  ['extras null', (s) => (s.sales[0].extras = null)],
  ['two sales with one id', (s) => s.sales.push(makeOrder())],
  ['cash note of 201', (s) => (s.cash[0].note = 'x'.repeat(201))],
  ['cash income negative', (s) => (s.cash[0].income = -1)],
  ['cashTrash shares an id with cash', (s) => (s.cashTrash = [makeCash()])],
  ['cashTrash with one id twice', (s) => (s.cashTrash = [makeCash({ id: 'cash-2' }), makeCash({ id: 'cash-2' })])],
  ['materialTrash with a broken material', (s) => (s.materialTrash = [makeMaterial({ name: '' })])],
  ['productTrash naming an active product', (s) => (s.productTrash = ['product-1'])],
  ['productTrash with a repeat', (s) => (s.products[0].archived = true, s.productTrash = ['product-1', 'product-1'])],
  ['recipeTrash naming a direct product', (s) => (Object.assign(s.products[0], { archived: true, type: 'direct' }), s.recipeTrash = ['product-1'])],
  ['saleTrash null', (s) => (s.saleTrash = null)],
  ['trashed sale of a missing product', (s) => (s.saleTrash = [makeOrder({ items: [makeItem({ productId: 'product-9' })] })])],
  ['10,001 sales in the trash', (s) => (s.saleTrash = Array.from({ length: 10_001 }, (_, i) => makeOrder({ id: `order-${i}` })))],
];

test('group B: every broken rule of the version-1 data gives the data message', () => {
  for (const [name, change] of brokenData) {
    assert.throws(() => validateState(shopWith(change)), refusal(DATA), name);
  }
});

const acceptedData = [
  ['unit null with useUnit h', (s) => Object.assign(s.materials[0], { unit: null, useUnit: 'h', quantity: null })],
  ['unit kg with useUnit g', (s) => (s.materials[0].useUnit = 'g')],
  ['sale without delivery carries any deliveryFee', (s) => (delete s.sales[0].delivery, s.sales[0].deliveryFee = 'x')],
  ['an empty logo', (s) => (s.settings.businessLogo = '')],
  ['a PNG logo', (s) => (s.settings.businessLogo = 'data:image/png;base64,iVBORw0KGgo=')],
  ['stored extras without lines', (s) => (s.sales[0].extras = { description: 'Embalagem', amount: 2.5 })],
  ['stored extras with lines', (s) => (s.sales[0].extras = { description: 'a; b', amount: 0.3, items: [{ description: 'a', amount: 0.1 }, { description: 'b', amount: 0.2 }] })],
  ['a single-item sale', (s) => s.sales.push({ ...makeItem(), id: 'sale-1', date: '2024-02-29', total: 10, rate: 0, goal: 0 })],
  ['an edited order keeps its single-item fields', (s) => Object.assign(s.sales[0], { productId: 'gone', name: '', manual: false, description: '' })],
  ['direct cost equal to its purchase', (s) => Object.assign(s.products[0], { type: 'direct', cost: 44 / 12, purchaseQuantity: 12, purchaseTotal: 44 })],
  ['purchase fields both null', (s) => Object.assign(s.products[0], { purchaseQuantity: null, purchaseTotal: null })],
  ['products differing only by accents', (s) => s.products.push(makeProduct({ id: 'product-2', name: 'Bolô' }))],
  ['archived product in both trash lists', (s) => (s.products[0].archived = true, s.productTrash = ['product-1'], s.recipeTrash = ['product-1'])],
  ['a trashed material with the id of an active one', (s) => (s.materialTrash = [makeMaterial()])],
  ['10,000 cash entries', (s) => (s.cash = Array.from({ length: 10_000 }, (_, i) => makeCash({ id: `cash-${i}` })))],
];

test('group B accepts the data its rules allow', () => {
  for (const [name, change] of acceptedData) {
    const state = shopWith(change);
    assert.equal(validateState(state), state, name);
  }
});

test('group C: customer data needs version 2, a sale without products version 3', () => {
  const withCustomer = makeState({ customers: [makeCustomer()] });
  assert.throws(() => validateState(withCustomer), refusal(RECEIVABLES));
  assert.equal(validateState({ ...withCustomer, version: 2 }).version, 2);
  const trashedManual = makeState({ version: 2, saleTrash: [makeManualSale()] });
  assert.throws(() => validateState(trashedManual), refusal(RECEIVABLES));
  assert.equal(validateState({ ...trashedManual, version: 3 }).version, 3);
  const creditFlag = makeShopState({ sales: [makeOrder({ customerId: 'customer-1' })], customers: [makeCustomer()] });
  assert.throws(() => validateState(creditFlag), refusal(RECEIVABLES));
});

test('group C: a payment may not pay a sale dated after it, unless voided', () => {
  const payment = {
    id: 'receipt-1',
    customerId: 'customer-1',
    date: '2024-02-28',
    amount: 10,
    method: 'pix',
    note: '',
    allocations: [{ saleId: 'order-1', amount: 10 }],
  };
  const state = makeShopState({
    version: 2,
    customers: [makeCustomer()],
    sales: [makeOrder({ isCredit: true, customerId: 'customer-1', paymentMethod: '' })],
    creditPayments: [payment],
  });
  assert.throws(() => validateState(state), refusal(RECEIVABLES));
  payment.voided = true;
  assert.equal(validateState(state), state);
});

test('the groups are checked in order', () => {
  const state = makeState({ version: 1, customers: [makeCustomer()], materials: null });
  assert.throws(() => validateState(state), refusal(DATA));
  assert.throws(() => validateState({ ...state, version: 9 }), refusal(VERSION));
});

test('a wrong type anywhere fails with a validation message, never another error', () => {
  const garbage = [null, undefined, 0, -1, NaN, '', 'x', true, [], {}, [null], { id: null }];
  const valid = makeShopState({
    version: 2,
    customers: [makeCustomer()],
    creditPayments: [],
    saleTrash: [makeOrder({ id: 'order-2' })],
    cashTrash: [makeCash({ id: 'cash-2' })],
  });
  const paths = [];
  (function collect(node, path) {
    if (path.length) paths.push(path);
    if (node && typeof node === 'object') for (const key of Object.keys(node)) collect(node[key], [...path, key]);
  })(valid, []);
  for (const path of paths) {
    for (const value of garbage) {
      const state = structuredClone(valid);
      let parent = state;
      for (const key of path.slice(0, -1)) parent = parent[key];
      parent[path.at(-1)] = value;
      try {
        validateState(state);
      } catch (error) {
        assert.ok(error instanceof ValidationError, `${path.join('.')} = ${String(value)}: ${error}`);
        assert.ok([VERSION, DATA, RECEIVABLES].includes(error.message));
      }
    }
  }
});

test('orderExtras normalises lines and refuses bad ones with its message', () => {
  assert.deepEqual(orderExtras(undefined), { description: '', amount: 0, items: [] });
  assert.deepEqual(orderExtras({ description: ' Caixa ', amount: 2, other: 1 }), { description: 'Caixa', amount: 2 });
  assert.deepEqual(
    orderExtras({ items: [{ description: ' Vela ', amount: 0.1 }, { description: '', amount: 0 }, { description: '', amount: 0.2 }] }),
    { description: 'Vela', amount: 0.3, items: [{ description: 'Vela', amount: 0.1 }, { description: '', amount: 0.2 }] },
  );
  const long = orderExtras({ items: [{ description: 'a'.repeat(300), amount: 1 }, { description: 'b', amount: 1 }] });
  assert.equal(long.description.length, 300);
  const refused = [
    null,
    'Vela',
    { items: 'Vela' },
    { items: Array.from({ length: 101 }, () => ({ description: 'a', amount: 1 })) },
    { items: [null] },
    { items: [{ description: 'a', amount: 1.005 }] },
    { items: [{ description: 'a', amount: -1 }] },
    { items: [{ description: 'x'.repeat(301), amount: 1 }] },
    { items: [{ description: 7, amount: 1 }] },
    { items: [{ description: 'a', amount: 9.99 }], amount: 10 },
    { items: [{ description: 'a', amount: 1 }], description: 'b' },
    { items: Array.from({ length: 2 }, () => ({ description: 'a', amount: 999_999_999.99 })) },
  ];
  for (const value of refused) assert.throws(() => orderExtras(value), refusal(EXTRAS), JSON.stringify(value));
});

test('validBusinessLogo accepts the empty text and base64 PNG, JPEG or WebP addresses', () => {
  const table = [
    ['', true],
    ['data:image/png;base64,AAAA', true],
    ['data:image/jpeg;base64,A+/9==', true],
    ['data:image/webp;base64,Zg', true],
    ['data:image/png;base64,', false],
    ['data:image/png;base64,AA===', false],
    ['data:image/svg+xml;base64,AAAA', false],
    ['data:image/png;base64,AA AA', false],
    [`data:image/png;base64,${'A'.repeat(400_000)}`, false],
    [null, false],
    [5, false],
  ];
  for (const [value, expected] of table) assert.equal(validBusinessLogo(value), expected, String(value).slice(0, 40));
});

test('saveBusiness stores the trimmed name and the logo, or refuses', () => {
  const state = seed();
  const before = structuredClone(state);
  const named = saveBusiness(state, { business: '  Doces da Ana  ' });
  assert.equal(named.settings.business, 'Doces da Ana');
  assert.equal('businessLogo' in named.settings, false);
  const logo = 'data:image/png;base64,AAAA';
  assert.equal(saveBusiness(named, { business: 'X', businessLogo: logo }).settings.businessLogo, logo);
  const withLogo = saveBusiness(named, { business: 'X', businessLogo: logo });
  assert.equal(saveBusiness(withLogo, { business: 'X' }).settings.businessLogo, logo);
  assert.equal(saveBusiness(withLogo, { business: 'X', businessLogo: '' }).settings.businessLogo, '');
  const nameMessage = 'Informe um nome de até 100 caracteres para o negócio.';
  for (const input of [{ business: '   ' }, { business: 'x'.repeat(101) }, { business: 5 }, {}, null]) {
    assert.throws(() => saveBusiness(state, input), refusal(nameMessage));
  }
  assert.throws(() => saveBusiness(state, { business: 'X', businessLogo: 'logo.png' }), refusal('Selecione uma imagem válida para a logo.'));
  assert.deepEqual(state, before);
});

test('seed is a valid version-1 business without trash or customer lists', () => {
  const state = seed();
  assert.deepEqual(state, {
    version: 1,
    settings: { business: 'Meu negócio', fees: 0, goal: 0, revenue: 0, expenses: [], deliveryFee: 0 },
    materials: [],
    products: [],
    sales: [],
    cash: [],
  });
  assert.notEqual(seed(), state);
});

test('finish raises the version only when the data needs it, never lowers it', () => {
  const v1 = makeShopState();
  const cases = [
    ['plain data stays 1', v1, makeShopState(), 1],
    ['a customer raises 1 to 2', v1, makeShopState({ customers: [makeCustomer()] }), 2],
    ['a sale without products raises 1 to 3', v1, makeShopState({ sales: [makeManualSale()] }), 3],
    ['a trashed sale without products raises to 3', v1, makeShopState({ saleTrash: [makeManualSale()] }), 3],
    ['2 stays 2', { ...v1, version: 2 }, makeShopState(), 2],
    ['3 stays 3', { ...v1, version: 3 }, makeShopState(), 3],
  ];
  for (const [name, previous, next, version] of cases) assert.equal(finish(next, previous).version, version, name);
});

test('finish brings back an archived customer who owes again and trims the customer trash', () => {
  const next = makeShopState({
    version: 2,
    customers: [makeCustomer({ archived: true }), makeCustomer({ id: 'customer-2', archived: true })],
    customerTrash: ['customer-1', 'customer-2'],
    sales: [makeOrder({ isCredit: true, customerId: 'customer-1', paymentMethod: '' })],
  });
  const result = finish(next, { version: 2 });
  assert.equal(result.customers[0].archived, false);
  assert.equal(result.customers[1].archived, true);
  assert.deepEqual(result.customerTrash, ['customer-2']);
});

test('extended and compatible', () => {
  assert.equal(extended(makeShopState()), false);
  assert.equal(extended(makeShopState({ customers: [makeCustomer()] })), true);
  assert.equal(extended(makeShopState({ creditPayments: [{}] })), true);
  assert.equal(extended(makeShopState({ saleTrash: [makeOrder({ isCredit: true })] })), true);
  assert.equal(extended(makeShopState({ sales: [makeOrder({ customerId: '' })] })), false);
  const v1 = makeShopState();
  assert.equal(compatible(v1), v1);
  const v3 = { ...v1, version: 3 };
  const view = compatible(v3);
  assert.equal(view.version, 1);
  assert.equal(view.sales, v3.sales);
  assert.equal(v3.version, 3);
});

test('deepCopy copies every level of a JSON tree', () => {
  const state = makeShopState();
  const copy = deepCopy(state);
  assert.deepEqual(copy, state);
  copy.products[0].recipe[0].quantity = 1;
  assert.equal(state.products[0].recipe[0].quantity, 250);
});
