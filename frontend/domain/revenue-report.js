// The monthly revenue report of a MEI (Relatório Mensal das Receitas Brutas) and the year so far
// against the MEI's revenue limit. Revenue of products bought for resale is trade, of products made
// from a recipe card is industry; a sale without products goes where the business chose. An order
// with several items is split by the value of its items, so its extras, delivery and discount
// follow the same proportion, and the parts add up to the centavo to what was charged.

import { creditPayments } from './credit.js';
import { saleItems } from './sales.js';
import { toCentavos, fromCentavos } from './money-and-dates.js';
import { REVENUE_LINES } from './accounting.js';
import { csvText } from './csv.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Sale} Sale */
/** @typedef {import('./accounting.js').Accounting} Accounting */
/** @typedef {'goods' | 'industry' | 'services'} RevenueLine */
/** @typedef {Record<RevenueLine, number>} Centavos */

export const YEAR_LIMIT = 81_000;
export const OPENING_MONTH_LIMIT = 6_750;
export const TOLERANCE = 0.2;

const zero = () => ({ goods: 0, industry: 0, services: 0 });

/**
 * Splits `total` whole centavos in proportion to `weights` (whole numbers): each part is rounded
 * down, and the centavos left go one each to the parts that lost the most, the earlier first
 * on a tie. BigInt keeps total × weight exact for any amount the rules allow.
 * @param {number} total
 * @param {number[]} weights
 * @returns {number[]}
 */
export function splitCentavos(total, weights) {
  const sum = weights.reduce((acc, weight) => acc + weight, 0);
  if (weights.length === 0) return [];
  if (sum === 0)
    return splitCentavos(
      total,
      weights.map(() => 1),
    );
  const whole = BigInt(total);
  const bigSum = BigInt(sum);
  const parts = weights.map((weight) => {
    const product = whole * BigInt(weight);
    return { share: product / bigSum, rest: product % bigSum };
  });
  let left = whole - parts.reduce((acc, part) => acc + part.share, 0n);
  const order = parts
    .map((_, index) => index)
    .sort((a, b) => (parts[b].rest > parts[a].rest ? 1 : parts[b].rest < parts[a].rest ? -1 : a - b));
  for (const index of order) {
    if (left === 0n) break;
    parts[index].share += 1n;
    left -= 1n;
  }
  return parts.map((part) => Number(part.share));
}

/**
 * The line each part of `amount` centavos of `sale` belongs to, added into `sums`.
 * @param {BusinessState} state @param {Accounting} accounting @param {Sale} sale
 * @param {number} amount whole centavos
 * @param {Centavos} sums
 */
function addSale(state, accounting, sale, amount, sums) {
  if (sale.manual === true) {
    sums[accounting.manualSalesLine] += amount;
    return;
  }
  const items = saleItems(sale);
  const lineOf = (/** @type {string} */ productId) =>
    state.products.find((product) => product.id === productId)?.type === 'recipe' ? 'industry' : 'goods';
  const weights = items.map((item) => toCentavos(item.unitPrice) * item.quantity);
  const parts = splitCentavos(
    amount,
    weights.some((weight) => weight > 0) ? weights : items.map((item) => item.quantity),
  );
  items.forEach((item, index) => {
    sums[lineOf(item.productId)] += parts[index];
  });
}

/**
 * Revenue of the month by line, in whole centavos.
 * @param {BusinessState} state @param {Accounting} accounting @param {string} month YYYY-MM
 * @returns {Centavos}
 */
export function revenueCentavos(state, accounting, month) {
  const sums = zero();
  const inMonth = (/** @type {string} */ date) => date.slice(0, 7) === month;
  const byPayment = accounting.creditRule === 'payment';
  for (const sale of state.sales) {
    if (!inMonth(sale.date) || (byPayment && sale.isCredit === true)) continue;
    addSale(state, accounting, sale, toCentavos(sale.total), sums);
  }
  if (!byPayment) return sums;
  const sales = new Map([...state.sales, ...(state.saleTrash ?? [])].map((sale) => [sale.id, sale]));
  for (const payment of creditPayments(state)) {
    if (!inMonth(payment.date)) continue;
    for (const allocation of payment.allocations) {
      const sale = sales.get(allocation.saleId);
      if (sale) addSale(state, accounting, sale, toCentavos(allocation.amount), sums);
    }
  }
  return sums;
}

/**
 * @typedef {object} ReportLine
 * @property {number} exempt sold without a fiscal document
 * @property {number} invoiced sold with a nota fiscal
 * @property {number} total
 * @property {boolean} overInvoiced the nota fiscal amount typed is more than the revenue recorded
 */

/**
 * The report of `month`: each line's revenue without and with a fiscal document, and the total.
 * Amounts sold with a nota fiscal move from the first to the second; when more was typed than
 * recorded, the typed amount stands (it comes from real invoices) and the line says so.
 * @param {BusinessState} state @param {Accounting} accounting @param {string} month YYYY-MM
 * @returns {{month: string, lines: Record<RevenueLine, ReportLine>, total: number}}
 */
export function monthlyReport(state, accounting, month) {
  const revenue = revenueCentavos(state, accounting, month);
  const typed = accounting.invoiced[month] ?? zero();
  /** @type {Record<string, ReportLine>} */
  const lines = {};
  let total = 0;
  for (const line of /** @type {RevenueLine[]} */ (REVENUE_LINES)) {
    const invoiced = toCentavos(typed[line]);
    const exempt = Math.max(0, revenue[line] - invoiced);
    total += exempt + invoiced;
    lines[line] = {
      exempt: fromCentavos(exempt),
      invoiced: fromCentavos(invoiced),
      total: fromCentavos(exempt + invoiced),
      overInvoiced: invoiced > revenue[line],
    };
  }
  return { month, lines: /** @type {Record<RevenueLine, ReportLine>} */ (lines), total: fromCentavos(total) };
}

/**
 * The MEI's limit for the year of `month`: R$ 81.000,00, or in the opening year R$ 6.750,00 for
 * each month from the opening month on, a partial month counting whole.
 * @param {Accounting} accounting @param {string} month YYYY-MM
 */
export function yearLimit(accounting, month) {
  const year = month.slice(0, 4);
  const opening = accounting.openingMonth;
  if (!opening || opening.slice(0, 4) !== year) return YEAR_LIMIT;
  return OPENING_MONTH_LIMIT * (13 - Number(opening.slice(5, 7)));
}

/**
 * The year so far (January, or the opening month, up to `month`) against the limit.
 * @param {BusinessState} state @param {Accounting} accounting @param {string} month YYYY-MM
 * @returns {{year: string, total: number, limit: number, tolerance: number, share: number,
 *   level: 'ok' | 'near' | 'over' | 'beyond'}}
 */
export function yearToDate(state, accounting, month) {
  const year = month.slice(0, 4);
  let centavos = 0;
  for (let number = 1; number <= Number(month.slice(5, 7)); number += 1) {
    centavos += toCentavos(monthlyReport(state, accounting, `${year}-${String(number).padStart(2, '0')}`).total);
  }
  const limit = yearLimit(accounting, month);
  const share = centavos / toCentavos(limit);
  const level = share > 1 + TOLERANCE ? 'beyond' : share > 1 ? 'over' : share > 0.8 ? 'near' : 'ok';
  return { year, total: fromCentavos(centavos), limit, tolerance: limit * (1 + TOLERANCE), share, level };
}

/**
 * The form's sections and lines, in its words and order: [roman numeral, text, line, figure].
 * @type {readonly {title: string, rows: [string, string, RevenueLine, 'exempt' | 'invoiced' | 'total'][]}[]}
 */
export const REPORT_SECTIONS = Object.freeze([
  {
    title: 'RECEITA BRUTA MENSAL – REVENDA DE MERCADORIAS (COMÉRCIO)',
    rows: [
      ['I', 'Revenda de mercadorias com dispensa de emissão de documento fiscal', 'goods', 'exempt'],
      ['II', 'Revenda de mercadorias com documento fiscal emitido', 'goods', 'invoiced'],
      ['III', 'Total das receitas com revenda de mercadorias (I + II)', 'goods', 'total'],
    ],
  },
  {
    title: 'RECEITA BRUTA MENSAL – VENDA DE PRODUTOS INDUSTRIALIZADOS (INDÚSTRIA)',
    rows: [
      ['IV', 'Venda de produtos industrializados com dispensa de emissão de documento fiscal', 'industry', 'exempt'],
      ['V', 'Venda de produtos industrializados com documento fiscal emitido', 'industry', 'invoiced'],
      ['VI', 'Total das receitas com venda de produtos industrializados (IV + V)', 'industry', 'total'],
    ],
  },
  {
    title: 'RECEITA BRUTA MENSAL – PRESTAÇÃO DE SERVIÇOS',
    rows: [
      ['VII', 'Receita com prestação de serviços com dispensa de emissão de documento fiscal', 'services', 'exempt'],
      ['VIII', 'Receita com prestação de serviços com documento fiscal emitido', 'services', 'invoiced'],
      ['IX', 'Total das receitas com prestação de serviços (VII + VIII)', 'services', 'total'],
    ],
  },
]);
export const GRAND_TOTAL = 'X - Total geral das receitas brutas no mês (III + VI + IX)';

/**
 * The report as a spreadsheet: the identification, then one line per line of the form.
 * @param {ReturnType<typeof monthlyReport>} report
 * @param {{cnpj: string, entrepreneur: string}} identity the CNPJ as people read it
 */
export function reportCsv(report, { cnpj, entrepreneur }) {
  const period = `${report.month.slice(5, 7)}/${report.month.slice(0, 4)}`;
  const lines = /** @type {Record<string, Record<string, number>>} */ (/** @type {unknown} */ (report.lines));
  /** @type {unknown[][]} */
  const rows = [
    ['', `CNPJ: ${cnpj}`, null],
    ['', `Empreendedor individual: ${entrepreneur}`, null],
    ['', `Período de apuração: ${period}`, null],
  ];
  for (const section of REPORT_SECTIONS) {
    rows.push(['', section.title, null]);
    for (const [numeral, text, line, figure] of section.rows)
      rows.push([numeral, `${numeral} – ${text}`, lines[line][figure]]);
  }
  rows.push(['X', GRAND_TOTAL, report.total]);
  return csvText(
    [
      { title: 'Linha', kind: 'text' },
      { title: 'Descrição', kind: 'text' },
      { title: 'Valor (R$)', kind: 'amount' },
    ],
    rows,
  );
}
