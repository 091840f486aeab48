// Which product rows the sale editor draws: a page of those that pass, and every ticked row,
// out of sight when the search or "Só selecionados" leaves it out.

import { test } from "node:test";
import assert from "node:assert/strict";

import { listedRows } from "../../frontend/app/screens/sale-listing.js";

// Six rows; the search "bolo" passes rows 0, 2 and 4.
const rows = ["bolo a", "torta a", "bolo b", "torta b", "bolo c", "pão"].map((search) => ({ search }));
const drawn = (listing) => listing.drawn.map(({ index, hidden }) => (hidden ? `(${index})` : String(index)));

test("a page of the rows that pass, and every ticked row, hidden when it does not pass", () => {
  const cases = [
    // query, only selected, ticked, shown, kept, drawn, matches, visible
    ["", false, [], 2, [], ["0", "1"], 6, 2],
    ["", false, [5], 2, [], ["0", "1", "5"], 6, 3],
    ["bolo", false, [], 2, [], ["0", "2"], 3, 2],
    ["bolo", false, [1], 2, [], ["0", "(1)", "2"], 3, 2],
    ["bolo", false, [4], 2, [], ["0", "2", "4"], 3, 3],
    ["bolo", false, [], 10, [], ["0", "2", "4"], 3, 3],
    ["", true, [3, 5], 1, [], ["3", "5"], 2, 2],
    ["torta", true, [3, 5], 1, [], ["3", "(5)"], 1, 1],
    // A row unticked under "Só selecionados" stays drawn, out of sight, until the next search.
    ["", true, [3], 1, [3, 5], ["3", "(5)"], 1, 1],
    // A page more keeps the rows drawn before it, one ticked beyond the pages among them.
    ["", false, [], 2, [0, 1, 5], ["0", "1", "5"], 6, 3],
  ];
  for (const [query, onlySelected, ticked, shown, kept, expected, matches, visible] of cases) {
    const listing = listedRows(rows, { query, onlySelected, ticked: new Set(ticked), shown, kept: new Set(kept) });
    const name = `"${query}" ${onlySelected ? "only selected " : ""}ticked ${ticked} shown ${shown} kept ${kept}`;
    assert.deepEqual(drawn(listing), expected, name);
    assert.deepEqual([listing.matches, listing.visible], [matches, visible], name);
  }
});
