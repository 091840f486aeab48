// The one place that assigns markup to the document. Everything drawn passes through here, so
// the linter can forbid `innerHTML` and its relatives everywhere else. Only a `Markup` built by
// the escaping template (markup.js) is drawn: plain text is refused, since nothing says it was
// escaped.
//
// Usage: draw(element, html`…`) replaces the element's content (drawChanged(element, html`…`)
// only when it differs from what it drew there last); drawAfter(element, html`…`)
// appends markup at its end (an added row of an editor); update(element, html`…`) makes the
// element's content equal to the markup while keeping every element that is still there, so
// focus, selection, scroll and an open <details> stay where the user left them.
//
// update() matches elements by their `data-key` (a row carries its record's id), else by their
// id, else by their place among their siblings; a keyed element is kept, moved, inserted or
// removed as its record is.
//
// A redraw costs what changed: update() remembers, per element it draws, the text of each keyed
// piece (markup.js) last drawn there, and a piece drawn again exactly as before reaches the
// parser only as an empty element of its tag and key, marked kept, which leaves the element in
// the document untouched. Only the changed and new rows are parsed, and only they are walked.
import { Markup, escapeText, keyedPieces } from "./markup.js";
import { morphChildren } from "./morph.js";

const FIELDS = "input, select, textarea";
// A piece holding a field is always drawn again: the field's value lives in the element, not in
// its markup, and a redraw sets it back to the stored one.
const HOLDS_FIELD = /<(?:input|select|textarea)[\s>]/;
// The attribute of the stand-in for an element kept as it is.
const KEPT = "data-kept";

/**
 * The text of each keyed piece last drawn, per element drawn with `draw` or `update`. A piece
 * whose key appears twice is left out: which element stands for it would be a guess.
 * @type {WeakMap<Element, Map<string, string>>}
 */
const drawnPieces = new WeakMap();

// The text `drawChanged` last drew, per element.
/** @type {WeakMap<Element, string>} */
const drawnTexts = new WeakMap();

/**
 * Whether the element in the document stays as it is, without a look inside: its piece was drawn
 * exactly as last time (its stand-in says so), or it was parsed equal to what is there (the
 * engine compares the two trees faster than a walk in script), unless it is or holds a field (a
 * field's value lives in the element, not in its markup, and a redraw sets it). An open
 * <details> stays open (and a closed one closed) as the user left it.
 * @param {Element} from
 * @param {Element} to
 */
function kept(from, to) {
  if (to.hasAttribute(KEPT)) return true;
  if (from.tagName === "DETAILS")
    /** @type {HTMLDetailsElement} */ (to).open = /** @type {HTMLDetailsElement} */ (from).open;
  return from.isEqualNode(to) && !from.matches(FIELDS) && !from.querySelector(FIELDS);
}

/**
 * The text of each keyed piece of the markup by its key, those of a repeated key left out.
 * @param {Markup} markup
 * @param {import("./markup.js").KeyedPiece[]} pieces
 */
function piecesByKey(markup, pieces) {
  /** @type {Map<string, string>} */
  const texts = new Map();
  /** @type {Set<string>} */
  const repeated = new Set();
  for (const { key, start, end } of pieces) {
    if (texts.has(key)) repeated.add(key);
    texts.set(key, markup.text.slice(start, end));
  }
  for (const key of repeated) texts.delete(key);
  return texts;
}

/**
 * Something drew in `element` other than the update of an element holding it whose pieces are
 * remembered (a select put in a row's cell, a table filtered, the next page of a list appended).
 * There, the keyed elements holding what was drawn are forgotten, since they no longer stand as
 * their text says, and the pieces drawn are remembered as drawn. A remembered piece whose element
 * went away meanwhile is found out by the next update, which then draws the whole area.
 * @param {Element} element
 * @param {Map<string, string>} drawn  the text of each keyed piece drawn, by its key
 * @param {boolean} appended  whether it was added after the element's children, not put in their place
 */
function drewInside(element, drawn, appended) {
  /** @type {string[]} */
  const holders = [];
  for (let node = /** @type {Element | null} */ (element); node; node = node.parentElement) {
    const remembered = node !== element || appended ? drawnPieces.get(node) : undefined;
    if (remembered) {
      for (const key of holders) remembered.delete(key);
      for (const [key, text] of drawn) {
        // Appended next to an element of the same key, neither can be told apart any more.
        if (appended && remembered.has(key)) remembered.delete(key);
        else remembered.set(key, text);
      }
    }
    const key = node.getAttribute?.("data-key");
    if (key) holders.push(escapeText(key));
  }
}

/** @param {Element} element @param {Map<string, string>} drawn */
function remember(element, drawn) {
  if (drawn.size > 0) drawnPieces.set(element, drawn);
  else drawnPieces.delete(element);
}

/** @param {Markup} markup */
function textOf(markup) {
  if (!(markup instanceof Markup)) {
    throw new TypeError(`Only markup built with html\`…\` is drawn, not ${typeof markup}.`);
  }
  return markup.text;
}

/**
 * @param {Element} element
 * @param {Markup} markup
 */
export function draw(element, markup) {
  element.innerHTML = textOf(markup);
  drawnTexts.delete(element);
  const drawn = piecesByKey(markup, keyedPieces(markup));
  remember(element, drawn);
  drewInside(element, drawn, false);
}

/**
 * Draws as `draw` does, unless the text is the very one `drawChanged` last drew in the element:
 * for a part of the page drawn again on every redraw and seldom changed (the navigation, the
 * business's name), which would otherwise be styled and laid out again for nothing. Only for an
 * element that nothing else draws in.
 * @param {Element} element
 * @param {Markup} markup
 */
export function drawChanged(element, markup) {
  const text = textOf(markup);
  if (drawnTexts.get(element) === text) return;
  draw(element, markup);
  drawnTexts.set(element, text);
}

/**
 * @param {Element} element
 * @param {Markup} markup
 */
export function drawAfter(element, markup) {
  element.insertAdjacentHTML("beforeend", textOf(markup));
  drewInside(element, piecesByKey(markup, keyedPieces(markup)), true);
}

/**
 * @param {Element} element
 * @param {Markup} markup
 */
export function update(element, markup) {
  const text = textOf(markup);
  const pieces = keyedPieces(markup);
  const texts = piecesByKey(markup, pieces);
  const before = drawnPieces.get(element);
  // Forgotten first: should the parser or the morph fail, nothing is remembered that was not drawn.
  drawnPieces.delete(element);
  let parsed = text;
  if (before) {
    parsed = "";
    let at = 0;
    for (const { key, tag, start, end } of pieces) {
      const piece = texts.get(key);
      if (piece === undefined || before.get(key) !== piece || HOLDS_FIELD.test(piece)) continue;
      parsed += `${text.slice(at, start)}<${tag} data-key="${key}" ${KEPT}></${tag}>`;
      at = end;
    }
    parsed += text.slice(at);
  }
  const template = element.ownerDocument.createElement("template");
  template.innerHTML = parsed;
  const next = /** @type {Element} */ (element.cloneNode(false));
  next.append(template.content);
  morphChildren(element, next, { keep: kept });
  // A stand-in whose element was no longer in the document (something else removed it) kept
  // nothing and stands there empty: the area is then drawn again from its whole text.
  if (before && element.querySelector(`[${KEPT}]`)) {
    update(element, markup);
    return;
  }
  remember(element, texts);
  drewInside(element, texts, false);
}
