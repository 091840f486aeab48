// The one place that assigns markup to the document. Everything drawn passes through here, so
// the linter can forbid `innerHTML` and its relatives everywhere else.
//
// Usage: draw(element, html`…`) replaces the element's content; drawAfter(element, html`…`)
// appends markup at its end (an added row of an editor).

/**
 * @param {Element} element
 * @param {import("./markup.js").Markup | string} markup
 */
export function draw(element, markup) {
  element.innerHTML = String(markup);
}

/**
 * @param {Element} element
 * @param {import("./markup.js").Markup | string} markup
 */
export function drawAfter(element, markup) {
  element.insertAdjacentHTML("beforeend", String(markup));
}
