// Markup that escapes by default.
//
// Usage:
//   import { html, raw } from "../markup.js";
//   html`<li data-id="${product.id}">${product.name}</li>`        every value is escaped
//   html`<ul>${products.map((p) => html`<li>${p.name}</li>`)}</ul>`  arrays join; Markup stays as built
//   html`<p>${raw(trustedMarkupText)}</p>`                           the explicit "already built" marker
//
// Every interpolated value is escaped for content and for a quoted attribute value, unless it
// is a `Markup` (what `html`, `raw`, `esc` and the builders of builders.js return). null,
// undefined and false give nothing, so `${condition && html`…`}` reads naturally. Always quote
// attribute values: an unquoted attribute is not made safe by escaping.
//
// A `Markup` turns into its text wherever a string is expected (`String(m)`, `+`, a plain
// template literal), so older string-built screens keep working; the page draws either
// through `draw` (draw.js), the one place that assigns markup to the document.

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
const SPECIAL = /[&<>"']/g;
const HAS_SPECIAL = /[&<>"']/;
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

/** The text of a value with the five markup characters replaced; null and undefined give "". */
export function escapeText(value) {
  const text = String(value ?? "");
  return HAS_SPECIAL.test(text) ? text.replace(SPECIAL, (char) => ESCAPES[char]) : text;
}

/** The value escaped as markup text. Escaping a Markup again is harmless: it is kept as it is. */
export function esc(value) {
  if (value instanceof Markup) return value;
  return new Markup(token, escapeText(value));
}

/** Marks text the program built itself as markup. Never pass user or stored text here. */
export function raw(text) {
  return new Markup(token, String(text ?? ""));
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
 * @returns {Markup}
 */
export function html(strings, ...values) {
  let text = strings[0];
  for (let i = 0; i < values.length; i += 1) text += piece(values[i]) + strings[i + 1];
  return new Markup(token, text);
}

/** Joins pieces as `html` would, escaping the plain ones. */
export function join(values) {
  return new Markup(token, piece(values));
}
