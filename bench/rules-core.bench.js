// Benchmark of the core rules: validateState and each changing operation, as a ratio to
// one structuredClone of the same state measured in the same run. Goals: validateState
// at most 1.5, each operation at most 3, and no figure growing more than 12 times from
// 1,000 to 10,000 records.   Run: node bench/rules-core.bench.js
//
// Times are the process's CPU time (user + system, so collector threads count too), the
// best of several runs each started after a full collection: on a shared, busy machine
// that is far steadier than wall-clock time. The growth from 1,000 to 10,000 records is
// judged on the ratios, because every whole-state copy, the baseline included, grows
// faster than linearly once the state outgrows V8's young generation (objects that live
// through a copy are promoted at a cost that rises with the heap); the raw time growth is
// printed beside it.

import v8 from 'node:v8';
import vm from 'node:vm';

import { maximalState, stateOfSize, typicalState } from './state-generator.js';
import { saveBusiness, validateState } from '../frontend/domain/state.js';
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  materialUsage,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
} from '../frontend/domain/catalogue.js';
import { adjustInventory } from '../frontend/domain/inventory.js';
import { activeProducts, inventorySummary, status } from '../frontend/domain/costing.js';

v8.setFlagsFromString('--expose-gc');
const collect = vm.runInNewContext('gc');

function cpuMilliseconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

/** Best CPU milliseconds of `run` over at least 5 runs and 500 ms, after a warm-up. */
function measure(run) {
  run();
  let best = Infinity;
  let spent = 0;
  for (let runs = 0; runs < 5 || spent < 500; runs += 1) {
    collect();
    const start = cpuMilliseconds();
    run();
    const elapsed = cpuMilliseconds() - start;
    best = Math.min(best, elapsed);
    spent += elapsed;
  }
  return best;
}

/** The measured cases for one state; each case is a function of no arguments. */
function cases(state) {
  const unused = state.materials.find((material) => materialUsage(state, material.id).length === 0);
  const used = state.materials.find((material) => material.unit !== null && materialUsage(state, material.id).length > 0);
  const active = activeProducts(state);
  const recipe = active.find((product) => product.type === 'recipe');
  const afterMaterialDelete = deleteMaterial(state, unused.id);
  const switched = { ...used, unit: used.unit === 'h' ? 'un' : 'h', useUnit: undefined };
  delete switched.useUnit;
  return {
    validateState: () => validateState(state),
    saveBusiness: () => saveBusiness(state, { business: 'Outro nome' }),
    'changeMaterial (base change)': () => changeMaterial(state, switched),
    deleteMaterial: () => deleteMaterial(state, unused.id),
    restoreLastMaterial: () => restoreLastMaterial(afterMaterialDelete),
    deleteProduct: () => deleteProduct(state, active[0].id),
    restoreLastProduct: () => restoreLastProduct(state),
    deleteRecipe: () => deleteRecipe(state, recipe.id),
    restoreLastRecipe: () => restoreLastRecipe(state),
    adjustInventory: () => adjustInventory(state, active[0].id, 'shelf', 1),
    'status of every product': () => state.products.forEach((product) => status(state, product)),
    inventorySummary: () => inventorySummary(state),
  };
}

/** Milliseconds of structuredClone and of every case. */
function figures(state) {
  const clone = measure(() => structuredClone(state));
  const times = Object.fromEntries(Object.entries(cases(state)).map(([name, run]) => [name, measure(run)]));
  return { clone, times };
}

const GOALS = { validateState: 1.5 };
const QUERIES = new Set(['status of every product', 'inventorySummary']);

function goalOf(name) {
  if (QUERIES.has(name)) return null;
  return GOALS[name] ?? 3;
}

function report(title, state) {
  const { clone, times } = figures(state);
  const ratios = Object.fromEntries(Object.entries(times).map(([name, ms]) => [name, ms / clone]));
  console.log(`\n${title}: structuredClone ${clone.toFixed(1)} ms`);
  let met = true;
  for (const [name, ms] of Object.entries(times)) {
    const ratio = ms / clone;
    const goal = goalOf(name);
    const verdict = goal === null ? '(query, no goal)' : ratio <= goal ? `ok (goal ${goal})` : `OVER goal ${goal}`;
    if (goal !== null && ratio > goal) met = false;
    console.log(`  ${name.padEnd(30)} ${ratio.toFixed(3).padStart(7)} × clone  ${ms.toFixed(2).padStart(9)} ms  ${verdict}`);
  }
  return { met, clone, times, ratios };
}

const typical = report('Typical year (5,500 sales, 60 products, 40 materials, 100 cash entries, 50 customers)', typicalState());
const maximal = report('Maximal state (every list at 10,000)', maximalState());
const small = report('1,000 records in every list', stateOfSize(1000));
console.log(
  `\nGrowth from 1,000 to 10,000 records (goal: ratio at most 12×); structuredClone itself grew ${(maximal.clone / small.clone).toFixed(1)}×`,
);
let growthMet = true;
for (const name of Object.keys(maximal.times)) {
  const growth = maximal.ratios[name] / small.ratios[name];
  const timeGrowth = maximal.times[name] / small.times[name];
  if (growth > 12) growthMet = false;
  console.log(
    `  ${name.padEnd(30)} ratio ${growth.toFixed(2).padStart(6)}×  time ${timeGrowth.toFixed(1).padStart(6)}×  ${growth <= 12 ? 'ok' : 'OVER'}`,
  );
}
console.log(`\nGoals ${typical.met && maximal.met && growthMet ? 'met' : 'NOT met'}.`);
