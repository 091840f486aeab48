// Markup that escapes by default.
//
// Usage:
//   import { html } from "../markup.js";
//   html`<li data-id="${product.id}">${product.name}</li>`        every value is escaped
//   html`<ul>${products.map((p) => html`<li>${p.name}</li>`)}</ul>`  arrays join; Markup stays as built
//   html`<p>${raw(checkedProgramText)}</p>`                          the rare "already built" marker
//
// Every interpolated value is escaped for content and for a quoted attribute value, unless it
// is a `Markup` (what `html`, `raw`, `esc` and the builders of builders.js return). null,
// undefined and false give nothing, so `${condition && html`…`}` reads naturally. Always quote
// attribute values: an unquoted attribute is not made safe by escaping.
//
// A `Markup` turns into its text wherever a string is expected (`String(m)`, `+`, a plain
// template literal), but that text is no longer Markup: `draw` (draw.js), the one place that
// assigns markup to the document, refuses it. Build a whole piece with one template instead,
// joining its parts as an array.

// A NUL has no form in markup: the parser drops it from content and turns it into U+FFFD in
// attributes. It is shown as U+FFFD everywhere, so a field and the screen agree on what is there.
/** @type {Record<string, string>} */
/** @type {Record<string, string>} */
const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;", "\0": "\uFFFD" };
const SPECIAL = /[&<>"'\0]/g;
const HAS_SPECIAL = /[&<>"'\0]/;
const token = Symbol("markup");

/** Text known to be markup; made only by `html`, `raw` and `esc`. */
export class Markup {
  /**
   * @param {symbol} key
   * @param {string} text
   */
  constructor(key, text) {
    if (key !== token) throw new TypeError("Markup is made by html, raw or esc.");
    /** @readonly */
    this.text = text;
  }

  toString() {
    return this.text;
  }

  valueOf() {
    return this.text;
  }
}

/**
 * What the template and the builders return: a Markup, typed also as text so that it may stand
 * where text is read (a test's pattern match). Pieces joined with `+` are typed as plain text,
 * so the type checker refuses them where markup is drawn, as `draw` does at run time.
 * @typedef {Markup & string} Built
 */

/** @param {string} text @returns {Built} */
function built(text) {
  return /** @type {Built} */ (/** @type {unknown} */ (new Markup(token, text)));
}

/**
 * The text of a value with the five markup characters (and NUL) replaced; null and undefined give "".
 * @param {unknown} value
 */
export function escapeText(value) {
  const text = String(value ?? "");
  return HAS_SPECIAL.test(text) ? text.replace(SPECIAL, (char) => ESCAPES[char]) : text;
}

/**
 * The value escaped as markup text. Escaping a Markup again is harmless: it is kept as it is.
 * @param {unknown} value
 */
export function esc(value) {
  if (value instanceof Markup) return /** @type {Built} */ (/** @type {unknown} */ (value));
  return built(escapeText(value));
}

/**
 * Marks text the program built itself, and that cannot be a template, as markup. Never pass user
 * or stored text here.
 * @param {unknown} text
 */
export function raw(text) {
  return built(String(text ?? ""));
}

/** @param {unknown} value @returns {string} */
function piece(value) {
  if (value instanceof Markup) return value.text;
  if (value === null || value === undefined || value === false) return "";
  if (Array.isArray(value)) {
    let joined = "";
    for (const item of value) joined += piece(item);
    return joined;
  }
  return escapeText(value);
}

/**
 * The tagged template of the page's markup.
 * @param {TemplateStringsArray} strings
 * @param {...unknown} values
 * @returns {Built}
 */
export function html(strings, ...values) {
  let text = strings[0];
  for (let i = 0; i < values.length; i += 1) text += piece(values[i]) + strings[i + 1];
  return built(text);
}

/**
 * Joins pieces as `html` would, escaping the plain ones.
 * @param {unknown} values
 */
export function join(values) {
  return built(piece(values));
}
