// Numbers as the catalogue screens show and read them: pt-BR quantities, the cost per use,
// the two ways of comparing names in a search, and the reading of a typed number the way a
// Brazilian user means it.

import { decimalFormat } from "../domain/decimal-format.js";

const quantityFormat = decimalFormat({ maximumFractionDigits: 3 });
const costPerUseFormat = decimalFormat({ style: "currency", minimumFractionDigits: 2, maximumFractionDigits: 4 });
const wholeFormat = decimalFormat({ maximumFractionDigits: 0 });

/**
 * A quantity with thousands "." and decimal "," and at most three decimals (1.234,5).
 * @param {unknown} value
 */
export function quantity(value) {
  return quantityFormat.format(Number(value));
}

/**
 * A whole count in pt-BR form (1.000.000.000).
 * @param {unknown} value
 */
export function count(value) {
  return wholeFormat.format(Number(value));
}

/**
 * The cost of one base unit, with two to four decimals (R$ 0,04, R$ 3,3333); null gives "—".
 * @param {unknown} value
 */
export function costPerUse(value) {
  return value === null || value === undefined ? "—" : costPerUseFormat.format(Number(value));
}

/**
 * Lower-cased under pt-BR rules: the products screen's search folds case only.
 * @param {unknown} text
 */
export function lowerName(text) {
  return String(text ?? "").toLocaleLowerCase("pt-BR");
}

/**
 * Accents removed and lower-cased: the searches of materials and recipe cards.
 * @param {unknown} text
 */
export function foldName(text) {
  return lowerName(
    String(text ?? "")
      .normalize("NFD")
      .replace(/[\u0300-\u036f]/g, ""),
  );
}

export const NOT_A_NUMBER = "Informe um número válido, como 1.234,56.";
export const DOT_FOR_DECIMALS = "Use a vírgula para os centavos e o ponto para os milhares, como 1.234,56.";

// Digits grouped by thousands with a dot: 1.234.567.
const GROUPED = /^\d{1,3}(\.\d{3})+$/;

/**
 * A typed number read the way a Brazilian user means it: the comma is the decimal sign and the
 * dot groups thousands, so "1.234,56" and "1234,56" are 1234.56, "1.000" and "15.000" are whole
 * thousands and "12,5" is twelve and a half. A lone dot that cannot be a thousands dot ("12.5",
 * "1234.56", "0.125") can only be a decimal point and is read as one. Empty text gives null (an
 * unknown value, never 0). "1,234.56" and "1,234,567" group with commas, which no Brazilian
 * writes: they are refused with `DOT_FOR_DECIMALS` rather than guessed at; any other text that
 * is not one number is refused with `NOT_A_NUMBER`.
 * @param {unknown} text
 * @returns {number | null}
 */
export function readNumber(text) {
  const typed = String(text ?? "")
    .trim()
    .replace(/\s/g, "");
  if (typed === "") return null;
  const sign = typed.startsWith("-") ? -1 : 1;
  const body = typed.replace(/^[-+]/, "");
  if (!/^[\d.,]+$/.test(body) || !/\d/.test(body)) throw new Error(NOT_A_NUMBER);
  const comma = body.indexOf(",");
  if (comma >= 0 && (body.lastIndexOf(",") !== comma || body.lastIndexOf(".") > comma)) {
    const commaGrouped = /^\d{1,3}(,\d{3})+(\.\d+)?$/.test(body);
    throw new Error(commaGrouped ? DOT_FOR_DECIMALS : NOT_A_NUMBER);
  }
  let whole = comma >= 0 ? body.slice(0, comma) : body;
  let fraction = comma >= 0 ? body.slice(comma + 1) : null;
  if (fraction === null && /^\d*\.\d*$/.test(whole) && !/^[1-9]\d{0,2}\.\d{3}$/.test(whole)) {
    [whole, fraction] = whole.split(".");
  }
  if (whole.includes(".") && !GROUPED.test(whole)) throw new Error(NOT_A_NUMBER);
  if (fraction !== null && !/^\d+$/.test(fraction)) throw new Error(NOT_A_NUMBER);
  const digits = whole.replace(/\./g, "");
  const value = Number(`${digits || "0"}${fraction === null ? "" : `.${fraction}`}`);
  if (!Number.isFinite(value)) throw new Error(NOT_A_NUMBER);
  return sign * value;
}

/**
 * What `readNumber` makes of a text, or null when it is empty or refused: for previews while typing.
 * @param {unknown} text
 */
export function readNumberOrNull(text) {
  try {
    return readNumber(text);
  } catch {
    return null;
  }
}

const typedAmountFormat = decimalFormat({ minimumFractionDigits: 2, maximumFractionDigits: 2 });
const typedNumberFormat = decimalFormat({ maximumFractionDigits: 4 });

/**
 * A stored amount as a money field shows it for editing ("1.250,00"), in the form `readNumber`
 * reads back to the same value; null, undefined and "" give an empty field.
 * @param {unknown} value
 */
export function typedAmount(value) {
  return value === null || value === undefined || value === "" ? "" : typedAmountFormat.format(Number(value));
}

/**
 * A stored quantity or percentage as its field shows it for editing ("12,5", "1.000"); null gives "".
 * @param {unknown} value
 */
export function typedNumber(value) {
  return value === null || value === undefined || value === "" ? "" : typedNumberFormat.format(Number(value));
}
