// Long lists a page at a time. The web view lays a table out whole, so a list of ten thousand
// rows drawn at once holds the window still for seconds: every list that can grow that long
// draws its first page, says how much of it is shown, and lists the next page on request.
//
// Usage: a list is named once, { name: "material", one: "material", many: "materiais" };
//   moreHTML(list, shown, total) is the line and the button under its first page (nothing when
//   every row is shown), its button dispatching `${name}-more` (or the list's `action`);
//   showMore(list, body, total, (from, to) => rows) appends the next page to the rows in `body`.
// Figures above a list count the whole list; only the rows are paged.
import { counted } from "../domain/counts.js";
import { drawAfter } from "./draw.js";
import { count } from "./formats.js";
import { html } from "./markup.js";

/**
 * One page of every list: enough to scroll through at once, few enough to draw in a blink.
 * Measured by bench/page-lists.bench.js.
 */
export const PAGE_ROWS = 200;

/**
 * @typedef {object} PagedList
 * @property {string} name  the list's name in the ids and the action of its line and button
 * @property {string} one   the noun of one row ("material")
 * @property {string} many  the noun of several rows ("materiais")
 * @property {(shown: number, total: number) => string} [listed]  the line, for a list that
 *           words it its own way (the sales register lists its latest rows)
 * @property {string} [action]  the action of its button, for lists of the same kind named
 *           each its own way (a picker on every row of an editor); `${name}-more` when absent
 */

/** @param {PagedList} list */
const actionOf = (list) => list.action ?? `${list.name}-more`;

/**
 * How many of `total` rows a list shows when `asked` were asked for: at least a page, and
 * never more than there are.
 * @param {unknown} asked
 * @param {number} total
 */
export function shownCount(asked, total) {
  const wanted = Number(asked);
  return Math.min(total, Number.isInteger(wanted) && wanted > PAGE_ROWS ? wanted : PAGE_ROWS);
}

/**
 * "Exibindo 200 de 10.000 materiais."
 * @param {PagedList} list @param {number} shown @param {number} total
 */
export function listedText(list, shown, total) {
  if (list.listed) return list.listed(shown, total);
  return `Exibindo ${count(shown)} de ${counted(total, list.one, list.many)}.`;
}

/**
 * "Mostrar mais 200 materiais", or fewer when fewer remain.
 * @param {PagedList} list @param {number} shown @param {number} total
 */
export function moreText(list, shown, total) {
  return `Mostrar mais ${counted(Math.min(PAGE_ROWS, total - shown), list.one, list.many)}`;
}

/**
 * The line under a list that shows only part of its rows, with the button that lists more;
 * `id`, when given, is the button's `data-id` (whose list it is).
 * @param {PagedList} list @param {number} shown @param {number} total @param {string} [id]
 */
export function moreHTML(list, shown, total, id = "") {
  if (shown >= total) return html``;
  return html`<div class="table-more" id="${list.name}-more"><span id="${list.name}-more-status" role="status">${listedText(list, shown, total)}</span><button type="button" class="button" data-action="${actionOf(list)}"${id && html` data-id="${id}"`}>${moreText(list, shown, total)}</button></div>`;
}

/**
 * Appends the next page after the rows already in `body` (its children) and brings the line up
 * to date. The button keeps the focus while more remain; once the last page is listed it goes
 * away, and the first of the rows just listed takes the focus it had.
 * @param {PagedList} list
 * @param {Element} body  the element whose children are the list's rows
 * @param {number} total  how many rows the whole list has
 * @param {(from: number, to: number) => import("./markup.js").Markup} rows  the rows [from, to)
 * @returns {number} how many rows are listed now
 */
export function showMore(list, body, total, rows) {
  const more = body.ownerDocument.getElementById(`${list.name}-more`);
  const listed = body.children.length;
  const shown = Math.min(total, listed + PAGE_ROWS);
  if (shown > listed) drawAfter(body, rows(listed, shown));
  if (shown < total) {
    const status = more?.querySelector(`#${list.name}-more-status`);
    const button = more?.querySelector(`[data-action='${actionOf(list)}']`);
    if (status) status.textContent = listedText(list, shown, total);
    if (button) button.textContent = moreText(list, shown, total);
    return shown;
  }
  more?.remove();
  const first = body.children[listed];
  const control = first?.matches(FOCUSABLE) ? first : first?.querySelector(FOCUSABLE);
  /** @type {HTMLElement | null | undefined} */ (control)?.focus();
  return shown;
}

const FOCUSABLE = "button:not(:disabled), a[href], select:not(:disabled), input:not(:disabled), summary";
