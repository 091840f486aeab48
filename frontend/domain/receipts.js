// What a customer is handed: the "comprovante" of a sale or of a fiado payment, and the price
// list of the products the business chose to show. Pure content built from the state, and its
// plain-text form for a message; the page lays the same content out for print and as an image.
// Nothing here is a fiscal document, and every receipt says so.

import { decimalFormat } from './decimal-format.js';
import { brCode } from './pix.js';
import { isolated } from './names.js';
import { paymentMethods, toCentavos, fromCentavos } from './money-and-dates.js';
import { activeProducts } from './costing.js';
import { saleItems, saleExtras } from './sales.js';
import { isCreditSaleOf } from './receivables.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Sale} Sale */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {{key: string, name: string, city: string}} PixData */

export const FISCAL_NOTE = 'Este comprovante não é documento fiscal.';
export const CREDIT = 'Fiado';

export const messages = Object.freeze({
  saleGone: 'Esta venda não existe mais. Atualize a lista e tente de novo.',
  paymentGone: 'Este pagamento não existe mais. Atualize a conta do cliente e tente de novo.',
  paymentVoided: 'Este pagamento foi estornado: não há comprovante para ele.',
  noProducts: 'Nenhum produto ativo foi escolhido para a tabela de preços.',
});

export const ORDERS = Object.freeze({
  list: 'Ordem do cadastro',
  name: 'Ordem alfabética',
  price: 'Do menor preço ao maior',
});
export const GROUPINGS = Object.freeze({ none: 'Sem grupos', type: 'Produção própria e revenda' });
const GROUP_TITLES = Object.freeze({ recipe: 'Produção própria', direct: 'Revenda' });
const NOTE_LIMIT = 300;

/**
 * @typedef {object} ReceiptItem
 * @property {string} name
 * @property {number | null} quantity null for a sale described without products
 * @property {number | null} unitPrice
 * @property {number} amount
 */

/**
 * @typedef {object} Receipt
 * @property {'sale' | 'payment'} kind
 * @property {string} title
 * @property {string} business '' when the business has no name
 * @property {string} logo '' or a data: address
 * @property {string} date YYYY-MM-DD
 * @property {string} customer '' when the sale names nobody
 * @property {ReceiptItem[]} items
 * @property {{description: string, amount: number}[]} extras
 * @property {number | null} deliveryFee
 * @property {number} adjustment what the charged total differs from the lines (negative: a discount)
 * @property {number} total
 * @property {string} payment the method's label, or "Fiado"
 * @property {string} paymentNote
 * @property {number | null} balance what the customer still owed after it; null when not sold on credit
 * @property {string} pixCode '' without a balance or without the business's Pix data
 * @property {string} note the fiscal note
 */

/** @param {BusinessState} state */
function identity(state) {
  return { business: String(state.settings.business ?? '').trim(), logo: state.settings.businessLogo ?? '' };
}

/** @param {BusinessState} state @param {string | undefined} id */
function customerName(state, id) {
  return (state.customers ?? []).find((customer) => customer.id === id)?.name ?? '';
}

/**
 * The Pix code asking for `balance`, or '' when there is nothing to ask or no Pix data.
 * @param {PixData | null | undefined} pix
 * @param {number | null} balance
 */
function pixFor(pix, balance) {
  if (!pix || !pix.key || !(balance !== null && balance > 0)) return '';
  try {
    return brCode({ ...pix, amount: balance });
  } catch {
    // Data the settings screen would refuse today leave the receipt without its code, not unprinted.
    return '';
  }
}

/**
 * What customer `customerId` owed at the end of `date`, counting the payments of that date that
 * `counts` lets in. Payments only ever settle sales dated on or before them, so the two sums meet.
 * @param {BusinessState} state
 * @param {string} customerId
 * @param {string} date
 * @param {(payment: any, index: number) => boolean} counts
 */
function balanceOn(state, customerId, date, counts) {
  let centavos = 0;
  for (const sale of state.sales) {
    if (isCreditSaleOf(sale, customerId) && sale.date <= date) centavos += toCentavos(sale.total);
  }
  (state.creditPayments ?? []).forEach((payment, index) => {
    if (payment.customerId !== customerId || payment.voided === true) return;
    if (payment.date < date || (payment.date === date && counts(payment, index)))
      centavos -= toCentavos(payment.amount);
  });
  return fromCentavos(Math.max(0, centavos));
}

/** @param {Sale} sale @returns {ReceiptItem[]} */
function itemsOf(sale) {
  if (sale.manual === true)
    return [{ name: sale.description ?? '', quantity: null, unitPrice: null, amount: sale.total }];
  return saleItems(sale).map((item) => ({
    name: item.name,
    quantity: item.quantity,
    unitPrice: item.unitPrice,
    amount: fromCentavos(toCentavos(item.unitPrice) * item.quantity),
  }));
}

/**
 * The receipt of sale `saleId`.
 * @param {BusinessState} state
 * @param {string} saleId
 * @param {PixData | null} [pix] the business's Pix data, when it has them
 * @returns {Receipt}
 */
export function saleReceipt(state, saleId, pix = null) {
  const sale = state.sales.find((candidate) => candidate.id === saleId);
  if (!sale) throw new Error(messages.saleGone);
  const items = itemsOf(sale);
  const extras = saleExtras(sale).filter((line) => line.amount !== 0 || line.description !== '');
  const deliveryFee = sale.delivery === true ? (sale.deliveryFee ?? 0) : null;
  const lines =
    sale.manual === true
      ? toCentavos(sale.total)
      : items.reduce((sum, item) => sum + toCentavos(item.amount), 0) +
        extras.reduce((sum, line) => sum + toCentavos(line.amount), 0) +
        toCentavos(deliveryFee ?? 0);
  const credit = sale.isCredit === true && typeof sale.customerId === 'string';
  const balance = credit ? balanceOn(state, /** @type {string} */ (sale.customerId), sale.date, () => true) : null;
  return {
    kind: 'sale',
    title: 'Comprovante de venda',
    ...identity(state),
    date: sale.date,
    customer: credit ? customerName(state, sale.customerId) : String(sale.customerName ?? '').trim(),
    items,
    extras,
    deliveryFee,
    adjustment: fromCentavos(toCentavos(sale.total) - lines),
    total: sale.total,
    payment: credit ? CREDIT : (paymentMethods[sale.paymentMethod ?? ''] ?? paymentMethods['']),
    paymentNote: '',
    balance,
    pixCode: pixFor(pix, balance),
    note: FISCAL_NOTE,
  };
}

/**
 * The receipt of fiado payment `paymentId`, with what the customer still owed right after it.
 * @param {BusinessState} state
 * @param {string} paymentId
 * @param {PixData | null} [pix]
 * @returns {Receipt}
 */
export function paymentReceipt(state, paymentId, pix = null) {
  const payments = state.creditPayments ?? [];
  const at = payments.findIndex((candidate) => candidate.id === paymentId);
  if (at < 0) throw new Error(messages.paymentGone);
  const payment = payments[at];
  if (payment.voided === true) throw new Error(messages.paymentVoided);
  const balance = balanceOn(state, payment.customerId, payment.date, (_, index) => index <= at);
  const paidSales = new Map(state.sales.map((sale) => [sale.id, sale]));
  return {
    kind: 'payment',
    title: 'Comprovante de pagamento',
    ...identity(state),
    date: payment.date,
    customer: customerName(state, payment.customerId),
    items: payment.allocations.map((allocation) => {
      const sale = paidSales.get(allocation.saleId);
      return {
        name: sale ? `Compra de ${day(sale.date)}` : 'Compra anterior',
        quantity: null,
        unitPrice: null,
        amount: allocation.amount,
      };
    }),
    extras: [],
    deliveryFee: null,
    adjustment: 0,
    total: payment.amount,
    payment: paymentMethods[payment.method] ?? paymentMethods[''],
    paymentNote: String(payment.note ?? '').trim(),
    balance,
    pixCode: pixFor(pix, balance),
    note: FISCAL_NOTE,
  };
}

/**
 * @typedef {object} PriceList
 * @property {string} business
 * @property {string} logo
 * @property {string} note
 * @property {{title: string, items: {id: string, name: string, price: number}[]}[]} groups
 * @property {number} listed
 * @property {number} unpriced active products chosen but left out for having no price
 */

/**
 * The price list of the active products among `productIds` (every active product when null), in
 * the order and grouping asked. Products without an announced price are left out and counted.
 * @param {BusinessState} state
 * @param {{productIds?: string[] | null, order?: string, grouping?: string, note?: string}} [choice]
 * @returns {PriceList}
 */
export function priceList(state, { productIds = null, order = 'list', grouping = 'none', note = '' } = {}) {
  const active = activeProducts(state);
  let chosen = active;
  if (productIds !== null) {
    const wanted = new Set(productIds);
    chosen = active.filter((product) => wanted.has(product.id));
  }
  const priced = chosen.filter((product) => product.price > 0);
  const sorted = sortProducts(priced, order);
  const entry = (/** @type {Product} */ product) => ({ id: product.id, name: product.name, price: product.price });
  const groups =
    grouping === 'type'
      ? ['recipe', 'direct']
          .map((type) => ({
            title: GROUP_TITLES[/** @type {'recipe' | 'direct'} */ (type)],
            items: sorted.filter((product) => product.type === type).map(entry),
          }))
          .filter((group) => group.items.length > 0)
      : [{ title: '', items: sorted.map(entry) }];
  return {
    ...identity(state),
    note: String(note ?? '')
      .trim()
      .slice(0, NOTE_LIMIT),
    groups,
    listed: priced.length,
    unpriced: chosen.length - priced.length,
  };
}

const collator = new Intl.Collator('pt-BR', { sensitivity: 'base', numeric: true });

/** @param {Product[]} products @param {string} order */
function sortProducts(products, order) {
  if (order === 'name') return [...products].sort((a, b) => collator.compare(a.name, b.name));
  if (order === 'price') return [...products].sort((a, b) => a.price - b.price || collator.compare(a.name, b.name));
  return products;
}

// ---------------------------------------------------------------- plain text

const currency = decimalFormat({ style: 'currency' });
const unitsFormat = decimalFormat();

/**
 * An amount as "R$ 1.234,56".
 * @param {number} amount
 */
export function reais(amount) {
  return currency.format(amount);
}

/**
 * A YYYY-MM-DD day as dd/mm/yyyy.
 * @param {string} date
 */
export function day(date) {
  return `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
}

/**
 * A quantity the Brazilian way: "1.000".
 * @param {number} quantity
 */
export function units(quantity) {
  return unitsFormat.format(quantity);
}

/** @typedef {{kind: 'item' | 'sum' | 'total' | 'info', label: string, value: string}} ReceiptRow */

/**
 * The lines of a receipt, in reading order, shared by the text, the printed sheet and the image.
 * Names come isolated, so right-to-left text in one cannot turn the line around it.
 * @param {Receipt} receipt
 * @returns {ReceiptRow[]}
 */
export function receiptRows(receipt) {
  /** @type {ReceiptRow[]} */
  const rows = [];
  for (const item of receipt.items) {
    const label =
      item.quantity === null
        ? isolated(item.name)
        : `${units(item.quantity)} × ${isolated(item.name)} (${reais(item.unitPrice ?? 0)})`;
    rows.push({ kind: 'item', label, value: reais(item.amount) });
  }
  for (const line of receipt.extras)
    rows.push({ kind: 'sum', label: `Extra: ${isolated(line.description || 'Adicional')}`, value: reais(line.amount) });
  if (receipt.deliveryFee !== null)
    rows.push({ kind: 'sum', label: 'Taxa de entrega', value: reais(receipt.deliveryFee) });
  if (receipt.adjustment < 0) rows.push({ kind: 'sum', label: 'Desconto', value: `−${reais(-receipt.adjustment)}` });
  if (receipt.adjustment > 0) rows.push({ kind: 'sum', label: 'Acréscimo', value: reais(receipt.adjustment) });
  rows.push({
    kind: 'total',
    label: receipt.kind === 'payment' ? 'Valor recebido' : 'Total',
    value: reais(receipt.total),
  });
  rows.push({ kind: 'info', label: 'Pagamento', value: receipt.payment });
  if (receipt.paymentNote) rows.push({ kind: 'info', label: 'Observação', value: isolated(receipt.paymentNote) });
  if (receipt.balance !== null) {
    const label =
      receipt.kind === 'payment' ? 'Saldo em aberto após este pagamento' : `Saldo em aberto em ${day(receipt.date)}`;
    rows.push({ kind: 'info', label, value: reais(receipt.balance) });
  }
  return rows;
}

/**
 * The heading lines of a receipt: who issues it, what it is, for whom.
 * @param {Receipt} receipt
 */
export function receiptHeading(receipt) {
  return [
    ...(receipt.business ? [isolated(receipt.business)] : []),
    `${receipt.title} · ${day(receipt.date)}`,
    ...(receipt.customer ? [`Cliente: ${isolated(receipt.customer)}`] : []),
  ];
}

/** The receipt as a message. @param {Receipt} receipt */
export function receiptText(receipt) {
  const rows = receiptRows(receipt).map((row) => `${row.kind === 'item' ? '• ' : ''}${row.label}: ${row.value}`);
  const pix = receipt.pixCode ? ['', 'Para pagar o saldo por Pix, use o código copia e cola:', receipt.pixCode] : [];
  return [...receiptHeading(receipt), '', ...rows, ...pix, '', receipt.note].join('\n');
}

/** The price list as a message. @param {PriceList} list */
export function priceListText(list) {
  const lines = [...(list.business ? [isolated(list.business)] : []), 'Tabela de preços'];
  if (list.note) lines.push(list.note);
  for (const group of list.groups) {
    lines.push('');
    if (group.title) lines.push(group.title);
    for (const item of group.items) lines.push(`• ${isolated(item.name)}: ${reais(item.price)}`);
  }
  return lines.join('\n');
}

/**
 * The line under a price list's preview about the products it left out; '' when none.
 * @param {PriceList} list
 */
export function unpricedLine(list) {
  if (list.unpriced === 0) return '';
  return list.unpriced === 1
    ? '1 produto sem preço anunciado ficou fora da tabela.'
    : `${units(list.unpriced)} produtos sem preço anunciado ficaram fora da tabela.`;
}
