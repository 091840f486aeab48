// After a purchase costs more: the products that a dearer cost pushed below the margin goal, with
// the figures the owner needs to reprice them. Each figure is the costing rules' own.

import { activeProducts, costOf, margin, status, statusLabels, suggested } from './costing.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */

/**
 * The active products whose cost rose from `before` to `after` and that fell below the margin
 * goal with it, in list order.
 * @param {BusinessState} before
 * @param {BusinessState} after
 * @returns {{id: string, name: string, cost: number, price: number, suggested: number | null, margin: number | null}[]}
 */
export function newlyBelowGoal(before, after) {
  const earlier = new Map(before.products.map((product) => [product.id, product]));
  const fallen = [];
  for (const product of activeProducts(after)) {
    const previous = earlier.get(product.id);
    if (!previous || status(after, product) !== statusLabels.belowGoal) continue;
    if (status(before, previous) === statusLabels.belowGoal) continue;
    const costBefore = costOf(before, previous);
    const cost = costOf(after, product);
    if (costBefore === null || cost === null || !(cost > costBefore)) continue;
    fallen.push({
      id: product.id,
      name: product.name,
      cost,
      price: product.price,
      suggested: suggested(after, product),
      margin: margin(after, product),
    });
  }
  return fallen;
}
