// Markup knows where its keyed pieces (one element opened with its key as first value) lie in
// its text, through every template and array that joins them, so a redraw can compare a row's
// text with the text it had last time.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esc, html, join, keyedPieces, raw } from "../../frontend/app/markup.js";

const row = (id, name) => html`<tr data-key="${id}"><td>${name}</td></tr>`;
const card = (id) => html`<article data-key="${id}"><h2>${id}</h2>${row(`${id}-inner`, "dentro")}</article>`;

// Each piece as the text it covers, with its key and tag.
const described = (markup) =>
  keyedPieces(markup).map(({ key, tag, start, end }) => ({ key, tag, text: markup.text.slice(start, end) }));
const expected = (...pieces) => pieces.map(([key, tag, markup]) => ({ key, tag, text: markup.text }));

test("keyed pieces are found where they lie, however deep the templates and arrays that hold them", () => {
  const a = row("a", "Bolo");
  const b = row("b", "Café & pão");
  const c = card("c");
  const cases = [
    ["one row", a, [["a", "tr", a]]],
    [
      "rows in a table",
      html`<table><tbody>${[a, b]}</tbody></table>`,
      [
        ["a", "tr", a],
        ["b", "tr", b],
      ],
    ],
    [
      "nested templates, arrays in arrays, values between and nothing in the gaps",
      html`<h1>${"Título"}</h1>${html`<p>${"x"}</p><tbody>${[[a, null], false, "<b>", [b]]}</tbody>`}<div>${c}</div>`,
      [
        ["a", "tr", a],
        ["b", "tr", b],
        ["c", "article", c],
      ],
    ],
    [
      "joined",
      join([a, "texto", b]),
      [
        ["a", "tr", a],
        ["b", "tr", b],
      ],
    ],
    ["a keyed piece holds its inner keyed pieces: only the outer one is listed", c, [["c", "article", c]]],
    [
      "text before the opening",
      html` <li data-key="${"k"}">um</li>`,
      [["k", "li", html`<li data-key="${"k"}">um</li>`]],
    ],
  ];
  for (const [name, markup, pieces] of cases) assert.deepEqual(described(markup), expected(...pieces), name);
});

test("a key is listed escaped, as it stands in the text", () => {
  const markup = html`<ul>${row(`a"<b>&'\0`, "x")}</ul>`;
  const [piece] = keyedPieces(markup);
  assert.equal(piece.key, "a&quot;&lt;b&gt;&amp;&#39;\uFFFD");
  assert.ok(markup.text.startsWith(`<tr data-key="${piece.key}">`, piece.start));
});

test("markup without a key first in its opening element, or with an empty key, has no keyed piece", () => {
  const cases = [
    html`<tr class="linha" data-key="${"a"}"><td>x</td></tr>`,
    html`<tr data-key="${""}"><td>x</td></tr>`,
    html`<tr data-id="${"a"}"></tr>`,
    html`<p>${'<tr data-key="a">'}</p>`,
    raw('<tr data-key="a"></tr>'),
    esc('<tr data-key="a">'),
    html`${[null, "a"]}`,
  ];
  for (const markup of cases) assert.deepEqual(keyedPieces(markup), [], markup.text);
});
