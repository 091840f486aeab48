// The catalogue's rules that the page calls with the real clock, bound to it here.

import { systemClock } from './clock.js';
import { saveProduct } from './catalogue.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */

export const catalogueRules = Object.freeze({
  saveProduct: (/** @type {BusinessState} */ state, /** @type {string | null} */ id, /** @type {any} */ changes) =>
    saveProduct(state, id, changes, systemClock),
});
