// Which product rows the sale editor draws. Its list is paged like every long list, but a row
// the user ticked is always drawn, hidden while the search or "Só selecionados" leaves it out:
// the order is read from the ticked rows of the form, so a product chosen beyond the page, or
// out of sight of the search, keeps its quantity and origin.

/**
 * @typedef {object} Listing
 * @property {{index: number, hidden: boolean}[]} drawn  the rows drawn, in the order of the list
 * @property {number} matches  how many rows pass the search and the toggle
 * @property {number} visible  how many of the rows drawn show
 */

/**
 * The rows drawn: the first `shown` that pass, every ticked row, and the rows `kept` from the
 * last drawing (a page listed stays listed when a row is ticked or the next page is asked for).
 * @param {readonly {search: string}[]} rows  the editor's rows, `search` lower-cased
 * @param {object} view
 * @param {string} view.query  the search, lower-cased
 * @param {boolean} view.onlySelected  "Só selecionados": only ticked rows pass
 * @param {ReadonlySet<number>} view.ticked  the indices of the ticked rows
 * @param {number} view.shown  how many of the rows that pass the pages list
 * @param {ReadonlySet<number>} [view.kept]  the indices of rows drawn before that stay drawn
 * @returns {Listing}
 */
export function listedRows(rows, { query, onlySelected, ticked, shown, kept = new Set() }) {
  /** @type {Listing["drawn"]} */
  const drawn = [];
  let matches = 0;
  let visible = 0;
  rows.forEach((row, index) => {
    const passes = row.search.includes(query) && (!onlySelected || ticked.has(index));
    if (passes) matches += 1;
    if (!((passes && matches <= shown) || ticked.has(index) || kept.has(index))) return;
    drawn.push({ index, hidden: !passes });
    if (passes) visible += 1;
  });
  return { drawn, matches, visible };
}
