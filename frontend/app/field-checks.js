// The checks an editor runs on its fields before it hands anything to the rules. Each refusal
// names the field in its own sentence and says what is expected, so the person knows what to
// fix; the rules' own messages stay for data read from outside (a restored file).
//
// `label` is how the sentence names the field: the label shown on screen in quotes
// ("“Nome do negócio”") or a phrase that places it ("o nome da despesa 2").

import { MAX, NAME_LIMIT, UNIT_LIMIT, hasAtMostTwoDecimals } from "../domain/limits.js";
import { isBlankName } from "../domain/names.js";
import { cash, day } from "./builders.js";
import { DOT_FOR_DECIMALS, count, readNumber } from "./formats.js";
import { percentPoints } from "./numbers.js";

export const PERCENT_LIMIT = 99.99;

/**
 * A field's refusal. `field` points at the control, so the editor can show the sentence next
 * to it and put the focus there: the control's name (the `index`-th of the controls of that
 * name, for rows that repeat it), its id, or the element itself.
 */
export class FieldError extends Error {
  /** @param {string} message @param {string | Element} [field] @param {number} [index] */
  constructor(message, field = "", index = 0) {
    super(message);
    this.name = "FieldError";
    this.field = field;
    this.index = index;
  }
}

/**
 * @returns {never}
 * @param {string} message
 * @param {string | Element} field
 * @param {number} [index]
 */
function refuse(message, field, index = 0) {
  throw new FieldError(message, field, index);
}

/**
 * A name that shows something, trimmed, at most `limit` characters.
 * @param {unknown} text
 * @param {string} label
 */
export function checkName(text, label, { field = "", index = 0, limit = NAME_LIMIT } = {}) {
  const value = String(text ?? "").trim();
  if (isBlankName(value)) refuse(`Preencha ${label}: o campo está vazio ou tem só espaços.`, field, index);
  if (value.length > limit) refuse(`Preencha ${label} com até ${limit} caracteres.`, field, index);
  return value;
}

/**
 * @typedef {object} CheckOptions
 * @property {string | Element} [field] the control to point at (see FieldError)
 * @property {number} [index]
 * @property {string} [example] a number the sentence shows as the form expected
 * @property {number} [min]
 * @property {number} [max]
 * @property {boolean} [optional] empty text gives null instead of a refusal
 */

/**
 * The typed text as a number by the page's one reader (formats.js), null when empty; text that
 * is not a number is refused with a sentence that names the field.
 * @param {unknown} text @param {string} label @param {CheckOptions} [options]
 * @returns {number | null}
 */
export function readField(text, label, { field = "", index = 0, example = "1.234,56" } = {}) {
  try {
    return readNumber(text);
  } catch (failure) {
    if (/** @type {Error} */ (failure).message === DOT_FOR_DECIMALS) {
      refuse(`Preencha ${label} com vírgula para os centavos e ponto para os milhares, como ${example}.`, field, index);
    }
    return refuse(`Preencha ${label} com um número válido, como ${example}.`, field, index);
  }
}

/**
 * An amount in reais, from `min` to the rules' ceiling, with at most two decimals. Empty text is
 * refused, or gives null when `optional`.
 * @param {unknown} text @param {string} label @param {CheckOptions} [options]
 * @returns {number}
 */
export function checkAmount(text, label, { field = "", index = 0, min = 0, max = MAX, optional = false } = {}) {
  const value = readField(text, label, { field, index });
  if (value === null && optional) return /** @type {any} */ (null);
  if (value === null || value < min || value > max || !hasAtMostTwoDecimals(value)) {
    refuse(`Preencha ${label} com um valor de ${cash(min)} a ${cash(max)}, com até duas casas decimais.`, field, index);
  }
  return value;
}

/**
 * A percentage in points, from zero to `max`, with at most two decimals.
 * @param {unknown} text @param {string} label @param {CheckOptions} [options]
 * @returns {number}
 */
export function checkPercent(text, label, { field = "", index = 0, max = PERCENT_LIMIT } = {}) {
  const value = readField(text, label, { field, index, example: "12,5" });
  if (value === null || value < 0 || value > max || !hasAtMostTwoDecimals(value)) {
    refuse(`Preencha ${label} com um percentual de ${percentPoints(0)} a ${percentPoints(max)}.`, field, index);
  }
  return value;
}

/**
 * A whole count of units, from `min` to `max`.
 * @param {unknown} text @param {string} label @param {CheckOptions} [options]
 * @returns {number}
 */
export function checkCount(text, label, { field = "", index = 0, min = 1, max = UNIT_LIMIT } = {}) {
  const value = readField(text, label, { field, index, example: "12" });
  if (value === null || !Number.isInteger(value) || value < min || value > max) {
    refuse(`Preencha ${label} com um número inteiro de ${count(min)} a ${count(max)}.`, field, index);
  }
  return value;
}

/** The first day any date of the page may be: an earlier year is a mistyped one. */
export const EARLIEST_DATE = "2000-01-01";

/**
 * A date (YYYY-MM-DD, as a date field gives it) from 01/01/2000 to `latest` (YYYY-MM-DD), when
 * one is given.
 * @returns {string}
 * @param {unknown} text
 * @param {string} label
 */
export function checkDate(text, label, { field = "", latest = "" } = {}) {
  const value = String(text ?? "").trim();
  if (!/^\d{4}-\d{2}-\d{2}$/.test(value) || day(value) === "—") {
    refuse(`Preencha ${label} com uma data, como 31/12/2025.`, field);
  }
  if (value < EARLIEST_DATE) refuse(`Preencha ${label} com uma data a partir de ${day(EARLIEST_DATE)}.`, field);
  if (latest && value > latest) refuse(`Preencha ${label} com uma data até ${day(latest)}.`, field);
  return value;
}
