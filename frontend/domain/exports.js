// The four tables a contador asks for, as CSV texts: the sales, the cash book, the accounts
// receivable and the stock valuation. Every figure comes from the rules that own it (margins,
// what is paid and due, unit costs, stock value); this module only lays them out in rows.

import { csvText } from './csv.js';
import { paymentMethods } from './money-and-dates.js';
import { activeProducts, costOf, inventorySummary } from './costing.js';
import { creditDue, creditPaid, creditPayments } from './credit.js';
import { saleItems, saleMargin } from './sales.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Sale} Sale */
/** @typedef {{start: string, end: string}} Period '' leaves a side open */

const ORIGINS = Object.freeze({ stock: 'Estoque', shelf: 'Prateleira', production: 'Produção' });

/** @param {Period} period @param {string} date */
function within({ start, end }, date) {
  return (!start || date >= start) && (!end || date <= end);
}

/** @param {{date: string}} a @param {{date: string}} b */
function byDate(a, b) {
  return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

/** @param {BusinessState} state @param {string | undefined} id */
function customerName(state, id) {
  return (state.customers ?? []).find((customer) => customer.id === id)?.name ?? '';
}

/** @param {unknown} code */
function methodLabel(code) {
  return typeof code === 'string' && code !== '' && Object.hasOwn(paymentMethods, code)
    ? paymentMethods[/** @type {keyof typeof paymentMethods} */ (code)]
    : '';
}

/** @param {Sale} sale */
function itemsText(sale) {
  if (sale.manual === true) return sale.description ?? '';
  return saleItems(sale)
    .map((item) => `${item.quantity} × ${item.name}`)
    .join(', ');
}

/** @param {Sale} sale */
function originsText(sale) {
  if (sale.manual === true) return 'Sem produto';
  return [...new Set(saleItems(sale).map((item) => ORIGINS[item.origin] ?? ORIGINS.production))].join(', ');
}

/** @param {BusinessState} state @param {Period} period */
export function salesCsv(state, period) {
  const rows = state.sales
    .filter((sale) => within(period, sale.date))
    .sort(byDate)
    .map((sale) => [
      sale.date,
      itemsText(sale),
      originsText(sale),
      methodLabel(sale.paymentMethod),
      sale.isCredit === true ? 'Sim' : 'Não',
      sale.isCredit === true ? customerName(state, sale.customerId) : (sale.customerName ?? ''),
      sale.extras?.amount ?? 0,
      sale.delivery === true ? (sale.deliveryFee ?? 0) : 0,
      sale.total,
      saleMargin(sale),
    ]);
  return csvText(
    [
      { title: 'Data', kind: 'date' },
      { title: 'Itens', kind: 'text' },
      { title: 'Origem', kind: 'text' },
      { title: 'Forma de pagamento', kind: 'text' },
      { title: 'Fiado', kind: 'text' },
      { title: 'Cliente', kind: 'text' },
      { title: 'Adicionais (R$)', kind: 'amount' },
      { title: 'Taxa de entrega (R$)', kind: 'amount' },
      { title: 'Total (R$)', kind: 'amount' },
      { title: 'Margem (%)', kind: 'percent' },
    ],
    rows,
  );
}

/**
 * Day by day, and within a day what came in before what went out. The records carry their day
 * but no hour, so the order inside a day is not known; listing the day's income first keeps the
 * running balance from dipping below zero on a day that closed above it.
 * @param {{date: string, income: number}} a @param {{date: string, income: number}} b
 */
function byDayIncomeFirst(a, b) {
  return byDate(a, b) || Number(b.income > 0) - Number(a.income > 0);
}

/**
 * The movements of the cash book one by one, as the day totals count them: sales paid at once
 * on their day, manual entries, and credit payments on the day they were received; in the order
 * of `byDayIncomeFirst`, each list in the order it was booked.
 * @param {BusinessState} state @param {Period} period
 */
export function cashMovements(state, period) {
  /** @type {{date: string, description: string, method: string, income: number, outflow: number}[]} */
  const movements = [];
  for (const sale of state.sales) {
    if (sale.isCredit === true || !within(period, sale.date)) continue;
    const description = `Venda: ${itemsText(sale)}`;
    movements.push({
      date: sale.date,
      description,
      method: methodLabel(sale.paymentMethod),
      income: sale.total,
      outflow: 0,
    });
  }
  for (const entry of state.cash) {
    if (!within(period, entry.date)) continue;
    const method = methodLabel(entry.paymentMethod);
    movements.push({ date: entry.date, description: entry.note, method, income: entry.income, outflow: entry.outflow });
  }
  for (const payment of creditPayments(state)) {
    if (!within(period, payment.date)) continue;
    const description = `Recebimento de fiado: ${customerName(state, payment.customerId)}`;
    movements.push({
      date: payment.date,
      description,
      method: methodLabel(payment.method),
      income: payment.amount,
      outflow: 0,
    });
  }
  return movements.sort(byDayIncomeFirst);
}

/** @param {BusinessState} state @param {Period} period */
export function cashCsv(state, period) {
  let balance = 0;
  const rows = cashMovements(state, period).map((movement) => {
    balance += Math.round(movement.income * 100) - Math.round(movement.outflow * 100);
    return [movement.date, movement.description, movement.method, movement.income, movement.outflow, balance / 100];
  });
  return csvText(
    [
      { title: 'Data', kind: 'date' },
      { title: 'Descrição', kind: 'text' },
      { title: 'Forma de pagamento', kind: 'text' },
      { title: 'Entrada (R$)', kind: 'amount' },
      { title: 'Saída (R$)', kind: 'amount' },
      { title: 'Saldo acumulado (R$)', kind: 'amount' },
    ],
    rows,
  );
}

/**
 * Whole days from `from` to `to`, both YYYY-MM-DD.
 * @param {string} from
 * @param {string} to
 */
function daysBetween(from, to) {
  const at = (/** @type {string} */ day) =>
    Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
  return Math.round((at(to) - at(from)) / 86_400_000);
}

/**
 * The credit sales of the period that are still open, with what is paid and due as of now.
 * @param {BusinessState} state @param {Period} period @param {string} today YYYY-MM-DD
 */
export function receivablesCsv(state, period, today) {
  const rows = state.sales
    .filter((sale) => sale.isCredit === true && within(period, sale.date) && creditDue(state, sale) > 0)
    .sort(byDate)
    .map((sale) => [
      customerName(state, sale.customerId),
      sale.date,
      sale.total,
      creditPaid(state, sale.id),
      creditDue(state, sale),
      Math.max(0, daysBetween(sale.date, today)),
    ]);
  return csvText(
    [
      { title: 'Cliente', kind: 'text' },
      { title: 'Data da venda', kind: 'date' },
      { title: 'Total (R$)', kind: 'amount' },
      { title: 'Pago (R$)', kind: 'amount' },
      { title: 'Em aberto (R$)', kind: 'amount' },
      { title: 'Dias em aberto', kind: 'integer' },
    ],
    rows,
  );
}

/** @param {BusinessState} state */
export function stockCsv(state) {
  const rows = activeProducts(state).map((product) => {
    const cost = costOf(state, product);
    const units = product.stock + product.shelf;
    return [product.name, product.stock, product.shelf, cost, cost === null ? null : cost * units];
  });
  const { invested } = inventorySummary(state);
  rows.push(['Total', null, null, null, invested]);
  return csvText(
    [
      { title: 'Produto', kind: 'text' },
      { title: 'Estoque', kind: 'integer' },
      { title: 'Prateleira', kind: 'integer' },
      { title: 'Custo unitário (R$)', kind: 'amount' },
      { title: 'Valor (R$)', kind: 'amount' },
    ],
    rows,
  );
}
