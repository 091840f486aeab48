// The slot of an area: the panels other documents add, drawn after the screen by the page's redraw.
import { test } from "node:test";
import assert from "node:assert/strict";
import { html } from "../../frontend/app/markup.js";
import { createSlots } from "../../frontend/app/slots.js";

test("an area's panels come in the order they arrived; another area has none", () => {
  const slots = createSlots();
  slots.fill("settings", "first", () => html`<section id="a">${"<b>"}</section>`);
  slots.fill("settings", "second", () => html`<section id="b"></section>`);
  assert.equal(String(slots.markup("settings")), '<section id="a">&lt;b&gt;</section><section id="b"></section>');
  assert.equal(String(slots.markup("sales")), "");
});

test("a panel filled again replaces itself, and each fill asks the page to redraw its area", () => {
  const slots = createSlots();
  const redrawn = [];
  slots.attach((area) => redrawn.push(area));
  slots.fill("settings", "card", () => html`<p>velho</p>`);
  slots.fill("settings", "card", () => html`<p>novo</p>`);
  assert.equal(String(slots.markup("settings")), "<p>novo</p>");
  assert.deepEqual(redrawn, ["settings", "settings"]);
});

test("markup from another document's copy of the template is kept; a plain string is escaped", () => {
  // What another bundle's `html` returns: an instance of its own Markup class, carrying its text.
  class ForeignMarkup {
    constructor(text) {
      this.text = text;
    }
  }
  const slots = createSlots();
  slots.fill("settings", "foreign", () => new ForeignMarkup('<section id="card"></section>'));
  slots.fill("settings", "joined", () => "<img src=x>");
  assert.equal(String(slots.markup("settings")), '<section id="card"></section>&lt;img src=x&gt;');
});
