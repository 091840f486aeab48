// Numbers and percentages as Brazilians write them: decimal comma, thousands with a dot, and only
// the decimals the value needs (at most two): "30%", "12,5%", "30,25%". Every screen shows a
// percentage through this one module, so a fee, the goal and a margin read alike everywhere.

import { decimalFormat } from "../domain/decimal-format.js";

const MISSING = "—";

// "negative": a value that rounds to zero shows "0", never "-0".
const numberFormat = decimalFormat({ maximumFractionDigits: 2, signDisplay: "negative" });

/** @param {unknown} value */
function present(value) {
  return value !== null && value !== undefined && value !== "" && Number.isFinite(Number(value));
}

/**
 * A number as "1.234,5"; null, undefined, "" and non-numbers give "—".
 * @param {unknown} value
 */
export function number(value) {
  return present(value) ? numberFormat.format(Number(value)) : MISSING;
}

/**
 * A value given in percentage points (12.5, as the settings store it) as "12,5%".
 * @param {unknown} points
 */
export function percentPoints(points) {
  return present(points) ? `${numberFormat.format(Number(points))}%` : MISSING;
}

/**
 * A fraction (0.125, as the rules compute margins) as "12,5%".
 * @param {unknown} fraction
 */
export function percent(fraction) {
  // The format rounds to two decimals, so 0.0115 * 100 = 1.1500000000000001 still shows "1,15%".
  return present(fraction) ? percentPoints(Number(fraction) * 100) : MISSING;
}
