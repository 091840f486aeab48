// The one place that assigns markup to the document. Everything drawn passes through here, so
// the linter can forbid `innerHTML` and its relatives everywhere else. Only a `Markup` built by
// the escaping template (markup.js) is drawn: plain text is refused, since nothing says it was
// escaped.
//
// Usage: draw(element, html`…`) replaces the element's content; drawAfter(element, html`…`)
// appends markup at its end (an added row of an editor); update(element, html`…`) makes the
// element's content equal to the markup while keeping every element that is still there, so
// focus, selection, scroll and an open <details> stay where the user left them.
//
// update() matches elements by their `data-key` (a row carries its record's id), else by their
// id, else by their place among their siblings; a keyed element is kept, moved, inserted or
// removed as its record is.
import morphdom from "morphdom";
import { Markup } from "./markup.js";

const FIELDS = "input, select, textarea";

/** @param {Node} node */
function keyOf(node) {
  if (node.nodeType !== 1) return undefined;
  const element = /** @type {Element} */ (node);
  return element.getAttribute("data-key") || element.id || undefined;
}

/**
 * A keyed element drawn exactly as before is left alone without a walk through it, unless it
 * holds a field: a field's value lives in the element, not in its markup, and a redraw sets it.
 * An open <details> stays open (and a closed one closed) as the user left it.
 * @param {Element} from
 * @param {Element} to
 */
function beforeUpdate(from, to) {
  if (from.tagName === "DETAILS")
    /** @type {HTMLDetailsElement} */ (to).open = /** @type {HTMLDetailsElement} */ (from).open;
  if (from.hasAttribute("data-key") && from.isEqualNode(to) && !from.querySelector(FIELDS)) return false;
  return true;
}

/**
 * Marks the place of each keyed element that the update adds before a kept one (a sale booked at
 * the top of the register) with an empty element of its key. Without it the morph, finding no
 * element of that key, would move every following row behind the new one, losing their focus
 * and laying them all out again.
 * @param {Element} element the area in the document
 * @param {Element} next the same area as it is to become
 */
function markInsertions(element, next) {
  /** @type {Map<string, Element>} */
  const kept = new Map();
  for (const old of element.querySelectorAll("[data-key]")) kept.set(old.getAttribute("data-key") ?? "", old);
  if (kept.size === 0) return;
  for (const added of next.querySelectorAll("[data-key]")) {
    const key = added.getAttribute("data-key") ?? "";
    if (kept.has(key)) continue;
    let after = added.nextElementSibling;
    while (after && !kept.has(after.getAttribute("data-key") ?? "")) after = after.nextElementSibling;
    const anchor = after && kept.get(after.getAttribute("data-key") ?? "");
    if (!anchor) continue;
    const place = element.ownerDocument.createElement(added.tagName);
    place.setAttribute("data-key", key);
    anchor.before(place);
    kept.set(key, place);
  }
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
}

/**
 * @param {Element} element
 * @param {Markup} markup
 */
export function drawAfter(element, markup) {
  element.insertAdjacentHTML("beforeend", textOf(markup));
}

/**
 * @param {Element} element
 * @param {Markup} markup
 */
export function update(element, markup) {
  const text = textOf(markup);
  const template = element.ownerDocument.createElement("template");
  template.innerHTML = text;
  const next = /** @type {Element} */ (element.cloneNode(false));
  next.append(template.content);
  markInsertions(element, next);
  morphdom(element, next, { childrenOnly: true, getNodeKey: keyOf, onBeforeElUpdated: beforeUpdate });
}
