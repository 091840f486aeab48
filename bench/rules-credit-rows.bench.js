// The due amount and credit status of every credit sale, as the sales table, the account
// dialog and the day dialog draw them, as a ratio to one structuredClone of the same state
// measured in the same run. The walk that rebuilds the paid map from every payment on each
// question is measured beside it, to show what answering from one map per state saves.
//   Run: node bench/rules-credit-rows.bench.js

import { maximalState, typicalState } from './state-generator.js';
import { creditDue, creditPaid } from '../frontend/domain/credit.js';
import { dueCentavos, paidCentavosBySale } from '../frontend/domain/receivables.js';

/** Mean milliseconds of `run` over at least `least` runs and 300 ms, after one warm-up. */
function measure(run, least = 3) {
  run();
  let runs = 0;
  const start = performance.now();
  while (runs < least || performance.now() - start < 300) {
    run();
    runs += 1;
  }
  return (performance.now() - start) / runs;
}

function statusOf(due, paid) {
  if (due === 0) return 'Quitado';
  return paid > 0 ? 'Parcialmente pago' : 'Pendente';
}

function rowsNow(state, sales) {
  // A fresh state object, as after each commit, so no answer is reused from an earlier run.
  const current = { ...state };
  return sales.map((sale) => statusOf(creditDue(current, sale), creditPaid(current, sale.id)));
}

function rowsRebuilt(state, sales) {
  return sales.map((sale) => {
    const due = dueCentavos(sale, paidCentavosBySale(state));
    return statusOf(due, paidCentavosBySale(state).get(sale.id) ?? 0);
  });
}

for (const [name, state] of [
  ['typical year', typicalState()],
  ['maximal state', maximalState()],
]) {
  const sales = state.sales.filter((sale) => sale.isCredit === true);
  const clone = measure(() => structuredClone(state));
  const now = measure(() => rowsNow(state, sales));
  console.log(`${name}: ${sales.length} credit sales, ${state.creditPayments.length} payments`);
  console.log(`  structuredClone (baseline)            ${clone.toFixed(1)} ms`);
  console.log(`  due and status of every credit sale   ${now.toFixed(2)} ms   ratio ${(now / clone).toFixed(3)}`);
  // The rebuilt walk is quadratic; one run of it on the maximal state takes tens of seconds.
  const sample = sales.slice(0, 1000);
  const rebuilt = (measure(() => rowsRebuilt(state, sample), 1) * sales.length) / sample.length;
  console.log(`  the same, map rebuilt per question   ~${rebuilt.toFixed(0)} ms   ratio ${(rebuilt / clone).toFixed(1)} (from ${sample.length} rows)`);
}
