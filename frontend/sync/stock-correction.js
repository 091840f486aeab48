// The correction a merge makes when two devices sold the same units: both sales stay, and the
// count of the place they came from is raised by what was missing, so it never goes below zero.
// The correction is a step of the replay only, listed for the user to review; no device makes
// it by hand.

import { MAX } from "../domain/limits.js";
import { draft, ownList, ownRecord, sealResult } from "../domain/state.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./rule-effects.js').Demand} Demand */
/** @typedef {{productId: string, name: string, origin: 'stock' | 'shelf', added: number}} Correction */

/**
 * What the state lacks for the demand: one correction per product and place short of units.
 * @param {BusinessState} state @param {Demand[]} demand
 * @returns {Correction[]}
 */
export function shortages(state, demand) {
  /** @type {Correction[]} */
  const missing = [];
  for (const { productId, origin, quantity } of demand) {
    const product = state.products.find((candidate) => candidate.id === productId && candidate.archived !== true);
    if (!product) continue;
    const onHand = product[origin];
    if (Number.isSafeInteger(onHand) && quantity > onHand && quantity <= MAX) {
      missing.push({ productId, name: product.name, origin, added: quantity - onHand });
    }
  }
  return missing;
}

/**
 * The state with the corrections made: each product's count raised by what it lacked.
 * @param {BusinessState} state @param {Correction[]} corrections
 * @returns {BusinessState}
 */
export function corrected(state, corrections) {
  const next = draft(state);
  for (const { productId, origin, added } of corrections) {
    const position = next.products.findIndex((product) => product.id === productId);
    const product = ownRecord(ownList(next, "products"), position);
    product[origin] += added;
  }
  return sealResult(next, state);
}
