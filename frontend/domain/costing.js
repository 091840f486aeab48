// Costing and pricing: what a unit of each product costs, the price that reaches the
// margin goal, the margin of the current price, and the value of the units on hand.
// Pure queries; null means "cannot be computed yet" and propagates upwards.

import { UNIT_LIMIT } from './limits.js';
import { MAX, isUnitCode, units, validInteger, validNumber } from './money-and-dates.js';
import { fail } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Material} Material */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').CostLine} CostLine */

export const messages = Object.freeze({
  purchase: 'Informe a quantidade inteira comprada e o valor total pago.',
});

export const statusLabels = Object.freeze({
  missingCost: 'Preencher custos',
  reviewCosts: 'Revisar custos',
  noPrice: 'Sem preço',
  belowGoal: 'Abaixo da meta',
  goalReached: 'Meta atingida',
});

/** @type {Readonly<Record<string, string>>} */
const UNIT_LABELS = Object.freeze({
  kg: 'kg — quilograma',
  g: 'g — grama',
  l: 'L — litro',
  ml: 'ml — mililitro',
  un: 'un — unidade',
  h: 'h — hora',
});

/**
 * The label of a unit code; any other value is its own label.
 * @template T
 * @param {T} code
 * @returns {string | T}
 */
export function unitLabel(code) {
  return typeof code === 'string' && Object.hasOwn(UNIT_LABELS, code) ? UNIT_LABELS[code] : code;
}

/**
 * The base unit in which cost lines give quantities of the material, or ''.
 * @param {Partial<Material>} material
 * @returns {string}
 */
export function materialBase(material) {
  if (material.useUnit) return material.useUnit;
  return isUnitCode(material.unit) ? units[material.unit].base : '';
}

/**
 * Cost of one base unit (g, ml, un or h) of the material, or null.
 * @param {Partial<Material>} material
 * @returns {number | null}
 */
export function unitCost(material) {
  const { total, quantity, unit } = material;
  if (total == null || quantity == null || !isUnitCode(unit)) return null;
  return total / (quantity * units[unit].factor);
}

/**
 * Cost of one unit of a purchase of `quantity` units for `total`, unrounded.
 * @param {unknown} quantity
 * @param {unknown} total
 * @returns {number | null}
 */
export function purchaseUnitCost(quantity, total) {
  if (quantity == null && total == null) return null;
  if (!validInteger(quantity, 1, UNIT_LIMIT) || !validNumber(total, 0, MAX)) fail(messages.purchase);
  return total / quantity;
}

// Finding a material by id without scanning the whole list on every query. The page
// asks for costs product by product over the same materials list, so the index is kept
// per list object; every hit is checked against the list itself, so a list changed in
// place can never give a stale answer (a failed check rebuilds the index).
/** @type {WeakMap<object, Map<string, number>>} */
const materialIndexes = new WeakMap();

/** @param {readonly Material[]} materials */
function indexMaterials(materials) {
  /** @type {Map<string, number>} */
  const index = new Map();
  for (let i = 0; i < materials.length; i += 1) {
    const id = materials[i]?.id;
    if (!index.has(id)) index.set(id, i);
  }
  materialIndexes.set(materials, index);
  return index;
}

/**
 * @param {readonly Material[]} materials
 * @param {string} id
 * @returns {Material | undefined}
 */
export function findMaterial(materials, id) {
  const index = materialIndexes.get(materials);
  if (index !== undefined) {
    const position = index.get(id);
    if (position !== undefined && materials[position]?.id === id) return materials[position];
  }
  const position = indexMaterials(materials).get(id);
  return position === undefined ? undefined : materials[position];
}

/**
 * The sum of unitCost × quantity over the lines, added to `start`; null as soon as a
 * line cannot be costed.
 * @param {readonly Material[]} materials
 * @param {readonly CostLine[]} lines
 * @param {number} start
 */
function linesCost(materials, lines, start) {
  let cost = start;
  for (const line of lines) {
    const material = findMaterial(materials, line.materialId);
    if (material === undefined || line.quantity === null) return null;
    const perUnit = unitCost(material);
    if (perUnit === null) return null;
    cost += perUnit * line.quantity;
  }
  return cost;
}

/**
 * Cost of one unit of the product, unrounded, or null.
 * @param {BusinessState} state
 * @param {Product} product
 * @returns {number | null}
 */
export function costOf(state, product) {
  if (product.type === 'recipe') {
    if (product.recipe.length === 0) return null;
    return linesCost(state.materials, product.recipe, 0);
  }
  if (product.cost === null) return null;
  return linesCost(state.materials, product.additionalCosts ?? [], product.cost);
}

/**
 * Fixed monthly expenses as a percentage of the expected revenue (0 without revenue).
 * @param {BusinessState} state
 */
export function overhead(state) {
  const { revenue, expenses } = state.settings;
  if (!(revenue > 0)) return 0;
  let sum = 0;
  for (const expense of expenses) sum += expense.value;
  return (sum / revenue) * 100;
}

/**
 * Fees plus overhead, in percent.
 * @param {BusinessState} state
 */
export function rates(state) {
  return state.settings.fees + overhead(state);
}

/**
 * The price whose remainder after fees, overhead and the margin goal is exactly the
 * cost, rounded up to the centavo; null when it cannot exist or the cost is unknown.
 * @param {BusinessState} state
 * @param {Product} product
 * @returns {number | null}
 */
export function suggested(state, product) {
  const share = (rates(state) + state.settings.goal) / 100;
  const cost = costOf(state, product);
  if (share >= 1 || cost === null) return null;
  const price = cost / (1 - share);
  // A price a hair above a whole centavo is floating-point error, not another centavo.
  return Math.max(0, Math.ceil((price - 1e-9) * 100) / 100);
}

/**
 * The share of the current price left after fees, overhead and cost; null without a
 * price or a cost.
 * @param {BusinessState} state
 * @param {Product} product
 * @returns {number | null}
 */
export function margin(state, product) {
  if (!(product.price > 0)) return null;
  const cost = costOf(state, product);
  if (cost === null) return null;
  return 1 - rates(state) / 100 - cost / product.price;
}

/**
 * The status label of a product against the margin goal.
 * @param {BusinessState} state
 * @param {Product} product
 * @returns {string}
 */
export function status(state, product) {
  if (costOf(state, product) === null) return statusLabels.missingCost;
  if (suggested(state, product) === null) return statusLabels.reviewCosts;
  if (!(product.price > 0)) return statusLabels.noPrice;
  const value = /** @type {number} */ (margin(state, product));
  // Falling short of the goal by less than a hundred-millionth of a point still reaches it.
  if (value * 100 + 1e-8 < state.settings.goal) return statusLabels.belowGoal;
  return statusLabels.goalReached;
}

/**
 * The products that are not archived, in list order.
 * @param {BusinessState} state
 * @returns {Product[]}
 */
export function activeProducts(state) {
  return state.products.filter((product) => product.archived !== true);
}

/**
 * @typedef {object} InventoryRow
 * @property {number | null} invested what the units cost (null when a cost is missing)
 * @property {number} advertised what they would bring at their advertised prices
 * @property {number} count units
 */

/**
 * @typedef {object} InventorySummary
 * @property {InventoryRow} stock
 * @property {InventoryRow} shelf
 * @property {number | null} invested
 * @property {number} advertised
 * @property {number} count
 */

/**
 * Values of the units in the stockroom and on the shelf of the active products.
 * @param {BusinessState} state
 * @returns {InventorySummary}
 */
export function inventorySummary(state) {
  /** @type {InventoryRow} */
  const stock = { invested: 0, advertised: 0, count: 0 };
  /** @type {InventoryRow} */
  const shelf = { invested: 0, advertised: 0, count: 0 };
  for (const product of activeProducts(state)) {
    const cost = costOf(state, product);
    addUnits(stock, product.stock, product.price, cost);
    addUnits(shelf, product.shelf, product.price, cost);
  }
  return {
    stock,
    shelf,
    count: stock.count + shelf.count,
    advertised: stock.advertised + shelf.advertised,
    invested: stock.invested === null || shelf.invested === null ? null : stock.invested + shelf.invested,
  };
}

/**
 * @param {InventoryRow} row
 * @param {number} quantity
 * @param {number} price
 * @param {number | null} cost
 */
function addUnits(row, quantity, price, cost) {
  row.count += quantity;
  row.advertised += price * quantity;
  if (cost === null) {
    if (quantity > 0) row.invested = null;
  } else if (row.invested !== null) {
    row.invested += cost * quantity;
  }
}
