// Supplier purchases (restocks): many products received at once, each taking
// the unit cost of this purchase, with what was paid now going out of the cash
// book. The batch is all or nothing.

import { PURCHASE_ROW_LIMIT, UNIT_LIMIT, hasAtMostTwoDecimals } from './limits.js';
import { systemClock } from './clock.js';
import { MAX, validNumber, validInteger, validDate, money, toCentavos, fromCentavos } from './money-and-dates.js';
import { purchaseUnitCost } from './costing.js';
import { draft, fail, refuseFullLists, sealResult, isRecord, ownList, ownRecord } from './state.js';
import { saveCash } from './cash.js';
import { isBlankName, nameKey } from './names.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./clock.js').Clock} Clock */

/**
 * One line of a restock, as the restock editor sends it.
 * @typedef {object} RestockLine
 * @property {string} [productId] an existing product; absent or empty for a new one
 * @property {string} [name] the new product's name
 * @property {unknown} quantity units received
 * @property {unknown} total amount paid for this line
 * @property {unknown} [price] new selling price; null or absent keeps the product's
 */

/**
 * What was paid now to the supplier.
 * @typedef {object} RestockPayment
 * @property {unknown} amount
 * @property {unknown} date
 * @property {unknown} [note] supplier, invoice
 */

export const messages = Object.freeze({
  lines: 'Adicione de 1 a 100 itens à reposição.',
  quantity: 'informe uma quantidade inteira maior que zero.',
  total: 'informe o total pago, com até duas casas decimais.',
  repeated: 'este produto já está na lista. Some as quantidades na mesma linha.',
  unavailable: 'o produto selecionado não está disponível.',
  notForResale: 'selecione um produto comprado para revenda.',
  newName: 'informe o nome do novo produto, com até 100 caracteres.',
  nameTaken: 'já existe um produto com esse nome. Selecione o cadastro existente ou restaure-o.',
  newPrice: 'informe o preço de venda do novo produto.',
  price: 'informe um preço de venda válido, com até duas casas decimais.',
  stockLimit: 'a quantidade ultrapassa o limite de estoque.',
  paymentAmount: 'Informe um valor pago maior que zero, até o total da reposição.',
  paymentDate: 'Informe a data em que o pagamento foi feito, até hoje.',
  paymentNote: 'A identificação do pagamento deve ter até 160 caracteres.',
});

const CASH_NOTE = 'Reposição de produtos';
const MAX_STOCK = 1_000_000_000;

/**
 * Names of new products are matched without accents, so that "Pão de Queijo"
 * finds an existing "Pao de queijo".
 * @param {string} name
 */
function foldedName(name) {
  return nameKey(name.normalize('NFD').replace(/[\u0300-\u036f]/g, ''));
}


/**
 * Receives a batch of products bought for resale, and records what was paid
 * now as an outflow of the cash book.
 * @param {BusinessState} state
 * @param {RestockLine[]} items
 * @param {RestockPayment | null} [payment]
 * @param {Clock} [clock]
 * @returns {BusinessState}
 */
export function restockProducts(state, items, payment = null, clock = systemClock) {
  if (!Array.isArray(items) || items.length < 1 || items.length > PURCHASE_ROW_LIMIT) fail(messages.lines);
  const next = draft(state);
  // Products by id, taken as the copy's own when a line changes them.
  /** @type {Map<string, number>} */
  const active = new Map();
  next.products.forEach((product, index) => {
    if (product.archived !== true) active.set(product.id, index);
  });
  const names = new Set(next.products.map((product) => foldedName(product.name)));
  const seen = new Set();

  items.forEach((line, position) => {
    const refuse = (/** @type {string} */ text) => fail(`Item ${position + 1}: ${text}`);
    if (!isRecord(line) || !validInteger(line.quantity, 1, UNIT_LIMIT)) refuse(messages.quantity);
    const { productId, quantity, total, price } = /** @type {Record<string, any>} */ (line);
    if (!validNumber(total, 0, MAX) || !hasAtMostTwoDecimals(total)) refuse(messages.total);

    /** @type {Product} */
    let product;
    if (productId !== undefined && productId !== null && productId !== '') {
      if (seen.has(productId)) refuse(messages.repeated);
      const found = active.get(productId);
      if (found === undefined) return refuse(messages.unavailable);
      if (next.products[found].type !== 'direct') refuse(messages.notForResale);
      seen.add(productId);
      product = /** @type {Product} */ (ownRecord(ownList(next, 'products'), found));
    } else {
      product = newProduct(next, line, names, clock, refuse);
    }

    if (price !== undefined && price !== null) {
      if (!validNumber(price, 0.01, MAX) || !hasAtMostTwoDecimals(price)) refuse(messages.price);
      product.price = price;
    }
    if (product.stock + quantity > MAX_STOCK) refuse(messages.stockLimit);
    product.stock += quantity;
    product.purchaseQuantity = quantity;
    product.purchaseTotal = total;
    product.cost = purchaseUnitCost(quantity, total);
  });
  refuseFullLists(next, state);
  const checked = sealResult(next, state);
  if (payment === null || payment === undefined) return checked;

  const purchaseTotal = money(fromCentavos(items.reduce((sum, line) => sum + toCentavos(/** @type {number} */ (line.total)), 0)));
  const amount = isRecord(payment) ? payment.amount : undefined;
  if (!validNumber(amount, 0.01, MAX) || !hasAtMostTwoDecimals(amount) || amount > purchaseTotal) fail(messages.paymentAmount);
  const { date, note } = /** @type {Record<string, any>} */ (payment);
  if (!validDate(date) || date > clock.today()) fail(messages.paymentDate);
  if (note !== undefined && note !== null && (typeof note !== 'string' || note.length > 160)) {
    fail(messages.paymentNote);
  }
  const identification = typeof note === 'string' ? note.trim() : '';
  const cashNote = identification ? `${CASH_NOTE} · ${identification}` : CASH_NOTE;
  return saveCash(checked, { date, income: 0, outflow: amount, note: cashNote }, undefined, clock);
}

/**
 * Appends the new product of a line to the working copy.
 * @param {BusinessState} next
 * @param {Record<string, any>} line
 * @param {Set<string>} names folded names of every product of the copy
 * @param {Clock} clock
 * @param {(text: string) => never} refuse
 * @returns {Product}
 */
function newProduct(next, line, names, clock, refuse) {
  const name = typeof line.name === 'string' ? line.name.trim() : '';
  if (isBlankName(name) || name.length > 100) refuse(messages.newName);
  const folded = foldedName(name);
  if (names.has(folded)) refuse(messages.nameTaken);
  if (!validNumber(line.price, 0.01, MAX)) refuse(messages.newPrice);
  /** @type {Product} */
  const product = {
    id: clock.id('product'),
    name,
    type: 'direct',
    price: line.price,
    cost: 0,
    stock: 0,
    shelf: 0,
    recipe: [],
    additionalCosts: [],
  };
  ownList(next, 'products').push(product);
  names.add(folded);
  return product;
}
