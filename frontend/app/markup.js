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
//
// A keyed piece is a template that opens one element with its key as the first value,
// html`<tr data-key="${record.id}" …>…</tr>`, and holds nothing after that element's end. Markup
// remembers where its keyed pieces lie (`keyedPieces`), through every template and array it is
// joined into, so a redraw (draw.js) can tell which records were drawn exactly as before
// without comparing any other text.

// A NUL has no form in markup: the parser drops it from content and turns it into U+FFFD in
// attributes. It is shown as U+FFFD everywhere, so a field and the screen agree on what is there.
/** @type {Record<string, string>} */
/** @type {Record<string, string>} */
const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;", "\0": "\uFFFD" };
const SPECIAL = /[&<>"'\0]/g;
const HAS_SPECIAL = /[&<>"'\0]/;
const token = Symbol("markup");

/**
 * Where the keyed pieces of a Markup lie: the Markup is one keyed piece (its key, already escaped
 * as drawn, its tag and where its element opens), or it holds Markups that have keyed pieces, as
 * a flat list of their offsets and themselves. Offsets are resolved only when asked for, so
 * joining rows into a table costs a reference per row, not a copy of its pieces.
 * @typedef {{key: string, tag: string, start: number} | Array<number | Markup>} Keyed
 */

/** @type {(markup: Markup) => Keyed | null} */
let keyedOf;

/** Text known to be markup; made only by `html`, `raw` and `esc`. */
export class Markup {
  /** @type {Keyed | null} */
  #keyed;

  static {
    keyedOf = (markup) => markup.#keyed;
  }

  /**
   * @param {symbol} key
   * @param {string} text
   * @param {Keyed | null} [keyed]
   */
  constructor(key, text, keyed = null) {
    if (key !== token) throw new TypeError("Markup is made by html, raw or esc.");
    /** @readonly */
    this.text = text;
    this.#keyed = keyed;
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

/** @param {string} text @param {Keyed | null} [keyed] @returns {Built} */
function built(text, keyed = null) {
  return /** @type {Built} */ (/** @type {unknown} */ (new Markup(token, text, keyed)));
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
 * Joins the items as `piece` does, noting in `holders` the offset (from `base`) and the Markup of
 * each item that has keyed pieces.
 * @param {unknown[]} items @param {number} base @param {Array<number | Markup>} holders
 */
function joinItems(items, base, holders) {
  let joined = "";
  for (const item of items) {
    if (item instanceof Markup) {
      if (keyedOf(item) !== null) holders.push(base + joined.length, item);
      joined += item.text;
    } else if (Array.isArray(item)) joined += joinItems(item, base + joined.length, holders);
    else joined += piece(item);
  }
  return joined;
}

// A template whose first text ends in `<tag data-key="` opens a keyed piece.
const KEYED_OPENING = /<([a-z][a-z0-9-]*) data-key="$/;
/** @type {WeakMap<TemplateStringsArray, {tag: string, start: number} | null>} */
const openings = new WeakMap();

/** @param {TemplateStringsArray} strings */
function openingOf(strings) {
  let opening = openings.get(strings);
  if (opening === undefined) {
    const match = strings.length > 1 ? KEYED_OPENING.exec(strings[0]) : null;
    opening = match ? { tag: match[1], start: match.index } : null;
    openings.set(strings, opening);
  }
  return opening;
}

/**
 * The tagged template of the page's markup.
 * @param {TemplateStringsArray} strings
 * @param {...unknown} values
 * @returns {Built}
 */
export function html(strings, ...values) {
  let text = strings[0];
  const opening = openingOf(strings);
  if (opening) {
    // The pieces inside a keyed piece are part of it: a redraw keeps or redraws it whole.
    const key = piece(values[0]);
    text += key + strings[1];
    for (let i = 1; i < values.length; i += 1) text += piece(values[i]) + strings[i + 1];
    return built(text, key ? { key, tag: opening.tag, start: opening.start } : null);
  }
  /** @type {Array<number | Markup> | null} */
  let holders = null;
  for (let i = 0; i < values.length; i += 1) {
    const value = values[i];
    if (value instanceof Markup) {
      if (keyedOf(value) !== null) (holders ??= []).push(text.length, value);
      text += value.text;
    } else if (Array.isArray(value)) {
      holders ??= [];
      text += joinItems(value, text.length, holders);
    } else text += piece(value);
    text += strings[i + 1];
  }
  return built(text, holders?.length ? holders : null);
}

/**
 * Joins pieces as `html` would, escaping the plain ones.
 * @param {unknown} values
 */
export function join(values) {
  /** @type {Array<number | Markup>} */
  const holders = [];
  const text = joinItems(Array.isArray(values) ? values : [values], 0, holders);
  return built(text, holders.length ? holders : null);
}

/**
 * @typedef {object} KeyedPiece
 * @property {string} key    the key as it stands in the text, escaped
 * @property {string} tag    the keyed element's tag
 * @property {number} start  where its element opens in the text
 * @property {number} end    where its piece ends
 */

/**
 * The outermost keyed pieces of the markup, in the order of its text.
 * @param {Markup} markup
 * @returns {KeyedPiece[]}
 */
export function keyedPieces(markup) {
  /** @type {KeyedPiece[]} */
  const pieces = [];
  collectPieces(markup, 0, pieces);
  return pieces;
}

/** @param {Markup} markup @param {number} base @param {KeyedPiece[]} pieces */
function collectPieces(markup, base, pieces) {
  const keyed = keyedOf(markup);
  if (keyed === null) return;
  if (!Array.isArray(keyed)) {
    pieces.push({ key: keyed.key, tag: keyed.tag, start: base + keyed.start, end: base + markup.text.length });
    return;
  }
  for (let i = 0; i < keyed.length; i += 2) {
    collectPieces(/** @type {Markup} */ (keyed[i + 1]), base + /** @type {number} */ (keyed[i]), pieces);
  }
}
