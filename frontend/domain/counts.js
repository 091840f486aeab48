// A count with its noun in the right number, for every sentence that knows its count: "1 venda",
// "2 vendas", "0 vendas", "1.234 vendas". Brazilian usage puts zero and fractions in the plural;
// only one (or minus one) takes the singular.

import { decimalFormat } from './decimal-format.js';

const countFormat = decimalFormat({ maximumFractionDigits: 2 });

/**
 * Whether `count` takes the singular form.
 * @param {number | string} count
 */
export function isSingular(count) {
  return Math.abs(Number(count)) === 1;
}

/**
 * `one` or `many`, as `count` asks: plural("anterior", "anteriores", 2) is "anteriores".
 * @template T
 * @param {number | string} count
 * @param {T} one
 * @param {T} many
 * @returns {T}
 */
export function plural(count, one, many) {
  return isSingular(count) ? one : many;
}

/**
 * The count written the Brazilian way, then its noun: counted(3, "venda", "vendas") is "3 vendas".
 * @param {number | string} count
 * @param {string} one
 * @param {string} many
 */
export function counted(count, one, many) {
  return `${countFormat.format(Number(count))} ${plural(count, one, many)}`;
}
