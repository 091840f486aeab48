// A business of about 100,000 sales over eighteen years: a typical year (the current one) and
// seventeen older years of the same shape before it, every credit sale of those settled, so
// that all but the current year can be archived.

import { generateState } from '../state-generator.js';
import { cashReport, daily } from '../../frontend/domain/cash.js';
import { creditSummary } from '../../frontend/domain/credit.js';

export const OLDER_YEARS = 17;

/** A typical year moved back `back` years, its ids made its own, every credit sale settled. */
function olderYear(back) {
  const year = generateState(
    {
      materials: 40,
      products: 60,
      sales: 5500,
      cash: 100,
      customers: 50,
      customerTrash: 50,
      creditShare: 0.1,
      manualShare: 0.02,
    },
    back + 1,
  );
  const prefix = `y${back}-`;
  const moved = (date) => {
    const day = `${2024 - back}${date.slice(4)}`;
    return day.endsWith('02-29') && (2024 - back) % 4 !== 0 ? day.replace('02-29', '02-28') : day;
  };
  return {
    sales: year.sales.map((sale) => ({ ...sale, id: prefix + sale.id, date: moved(sale.date) })),
    cash: year.cash.map((entry) => ({ ...entry, id: prefix + entry.id, date: moved(entry.date) })),
    creditPayments: year.creditPayments.map((payment) => ({
      ...payment,
      id: prefix + payment.id,
      date: moved(payment.date),
      allocations: payment.allocations.map((allocation) => ({ ...allocation, saleId: prefix + allocation.saleId })),
    })),
  };
}

/** The typical year `current` with the older years before it, over the bound of a live list. */
export function history(current) {
  const older = Array.from({ length: OLDER_YEARS }, (_, i) => olderYear(OLDER_YEARS - i));
  return {
    ...current,
    sales: [...older.flatMap((year) => year.sales), ...current.sales],
    cash: [...older.flatMap((year) => year.cash), ...current.cash],
    creditPayments: [...older.flatMap((year) => year.creditPayments), ...current.creditPayments],
  };
}

/** An order of one unit of a product in stock, on the last day of the current year. */
export function orderFor(state) {
  const product = state.products.find((p) => p.archived !== true && p.price > 0 && p.stock > 0);
  return { items: [{ productId: product.id, quantity: 1, origin: 'stock' }], date: '2024-12-31', total: 25 };
}

/** The figures of "Todo o período": the dashboard's cash book and credit card, the cash report, the sales figures. */
export function allTimeFigures(state) {
  const rows = daily(state);
  const report = cashReport(state);
  let total = 0;
  for (const sale of state.sales) total += sale.total;
  return [rows.length, report.days.length, creditSummary(state).received, total];
}
