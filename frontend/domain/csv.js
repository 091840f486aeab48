// Tables as Brazilian spreadsheets open them: fields split by ";", UTF-8 with a byte-order mark
// (without it, spreadsheets take the file for Latin-1 and garble every accent), days as
// dd/mm/aaaa, amounts with a decimal comma and no thousands separator. A text that a spreadsheet
// would take for a formula is written so that it stays text.

const BYTE_ORDER_MARK = '\uFEFF';
const LINE_END = '\r\n';
const NEEDS_QUOTES = /[;"\r\n]/;
// "=", "+", "-" and "@" start a formula; a tab or carriage return before them does as well.
const FORMULA_START = /^[=+\-@\t\r]/;

/** @typedef {'text' | 'date' | 'amount' | 'integer' | 'percent'} ColumnKind */
/** @typedef {{title: string, kind: ColumnKind}} Column */

/**
 * A text cell: a leading apostrophe keeps formula-looking text inert, and a field holding the
 * separator, a quote or a line break is quoted, its quotes doubled.
 * @param {string} text
 */
export function textField(text) {
  const inert = FORMULA_START.test(text) ? `'${text}` : text;
  return NEEDS_QUOTES.test(inert) ? `"${inert.replace(/"/g, '""')}"` : inert;
}

/** @param {string} date YYYY-MM-DD */
export function dateField(date) {
  return `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}`;
}

/**
 * An amount in reais with two decimals and a decimal comma, from whole centavos so that no
 * binary fraction shows.
 * @param {number} value
 */
export function amountField(value) {
  const centavos = Math.round(value * 100);
  const sign = centavos < 0 ? '-' : '';
  const whole = Math.abs(centavos);
  return `${sign}${Math.floor(whole / 100)},${String(whole % 100).padStart(2, '0')}`;
}

/**
 * A fraction as a percentage with one decimal and a comma (0.3521 gives "35,2").
 * @param {number} fraction
 */
export function percentField(fraction) {
  const tenths = Math.round(fraction * 1000);
  const sign = tenths < 0 ? '-' : '';
  const whole = Math.abs(tenths);
  return `${sign}${Math.floor(whole / 10)},${whole % 10}`;
}

/**
 * @param {unknown} value
 * @param {ColumnKind} kind
 */
function cell(value, kind) {
  if (value === null || value === undefined || value === '') return '';
  if (kind === 'date') return dateField(String(value));
  if (kind === 'amount') return amountField(Number(value));
  if (kind === 'percent') return percentField(Number(value));
  if (kind === 'integer') return String(Math.trunc(Number(value)));
  return textField(String(value));
}

/**
 * The file text of a table: the byte-order mark, the titles, then one line per row; every line
 * ends with CR LF. A missing value (null, undefined, '') is an empty field.
 * @param {Column[]} columns
 * @param {unknown[][]} rows
 */
export function csvText(columns, rows) {
  const lines = [columns.map((column) => textField(column.title)).join(';')];
  for (const row of rows) lines.push(columns.map((column, index) => cell(row[index], column.kind)).join(';'));
  return BYTE_ORDER_MARK + lines.join(LINE_END) + LINE_END;
}
