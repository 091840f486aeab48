// The limits and fixed sets that the rules, the store and the screens share, kept in one
// place so a bound cannot differ between the rule that enforces it and the form that states it.

/** Upper bound of every number that has no bound of its own (counts, amounts, quantities). */
export const MAX = 1_000_000_000;

/** Units in one sale line, one purchase line or one recipe yield. */
export const UNIT_LIMIT = 1_000_000;

/** Rows of one supplier purchase. */
export const PURCHASE_ROW_LIMIT = 100;

/** Characters of a product or material name. */
export const NAME_LIMIT = 100;

/** The ways a payment can have been made (the empty "not informed" code excluded). */
export const PAID_METHODS = Object.freeze(['cash', 'pix', 'card']);

/** @type {ReadonlySet<unknown>} */
export const PAID_METHOD_SET = new Set(PAID_METHODS);

/** The `kind` of a backup of every business. */
export const BACKUP_KIND = 'quintara-multi-backup';

/**
 * Bytes of a backup file, as the host also counts them. A maximal installation (20 businesses
 * with every list full) makes a backup of 710 to 830 MB.
 */
export const BACKUP_MAX_BYTES = 1_000_000_000;

/** Records of each list of a business. */
export const LIST_LIMIT = 10_000;

/**
 * True when the value is a number with at most two decimals, read as whole centavos.
 * @param {unknown} value
 * @returns {value is number}
 */
export function hasAtMostTwoDecimals(value) {
  return typeof value === 'number' && Math.round(value * 100) / 100 === value;
}
