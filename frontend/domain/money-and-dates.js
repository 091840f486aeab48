// Numbers, amounts, calendar days and the small fixed tables every rule shares.
// Amounts are reais held in doubles (the stored format); sums are made in whole
// centavos through toCentavos/fromCentavos so that 0.1 + 0.2 never leaks out.

import { systemClock } from './clock.js';
import { MAX } from './limits.js';

export { MAX, hasAtMostTwoDecimals } from './limits.js';

/** @typedef {import('./clock.js').Clock} Clock */

/** Unit codes: their base unit and the factor that turns a quantity into that base. */
export const units = deepFreeze({
  g: { base: 'g', factor: 1 },
  kg: { base: 'g', factor: 1000 },
  ml: { base: 'ml', factor: 1 },
  l: { base: 'ml', factor: 1000 },
  un: { base: 'un', factor: 1 },
  h: { base: 'h', factor: 1 },
});

/** Payment codes and the labels shown for them. */
export const paymentMethods = deepFreeze({
  '': 'Não informado',
  cash: 'Dinheiro',
  pix: 'Pix',
  card: 'Cartão',
});

/** @type {ReadonlySet<unknown>} */
export const BASE_UNITS = new Set(['g', 'ml', 'un', 'h']);

/** @type {ReadonlySet<unknown>} */
const PAYMENT_CODES = new Set(Object.keys(paymentMethods));

/**
 * @template T
 * @param {T} value
 * @returns {T}
 */
function deepFreeze(value) {
  for (const inner of Object.values(/** @type {object} */ (value))) {
    if (inner && typeof inner === 'object') deepFreeze(inner);
  }
  return Object.freeze(value);
}

/**
 * True when value is a finite number with min <= value <= max.
 * @param {unknown} value
 * @param {number} [min]
 * @param {number} [max]
 * @returns {value is number}
 */
export function validNumber(value, min = 0, max = MAX) {
  return typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;
}

/**
 * True when value is a whole number with min <= value <= max.
 * @param {unknown} value
 * @param {number} min
 * @param {number} max
 * @returns {value is number}
 */
export function validInteger(value, min, max) {
  return Number.isInteger(value) && /** @type {number} */ (value) >= min && /** @type {number} */ (value) <= max;
}

/**
 * @param {unknown} code
 * @returns {code is keyof typeof units}
 */
export function isUnitCode(code) {
  return typeof code === 'string' && Object.hasOwn(units, code);
}

/**
 * @param {unknown} code
 * @returns {code is string}
 */
export function isPaymentCode(code) {
  return PAYMENT_CODES.has(code);
}

const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;
const MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** @param {number} year */
function isLeapYear(year) {
  return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
}

/**
 * True when value is YYYY-MM-DD naming a real Gregorian day (years 0000 to 9999).
 * @param {unknown} value
 * @returns {value is string}
 */
export function validDate(value) {
  if (typeof value !== 'string' || value.length !== 10 || !DATE_SHAPE.test(value)) return false;
  const year = Number(value.slice(0, 4));
  const month = Number(value.slice(5, 7));
  const day = Number(value.slice(8, 10));
  if (month < 1 || month > 12 || day < 1) return false;
  const length = month === 2 && isLeapYear(year) ? 29 : MONTH_LENGTHS[month - 1];
  return day <= length;
}

/** @param {number} value @param {number} width */
function pad(value, width) {
  return String(value).padStart(width, '0');
}

/**
 * Formats the calendar fields of a date as YYYY-MM-DD.
 * @param {number} year @param {number} month 1-based @param {number} day
 */
export function formatDay(year, month, day) {
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

/**
 * The day `days` calendar days before `day` (YYYY-MM-DD). Calendar arithmetic is done
 * on UTC fields, where no daylight-saving change can move the result to another day.
 * @param {string} day
 * @param {number} days
 */
export function daysBefore(day, days) {
  const date = new Date(0);
  date.setUTCFullYear(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)) - days);
  return formatDay(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}

/**
 * Rounds an amount to centavos. The 2^-52 nudge makes amounts typed as x.xx5 round up
 * (1.005 gives 1.01) although their double lies a hair below the half centavo.
 * @param {number} value
 */
export function money(value) {
  return Math.round((value + Number.EPSILON) * 100) / 100;
}

/**
 * Plain centavo rounding, without the nudge of `money` (1.005 gives 100).
 * @param {number} value reais
 * @returns {number} whole centavos
 */
export function toCentavos(value) {
  return Math.round(value * 100);
}

/**
 * @param {number} centavos whole centavos
 * @returns {number} reais
 */
export function fromCentavos(centavos) {
  return centavos / 100;
}


/**
 * Product and material names are compared trimmed and lower-cased by Brazilian rules.
 * @param {string} name
 */
export function normalizeName(name) {
  return name.trim().toLocaleLowerCase('pt-BR');
}

/**
 * Today's date text, read from the clock.
 * @param {Clock} [clock]
 */
export function today(clock = systemClock) {
  return clock.today();
}

/**
 * The date text of the local day `days` days before today.
 * @param {number} days
 * @param {Clock} [clock]
 */
export function dateAgo(days, clock = systemClock) {
  return daysBefore(clock.today(), days);
}

/**
 * A new identifier with the given prefix.
 * @param {string} prefix
 * @param {Clock} [clock]
 */
export function id(prefix, clock = systemClock) {
  return clock.id(prefix);
}

/**
 * @typedef {object} Period
 * @property {'today' | 'month' | 'all' | 'week'} mode
 * @property {string} start first day included, or '' for an open start
 * @property {string} end last day included, or '' for an open end
 */

/**
 * The period presets; any unknown mode falls back to the last seven days.
 * @param {unknown} mode
 * @param {Clock} [clock]
 * @returns {Period}
 */
export function periodRange(mode, clock = systemClock) {
  const day = clock.today();
  if (mode === 'today') return { mode, start: day, end: day };
  if (mode === 'month') return { mode, start: `${day.slice(0, 8)}01`, end: day };
  if (mode === 'all') return { mode, start: '', end: '' };
  return { mode: 'week', start: daysBefore(day, 6), end: day };
}
