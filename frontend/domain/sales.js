// Sales and orders: booking, editing, deleting and restoring sales, the units
// they take from the stockroom or the shelf, and the figures frozen into each
// sale so that later changes of products or settings never rewrite history.

import { UNIT_LIMIT } from './limits.js';
import { systemClock } from './clock.js';
import { MAX, validNumber, validInteger, validDate, money, isPaymentCode } from './money-and-dates.js';
import { costOf, rates } from './costing.js';
import { finish, draft, fail, orderExtras, ownField, ownList, ownRecord, refuseFullLists, validateResult, ValidationError, messages as stateMessages } from './state.js';
import { applyCredit, guardDeleteSale, guardPaymentMethod } from './credit.js';
import { counted } from './counts.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Sale} Sale */
/** @typedef {import('./types.js').SaleItem} SaleItem */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').ExtrasLine} ExtrasLine */
/** @typedef {import('./clock.js').Clock} Clock */

/**
 * @typedef {object} OrderInput
 * @property {Array<{productId?: unknown, quantity?: unknown, origin?: unknown}>} items
 * @property {unknown} [manual]
 * @property {unknown} [description]
 * @property {unknown} date
 * @property {unknown} total
 * @property {unknown} [delivery]
 * @property {unknown} [deliveryFee]
 * @property {unknown} [paymentMethod]
 * @property {unknown} [customerName]
 * @property {unknown} [extras]
 * @property {unknown} [isCredit]
 * @property {unknown} [customerId]
 */

const PLACES = Object.freeze({ stock: 'em estoque', shelf: 'na prateleira' });
const ORIGINS = new Set(['stock', 'shelf', 'production']);
const MAX_UNITS = UNIT_LIMIT;
const FALLBACK_DELIVERY_FEE = 4;

/** @param {string} origin */
const placeText = (origin) => PLACES[/** @type {'stock' | 'shelf'} */ (origin)];

export const messages = Object.freeze({
  bookItems: 'Adicione de 1 a 100 itens ao pedido.',
  editItems: 'Marque de 1 a 100 itens no pedido. Para cancelar tudo, use Excluir venda.',
  kind: 'Informe o tipo de venda.',
  description: 'Descreva a venda em até 300 caracteres, sem selecionar produtos.',
  date: 'Informe uma data válida, até hoje.',
  orderTotal: 'Informe o valor total cobrado pelo pedido.',
  delivery: 'Informe se o pedido é delivery.',
  deliveryFee: 'Informe uma taxa de entrega válida, maior ou igual a zero.',
  revenue: 'Informe o faturamento previsto em Custos antes de registrar a venda.',
  rates: 'Revise as taxas, despesas e meta em Custos: a soma deve ser menor que 100%.',
  activeProduct: 'Selecione um produto ativo cadastrado em todos os itens.',
  anyProduct: 'Selecione um produto cadastrado em todos os itens.',
  archivedProduct: 'Esta ficha está excluída. Restaure-a para adicionar o produto.',
  itemQuantity: 'Informe uma quantidade inteira maior que zero em cada item.',
  /** @param {string} name */
  price: (name) => `Cadastre primeiro o preço anunciado de ${name}.`,
  /** @param {string} name */
  origin: (name) => `Selecione uma origem válida para ${name}.`,
  orderUnits: 'O pedido pode ter até 1.000.000 de unidades.',
  /** @param {string} name @param {number} n @param {string} place */
  shortBooking: (name, n, place) => `Quantidade insuficiente para ${name}: há ${counted(n, 'unidade', 'unidades')} ${place}.`,
  /** @param {string} name @param {number} n @param {string} place */
  shortEdit: (name, n, place) =>
    `Quantidade insuficiente para ${name}: há ${counted(n, 'unidade', 'unidades')} ${place}, incluindo a quantidade desta venda.`,
  bookPayment: 'Selecione Dinheiro, Pix ou Cartão.',
  paymentCode: 'Selecione uma forma de pagamento válida.',
  customerName: 'O nome do cliente deve ter até 100 caracteres.',
  saleNotFound: 'Venda não encontrada.',
  nothingToRestore: 'Não há venda para restaurar.',
  alreadyBooked: 'Esta venda já está registrada.',
  /** @param {string} name */
  restoreShort: (name) => `Estoque insuficiente para restaurar a venda de ${name}.`,
  snapshotProduct: 'Selecione um produto cadastrado.',
  singleProduct: 'Selecione um produto ativo cadastrado.',
  singleQuantity: 'Informe uma quantidade inteira maior que zero.',
  singleTotal: 'Informe o valor total cobrado pela venda.',
  singlePrice: 'Cadastre primeiro o preço anunciado do produto.',
  singleOrigin: 'Selecione a origem dos produtos.',
  /** @param {number} n @param {string} place */
  singleShort: (n, place) => `Quantidade insuficiente: há ${counted(n, 'unidade', 'unidades')} ${place}.`,
});

// ---------------------------------------------------------------- queries

/**
 * The items of a sale; a single-item sale is its own only item.
 * @param {Sale} sale
 * @returns {SaleItem[]}
 */
export function saleItems(sale) {
  return Array.isArray(sale.items) ? sale.items : [/** @type {SaleItem} */ (/** @type {unknown} */ (sale))];
}

/** @param {Sale} sale */
function hasExtras(sale) {
  return Boolean(sale.extras) && (sale.extras?.description !== '' || sale.extras?.amount !== 0);
}

/**
 * Cost of the sale from its frozen values; null when it cannot be known
 * (a sale without products, extras, or an item without a cost).
 * @param {Sale} sale
 * @returns {number | null}
 */
export function saleCost(sale) {
  if (sale.manual === true || hasExtras(sale)) return null;
  let cost = 0;
  for (const item of saleItems(sale)) {
    if (item.unitCost === null || item.unitCost === undefined) return null;
    cost += item.unitCost * item.quantity;
  }
  return cost;
}

/**
 * Margin of the sale as a fraction of what was charged, with its own rate.
 * @param {Sale} sale
 * @returns {number | null}
 */
export function saleMargin(sale) {
  const cost = saleCost(sale);
  return cost === null ? null : 1 - sale.rate / 100 - cost / sale.total;
}

/**
 * The extras lines of a sale; older extras without lines stand for one line.
 * @param {Sale | null | undefined} sale
 * @returns {ExtrasLine[]}
 */
export function saleExtras(sale) {
  const extras = sale?.extras;
  if (!extras) return [];
  if (Array.isArray(extras.items)) return extras.items;
  return hasExtras(/** @type {Sale} */ (sale)) ? [{ description: extras.description, amount: extras.amount }] : [];
}

/** @param {BusinessState} state */
export function defaultDeliveryFee(state) {
  return state.settings.deliveryFee ?? FALLBACK_DELIVERY_FEE;
}

/**
 * The frozen values an item of this product takes in this sale: those it
 * already had in the old sale (same origin first), else today's.
 * @param {BusinessState} state
 * @param {string} productId
 * @param {string} origin
 * @param {Sale} [oldSale]
 */
export function saleItemSnapshot(state, productId, origin, oldSale) {
  const product = state.products.find((candidate) => candidate.id === productId);
  if (!product) return fail(messages.snapshotProduct);
  return snapshotOf(state, product, origin, oldSale ? saleItems(oldSale) : []);
}

/**
 * @param {BusinessState} state @param {Product} product @param {unknown} origin
 * @param {SaleItem[]} oldItems
 */
function snapshotOf(state, product, origin, oldItems) {
  const previous =
    oldItems.find((item) => item.productId === product.id && item.origin === origin) ??
    oldItems.find((item) => item.productId === product.id);
  return {
    productId: product.id,
    name: previous ? previous.name : product.name,
    unitPrice: previous ? previous.unitPrice : product.price,
    unitCost: previous ? previous.unitCost : costOf(state, product),
  };
}

// --------------------------------------------------------- shared checks

// The positions of the products by id of each frozen list of products: a sale looks up a few
// products of a list that the next sale, sharing it, would otherwise index again.
/** @type {WeakMap<object, Map<string, number>>} */
const positionsByList = new WeakMap();

/** @param {Product[]} products @returns {Map<string, number>} */
function positionsOf(products) {
  const known = positionsByList.get(products);
  if (known !== undefined) return known;
  const positions = new Map(products.map((product, index) => [product.id, index]));
  if (Object.isFrozen(products)) positionsByList.set(products, positions);
  return positions;
}

/**
 * The products of a state by id, for reading.
 * @param {BusinessState} state
 * @returns {{get: (id: unknown) => Product | undefined}}
 */
function productsById(state) {
  const positions = positionsOf(state.products);
  return { get: (id) => state.products[/** @type {number} */ (positions.get(/** @type {string} */ (id)))] };
}

/**
 * Steps shared by booking and editing: the kind of sale and its description.
 * @param {OrderInput} input
 */
function checkKind(input) {
  if (input.manual !== undefined && typeof input.manual !== 'boolean') fail(messages.kind);
  if (input.manual !== true) return;
  const description = input.description;
  if (input.items.length > 0 || typeof description !== 'string' || !description.trim() || description.trim().length > 300) {
    fail(messages.description);
  }
}

/** @param {OrderInput} input @param {Clock} clock */
function checkDateAndTotal(input, clock) {
  if (!validDate(input.date) || input.date > clock.today()) fail(messages.date);
  if (!validNumber(input.total, 0.01, MAX)) fail(messages.orderTotal);
  if (input.delivery !== undefined && typeof input.delivery !== 'boolean') fail(messages.delivery);
  if (input.deliveryFee !== undefined && !validNumber(input.deliveryFee, 0, MAX)) fail(messages.deliveryFee);
}

/**
 * New sales freeze the day's rate, which must leave room for a margin.
 * @param {BusinessState} state
 */
function checkPricing(state) {
  const { expenses, revenue } = state.settings;
  if (!(revenue > 0) && expenses.some((expense) => expense.value > 0)) fail(messages.revenue);
  if (rates(state) + state.settings.goal >= 100) fail(messages.rates);
}

/** @param {unknown} name */
function checkCustomerName(name) {
  if (name !== undefined && (typeof name !== 'string' || name.length > 100)) fail(messages.customerName);
}

/** @param {unknown} origin @returns {origin is import('./types.js').Origin} */
function isOrigin(origin) {
  return ORIGINS.has(/** @type {string} */ (origin));
}

/**
 * Requested lines of the same product and origin become one item, made at
 * the first occurrence; items keep the order of their first occurrence.
 * @param {OrderInput['items']} requests
 * @param {(request: any) => Omit<SaleItem, 'quantity' | 'origin'>} frozen checks a line, gives its frozen values
 * @returns {SaleItem[]}
 */
function mergeItems(requests, frozen) {
  /** @type {Map<string, SaleItem>} */
  const items = new Map();
  for (const request of /** @type {any[]} */ (requests)) {
    const values = frozen(request);
    const key = `${values.productId}\u0000${request.origin}`;
    const item = items.get(key);
    if (item) {
      item.quantity += request.quantity;
    } else {
      const { productId, name, unitPrice, unitCost } = values;
      items.set(key, { productId, name, quantity: request.quantity, origin: request.origin, unitPrice, unitCost });
    }
  }
  const merged = [...items.values()];
  if (merged.reduce((sum, item) => sum + item.quantity, 0) > MAX_UNITS) fail(messages.orderUnits);
  return merged;
}

/**
 * The products of a working copy by id, each taken as the copy's own when first asked for:
 * a sale changes the counts of a few products and shares all the others.
 * @param {BusinessState} next
 * @returns {(id: unknown) => Product | undefined}
 */
function ownedProducts(next) {
  const positions = positionsOf(next.products);
  return (id) => {
    const index = positions.get(/** @type {string} */ (id));
    if (index === undefined) return undefined;
    const products = ownList(next, 'products');
    // Counts change, ids do not: the copy has the positions of the list it copies.
    positionsByList.set(products, positions);
    return /** @type {Product} */ (ownRecord(products, index));
  };
}

/**
 * Moves units of stock and shelf items: -1 takes them, +1 gives them back.
 * @param {(id: unknown) => Product | undefined} products the working copy's products
 * @param {SaleItem[]} items
 * @param {1 | -1} direction
 */
function moveUnits(products, items, direction) {
  for (const item of items) {
    if (item.origin !== 'stock' && item.origin !== 'shelf') continue;
    const product = products(item.productId);
    if (product) product[item.origin] += direction * item.quantity;
  }
}

/**
 * The delivery fee a new or edited sale stores.
 * @param {unknown} delivery
 * @param {any} fee
 */
function feeFor(delivery, fee) {
  return delivery === true ? money(fee) : 0;
}

/**
 * Refuses a core result that breaks the version-1 data rules (a full list, a
 * field an editor filled badly) with their message. The data rules do not
 * depend on the version, so any version that admits every kind of sale serves
 * for the check (an archived business keeps its own); the customer rules are
 * left to the closing step.
 * @param {BusinessState} next
 * @param {BusinessState} previous
 */
function refuseBrokenCore(next, previous) {
  refuseFullLists(next, previous);
  try {
    validateResult({ ...next, version: Math.max(next.version, 3) }, previous);
  } catch (error) {
    if (error instanceof ValidationError && error.message === stateMessages.data) throw error;
  }
}

/**
 * Runs the credit step on the core's result. The data rules come before the
 * credit step; they are checked in full by the closing step, so here only
 * when the credit step refuses, to report the earlier failure instead.
 * @param {BusinessState} before
 * @param {BusinessState} next
 * @param {any} input
 * @param {Sale | undefined} oldSale
 */
function closeWithCredit(before, next, input, oldSale) {
  return applyCredit(before, next, input, oldSale, (checked) => refuseBrokenCore(checked, before));
}

// ---------------------------------------------------------------- booking

/**
 * Books an order, or a sale without products.
 * @param {BusinessState} state
 * @param {OrderInput} input
 * @param {Clock} [clock]
 * @returns {BusinessState}
 */
export function bookOrder(state, input, clock = systemClock) {
  const requests = input?.items;
  if (!Array.isArray(requests) || (requests.length === 0 && input.manual !== true) || requests.length > 100) {
    fail(messages.bookItems);
  }
  checkKind(input);
  checkDateAndTotal(input, clock);
  checkPricing(state);

  const products = productsById(state);
  const items = mergeItems(requests, (request) => {
    const product = products.get(request?.productId);
    if (!product || product.archived === true) fail(messages.activeProduct);
    if (!validInteger(request.quantity, 1, MAX_UNITS)) fail(messages.itemQuantity);
    if (!(product.price > 0)) fail(messages.price(product.name));
    if (!isOrigin(request.origin) || (request.origin === 'production' && product.type !== 'recipe')) {
      fail(messages.origin(product.name));
    }
    return { productId: product.id, name: product.name, unitPrice: product.price, unitCost: costOf(state, product) };
  });
  for (const item of items) {
    if (item.origin === 'production') continue;
    const product = /** @type {Product} */ (products.get(item.productId));
    const onHand = product[item.origin];
    if (item.quantity > onHand) fail(messages.shortBooking(product.name, onHand, placeText(item.origin)));
  }

  if (input.paymentMethod !== undefined && !isPaymentCode(input.paymentMethod)) fail(messages.bookPayment);
  checkCustomerName(input.customerName);
  const extras = orderExtras(input.extras);

  const next = draft(state);
  moveUnits(ownedProducts(next), items, -1);

  const manual = input.manual === true;
  const delivery = input.delivery ?? false;
  /** @type {Sale} */
  const sale = {
    extras,
    id: clock.id('order'),
    date: /** @type {string} */ (input.date),
    total: money(/** @type {number} */ (input.total)),
    rate: rates(state),
    goal: state.settings.goal,
    quantity: items.reduce((sum, item) => sum + item.quantity, 0),
    items,
  };
  if (manual) Object.assign(sale, { manual: true, description: /** @type {string} */ (input.description).trim() });
  Object.assign(sale, {
    paymentMethod: input.paymentMethod ?? '',
    customerName: typeof input.customerName === 'string' ? input.customerName.trim() : '',
    delivery,
    deliveryFee: feeFor(delivery, input.deliveryFee ?? defaultDeliveryFee(state)),
  });
  ownList(next, 'sales').push(sale);
  return closeWithCredit(state, next, input, undefined);
}

/**
 * Replaces a sale in place; it keeps its id, rate and goal, and the frozen
 * values of the products it already held.
 * @param {BusinessState} state
 * @param {string} id
 * @param {OrderInput} input
 * @param {Clock} [clock]
 * @returns {BusinessState}
 */
export function editSale(state, id, input, clock = systemClock) {
  const index = state.sales.findIndex((sale) => sale.id === id);
  if (index < 0) fail(messages.saleNotFound);
  const oldSale = state.sales[index];
  const requests = input?.items;
  if (!Array.isArray(requests) || (requests.length === 0 && input.manual !== true) || requests.length > 100) {
    fail(messages.editItems);
  }
  checkKind(input);
  checkDateAndTotal(input, clock);
  checkCustomerName(input.customerName);
  if (input.paymentMethod !== undefined && !isPaymentCode(input.paymentMethod)) fail(messages.paymentCode);

  const oldItems = saleItems(oldSale);
  const products = productsById(state);
  /** @type {Map<string, ReturnType<typeof snapshotOf>>} */
  const snapshots = new Map();
  const items = mergeItems(requests, (request) => {
    const product = products.get(request?.productId);
    if (!product) return fail(messages.anyProduct);
    const heldBefore = oldItems.some((item) => item.productId === product.id);
    if (product.archived === true && !heldBefore) fail(messages.archivedProduct);
    if (!validInteger(request.quantity, 1, MAX_UNITS)) fail(messages.itemQuantity);
    const madeBefore = oldItems.some((item) => item.productId === product.id && item.origin === 'production');
    if (!isOrigin(request.origin) || (request.origin === 'production' && product.type !== 'recipe' && !madeBefore)) {
      fail(messages.origin(product.name));
    }
    const key = `${product.id}\u0000${request.origin}`;
    if (!snapshots.has(key)) snapshots.set(key, snapshotOf(state, product, request.origin, oldItems));
    const snapshot = /** @type {ReturnType<typeof snapshotOf>} */ (snapshots.get(key));
    if (!(snapshot.unitPrice > 0)) fail(messages.price(product.name));
    return snapshot;
  });

  const next = draft(state);
  const nextProducts = ownedProducts(next);
  moveUnits(nextProducts, oldItems, 1);
  for (const item of items) {
    if (item.origin === 'production') continue;
    const product = /** @type {Product} */ (nextProducts(item.productId));
    const onHand = product[item.origin];
    if (item.quantity > onHand) fail(messages.shortEdit(product.name, onHand, placeText(item.origin)));
    product[item.origin] = onHand - item.quantity;
  }

  const extras = orderExtras(input.extras !== undefined ? input.extras : oldSale.extras);
  const delivery = /** @type {boolean} */ (input.delivery ?? oldSale.delivery ?? false);
  const fee = input.deliveryFee ?? (oldSale.delivery === true ? oldSale.deliveryFee : defaultDeliveryFee(state));
  const manual = input.manual === true;
  /** @type {Sale} */
  const sale = {
    ...oldSale,
    extras,
    manual,
    description: manual ? /** @type {string} */ (input.description).trim() : '',
    items,
    quantity: items.reduce((sum, item) => sum + item.quantity, 0),
    date: /** @type {string} */ (input.date),
    total: money(/** @type {number} */ (input.total)),
    customerName: typeof input.customerName === 'string' ? input.customerName.trim() : (oldSale.customerName ?? ''),
    paymentMethod: /** @type {any} */ (input.paymentMethod ?? oldSale.paymentMethod ?? ''),
    delivery,
    deliveryFee: feeFor(delivery, fee),
  };
  if (manual) {
    delete sale.productId;
    delete sale.name;
    delete sale.origin;
    delete sale.unitPrice;
    delete sale.unitCost;
  }
  ownList(next, 'sales')[index] = sale;
  return closeWithCredit(state, next, input, oldSale);
}

/**
 * Moves a sale to the sale trash and gives its units back.
 * @param {BusinessState} state @param {string} id
 */
export function deleteSale(state, id) {
  guardDeleteSale(state, id);
  const index = state.sales.findIndex((sale) => sale.id === id);
  if (index < 0) fail(messages.saleNotFound);
  const next = draft(state);
  const [sale] = ownList(next, 'sales').splice(index, 1);
  moveUnits(ownedProducts(next), saleItems(sale), 1);
  ownList(next, 'saleTrash').push(sale);
  return finish(next, state);
}

/**
 * Brings the last deleted sale back, taking its units again.
 * @param {BusinessState} state
 */
export function restoreLastSale(state) {
  const trash = state.saleTrash ?? [];
  const sale = trash[trash.length - 1];
  if (!sale) return fail(messages.nothingToRestore);
  if (state.sales.some((candidate) => candidate.id === sale.id)) fail(messages.alreadyBooked);

  const next = draft(state);
  const products = ownedProducts(next);
  /** @type {Map<string, {name: string, productId: string, origin: 'stock' | 'shelf', quantity: number}>} */
  const groups = new Map();
  for (const item of saleItems(sale)) {
    if (item.origin !== 'stock' && item.origin !== 'shelf') continue;
    const key = `${item.productId}\u0000${item.origin}`;
    const group = groups.get(key);
    if (group) group.quantity += item.quantity;
    else groups.set(key, { name: item.name, productId: item.productId, origin: item.origin, quantity: item.quantity });
  }
  for (const group of groups.values()) {
    const product = products(group.productId);
    if (!product || product[group.origin] < group.quantity) fail(messages.restoreShort(group.name));
    product[group.origin] -= group.quantity;
  }
  ownList(next, 'sales').push(/** @type {Sale} */ (ownList(next, 'saleTrash').pop()));
  return finish(next, state);
}

/**
 * Records how a sale paid at once was paid.
 * @param {BusinessState} state @param {string} id @param {unknown} code
 */
export function setPaymentMethod(state, id, code) {
  guardPaymentMethod(state, id);
  if (!isPaymentCode(code)) fail(messages.paymentCode);
  const index = state.sales.findIndex((sale) => sale.id === id);
  if (index < 0) fail(messages.saleNotFound);
  const next = draft(state);
  ownRecord(ownList(next, 'sales'), index).paymentMethod = /** @type {any} */ (code);
  return finish(next, state);
}

/**
 * Books a sale in the single-item form that older data holds.
 * @param {BusinessState} state
 * @param {{productId?: unknown, quantity?: unknown, origin?: unknown, date?: unknown, total?: unknown}} input
 * @param {Clock} [clock]
 */
export function bookSale(state, input, clock = systemClock) {
  const product = state.products.find((candidate) => candidate.id === input?.productId);
  if (!product || product.archived === true) return fail(messages.singleProduct);
  const { quantity, origin, date, total } = /** @type {any} */ (input);
  if (!validInteger(quantity, 1, MAX_UNITS)) fail(messages.singleQuantity);
  if (!validDate(date) || date > clock.today()) fail(messages.date);
  if (!validNumber(total, 0.01, MAX)) fail(messages.singleTotal);
  if (!(product.price > 0)) fail(messages.singlePrice);
  if (!isOrigin(origin) || (origin === 'production' && product.type !== 'recipe')) fail(messages.singleOrigin);
  if (origin !== 'production' && quantity > product[origin]) {
    fail(messages.singleShort(product[origin], placeText(origin)));
  }
  checkPricing(state);

  const next = draft(state);
  if (origin !== 'production') /** @type {Product} */ (ownedProducts(next)(product.id))[origin] -= quantity;
  ownList(next, 'sales').push({
    id: clock.id('sale'),
    productId: product.id,
    name: product.name,
    date,
    quantity,
    origin,
    total: money(total),
    unitPrice: product.price,
    unitCost: costOf(state, product),
    rate: rates(state),
    goal: state.settings.goal,
  });
  return finish(next, state);
}

/**
 * Sets the delivery fee that new orders start with.
 * @param {BusinessState} state @param {unknown} fee
 */
export function setDefaultDeliveryFee(state, fee) {
  if (!validNumber(fee, 0, MAX)) return fail(messages.deliveryFee);
  const next = draft(state);
  ownField(next, 'settings').deliveryFee = money(fee);
  return finish(next, state);
}
