// The rules of the catalogue, costing, stock and business state as the page sees them:
// one object of members, joined with the receivables rules and the store into the page's
// `Quintara`. Rules that read the clock are bound to the real one here, with the page's
// own argument lists, so nothing the page passes can stand in for a clock.

import { systemClock } from './clock.js';
import {
  dateAgo,
  id,
  money,
  paymentMethods,
  periodRange,
  today,
  units,
  validDate,
  validNumber,
} from './money-and-dates.js';
import { saveBusiness, seed, validBusinessLogo, validateState } from './state.js';
import {
  activeProducts,
  costOf,
  inventorySummary,
  margin,
  materialBase,
  overhead,
  purchaseUnitCost,
  rates,
  status,
  suggested,
  unitCost,
  unitLabel,
} from './costing.js';
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  materialUsage,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
} from './catalogue.js';
import { adjustInventory } from './inventory.js';
import { listFill } from './list-limits.js';
import { saveSettings } from './settings.js';

export const coreRules = Object.freeze({
  validNumber,
  validDate,
  today: () => today(systemClock),
  dateAgo: (/** @type {number} */ days) => dateAgo(days, systemClock),
  periodRange: (/** @type {unknown} */ mode) => periodRange(mode, systemClock),
  id: (/** @type {string} */ prefix) => id(prefix, systemClock),
  money,
  units,
  paymentMethods,
  validBusinessLogo,
  saveBusiness,
  saveSettings,
  validateState,
  seed,
  unitLabel,
  materialBase,
  unitCost,
  purchaseUnitCost,
  costOf,
  overhead,
  rates,
  suggested,
  margin,
  status,
  activeProducts,
  inventorySummary,
  changeMaterial,
  materialUsage,
  deleteMaterial,
  restoreLastMaterial,
  deleteProduct,
  restoreLastProduct,
  deleteRecipe,
  restoreLastRecipe,
  adjustInventory,
  listFill,
});
