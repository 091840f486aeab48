// Benchmark of archiving closed periods, on the rules alone (no storage): a business of about
// 100,000 sales over eighteen years, all but the current year archived, against a business of
// one typical year, measured in the same run.
//   - a commit (booking an order, then the text the store would save): ratio to the same on the
//     typical year; goal at most 1.2;
//   - the first "Todo o período" (reading every archive record, joining, then the dashboard's
//     cash book, the cash report and the sales figures): ratio to the same screen's figures on the
//     typical year, printed with where the time goes;
//   - archiving the whole history once: ratio to one commit on the typical year, printed.
//   Run: node bench/archive-core.bench.js

import { generateState, typicalState } from './state-generator.js';
import { measure } from './lib/measure.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { bookOrder } from '../frontend/domain/sales.js';
import { cashReport, daily } from '../frontend/domain/cash.js';
import { creditSummary } from '../frontend/domain/credit.js';
import { planArchive } from '../frontend/domain/archive-plan.js';
import { joinArchives, readArchive } from '../frontend/domain/archive-view.js';

const clock = fixedClock('2024-12-31');
const COMMIT_GOAL = 1.2;
const OLDER_YEARS = 17;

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

function history(current) {
  const older = Array.from({ length: OLDER_YEARS }, (_, i) => olderYear(OLDER_YEARS - i));
  return {
    ...current,
    sales: [...older.flatMap((year) => year.sales), ...current.sales],
    cash: [...older.flatMap((year) => year.cash), ...current.cash],
    creditPayments: [...older.flatMap((year) => year.creditPayments), ...current.creditPayments],
  };
}

function commitOn(state) {
  const product = state.products.find((p) => p.archived !== true && p.price > 0 && p.stock > 0);
  const order = { items: [{ productId: product.id, quantity: 1, origin: 'stock' }], date: '2024-12-31', total: 25 };
  return () => JSON.stringify(bookOrder(state, order, clock));
}

/** The figures of "Todo o período": the dashboard's cash book and credit card, the cash report, the sales figures. */
function allTimeFigures(state) {
  const rows = daily(state);
  const report = cashReport(state);
  let total = 0;
  for (const sale of state.sales) total += sale.total;
  return [rows.length, report.days.length, creditSummary(state).received, total];
}

const typical = typicalState();
const whole = history(typical);
const archiving = () => planArchive(whole, '2024-01-01', () => null, clock);
const plan = archiving();
const live = plan.state;
const texts = new Map(plan.writes.map(({ entry, text }) => [entry.id, text]));
const entries = live.archive.years;
const readAll = () => entries.map((entry) => readArchive(entry, texts.get(entry.id)).record);
const records = readAll();
const joined = joinArchives(live, records);

// Alternated, best of three: the two commits are close, and a busy machine must not decide.
const commits = { typical: Infinity, archived: Infinity };
for (let round = 0; round < 3; round += 1) {
  commits.typical = Math.min(commits.typical, measure(commitOn(typical)));
  commits.archived = Math.min(commits.archived, measure(commitOn(live)));
}
const typicalCommit = commits.typical;
const archivedCommit = commits.archived;
const typicalFigures = measure(() => allTimeFigures(typical));
const reading = measure(readAll);
const joining = measure(() => joinArchives(live, records));
const joinedFigures = measure(() => allTimeFigures(joined));
const firstView = reading + joining + joinedFigures;
const archiveOnce = measure(archiving);

const ratio = (value) => value.toFixed(2);
console.log(`history: ${whole.sales.length} sales, ${entries.length} archived years, ${live.sales.length} live sales`);
console.log(`commit, archived business / typical year: ${ratio(archivedCommit / typicalCommit)} (goal <= ${COMMIT_GOAL})`);
console.log(`first "Todo o período", archived business / typical year: ${ratio(firstView / typicalFigures)}`);
console.log(`  reading the archive records: ${ratio(reading / firstView)} of it`);
console.log(`  joining them to the live state: ${ratio(joining / firstView)} of it`);
console.log(`  the figures over the joined history: ${ratio(joinedFigures / firstView)} of it`);
console.log(`archiving the whole history once / one commit on the typical year: ${ratio(archiveOnce / typicalCommit)}`);
if (archivedCommit / typicalCommit > COMMIT_GOAL) {
  console.log('commit goal missed');
  process.exitCode = 1;
}
