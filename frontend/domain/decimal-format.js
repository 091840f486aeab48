// Numbers written the Brazilian way ("1.234,56", "R$ 1.234,56") without the engine's Intl
// formatters. The first number or date formatter a page builds costs the web view tens of
// milliseconds of locale set-up, paid before the first screen can be drawn; these few patterns
// are simple enough to write by hand, and they give exactly what Intl.NumberFormat("pt-BR")
// gives for the same options.
//
// Usage: decimalFormat({ maximumFractionDigits: 2 }).format(1234.5)  →  "1.234,5"
//   options: minimumFractionDigits (0), maximumFractionDigits (3, or 2 for currency),
//   useGrouping (true), style "currency" (BRL only), signDisplay "auto" or "negative".
//
// Like Intl, a value is rounded from its shortest decimal form (1.005 is "1,01" at two
// decimals, not "1,00" as toFixed gives), half away from zero. A value beyond what that form
// writes without an exponent (1e21 and above), or one that is not finite, is formatted by
// Intl itself, built on first need.

const GROUP = '.';
const DECIMAL = ',';
const CURRENCY_PREFIX = 'R$\u00a0';

/**
 * The digits of a finite, non-negative number's shortest decimal form, without an exponent:
 * [integer digits, fraction digits].
 * @param {number} value
 * @returns {[string, string]}
 */
function plainDigits(value) {
  const text = String(value);
  const exponentAt = text.indexOf('e');
  if (exponentAt < 0) {
    const point = text.indexOf('.');
    return point < 0 ? [text, ''] : [text.slice(0, point), text.slice(point + 1)];
  }
  // Only small values reach here (large ones go to Intl): "1.5e-7".
  const mantissa = text.slice(0, exponentAt).replace('.', '');
  const exponent = Number(text.slice(exponentAt + 1));
  return ['0', '0'.repeat(-exponent - 1) + mantissa];
}

/**
 * Rounds [integer, fraction] digits to at most `places` fraction digits, half away from zero.
 * @param {string} integer
 * @param {string} fraction
 * @param {number} places
 * @returns {[string, string]}
 */
function rounded(integer, fraction, places) {
  if (fraction.length <= places) return [integer, fraction];
  const kept = integer + fraction.slice(0, places);
  if (fraction.charCodeAt(places) < 53 /* "5" */) return [integer, fraction.slice(0, places)];
  // Add one to the last kept digit, carrying leftwards.
  const digits = kept.split('');
  let at = digits.length - 1;
  while (at >= 0 && digits[at] === '9') {
    digits[at] = '0';
    at -= 1;
  }
  if (at >= 0) digits[at] = String(Number(digits[at]) + 1);
  else digits.unshift('1');
  const all = digits.join('');
  const cut = all.length - places;
  return [all.slice(0, cut), all.slice(cut)];
}

/** @param {string} integer */
function grouped(integer) {
  let out = '';
  for (let end = integer.length; end > 0; end -= 3) {
    const start = Math.max(0, end - 3);
    out = end === integer.length ? integer.slice(start, end) : `${integer.slice(start, end)}${GROUP}${out}`;
  }
  return out;
}

/**
 * @typedef {object} DecimalOptions
 * @property {number} [minimumFractionDigits]
 * @property {number} [maximumFractionDigits]
 * @property {boolean} [useGrouping]
 * @property {"decimal" | "currency"} [style]
 * @property {"auto" | "negative"} [signDisplay]
 */

/**
 * A formatter with Intl.NumberFormat's `format` for the pt-BR patterns the page uses.
 * @param {DecimalOptions} [options]
 * @returns {{ format: (value: number) => string }}
 */
export function decimalFormat(options = {}) {
  const currency = options.style === 'currency';
  const minimum = options.minimumFractionDigits ?? (currency ? 2 : 0);
  const maximum = Math.max(minimum, options.maximumFractionDigits ?? (currency ? 2 : 3));
  const grouping = options.useGrouping !== false;
  const signOnlyWhenNegative = options.signDisplay === 'negative';
  /** @type {Intl.NumberFormat | null} */
  let intl = null;
  const intlFormat = (/** @type {number} */ value) => {
    intl ??= new Intl.NumberFormat('pt-BR', {
      ...(currency ? { style: 'currency', currency: 'BRL' } : {}),
      minimumFractionDigits: minimum,
      maximumFractionDigits: maximum,
      useGrouping: grouping,
      .../** @type {any} */ (signOnlyWhenNegative ? { signDisplay: 'negative' } : {}),
    });
    return intl.format(value);
  };

  /** @param {number} value */
  function format(value) {
    const number = Number(value);
    if (!Number.isFinite(number) || Math.abs(number) >= 1e21) return intlFormat(number);
    const negative = number < 0 || Object.is(number, -0);
    let [integer, fraction] = rounded(...plainDigits(Math.abs(number)), maximum);
    while (fraction.length > minimum && fraction.endsWith('0')) fraction = fraction.slice(0, -1);
    while (fraction.length < minimum) fraction += '0';
    const zero = /^0*$/.test(integer) && /^0*$/.test(fraction);
    const sign = negative && !(signOnlyWhenNegative && zero) ? '-' : '';
    const body = `${grouping ? grouped(integer) : integer}${fraction ? DECIMAL + fraction : ''}`;
    return `${sign}${currency ? CURRENCY_PREFIX : ''}${body}`;
  }

  return { format };
}
