// Stock adjustment: one product's count in one place, up or down by one unit, without
// a sale and without cash. It touches neither customers nor sales, so it skips the
// closing step and the state keeps its version.

import { MAX } from './money-and-dates.js';
import { draft, fail, ownList, ownRecord, sealResult } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */

export const messages = Object.freeze({
  badAdjustment: 'Ajuste de quantidade inválido.',
  productNotFound: 'Produto não encontrado.',
  outOfRange: 'A quantidade deve ficar entre zero e 1 bilhão.',
});

/**
 * @param {BusinessState} state
 * @param {string} productId
 * @param {unknown} location 'stock' or 'shelf'
 * @param {unknown} delta +1 or -1
 * @returns {BusinessState}
 */
export function adjustInventory(state, productId, location, delta) {
  if ((location !== 'stock' && location !== 'shelf') || (delta !== 1 && delta !== -1)) {
    fail(messages.badAdjustment);
  }
  const position = state.products.findIndex((product) => product.id === productId && product.archived !== true);
  if (position < 0) fail(messages.productNotFound);
  const count = state.products[position][location] + delta;
  if (!Number.isInteger(count) || count < 0 || count > MAX) fail(messages.outOfRange);
  const next = draft(state);
  ownRecord(ownList(next, 'products'), position)[location] = count;
  return sealResult(next, state);
}
