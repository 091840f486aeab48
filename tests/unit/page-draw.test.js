import { test } from "node:test";
import assert from "node:assert/strict";
import { draw, drawAfter, drawChanged, update } from "../../frontend/app/draw.js";
import { html, raw } from "../../frontend/app/markup.js";

// An element that records what was assigned to it; a refusal must leave it untouched.
function recorder() {
  const element = {
    innerHTML: "",
    appended: [],
    insertAdjacentHTML(_place, text) {
      element.appended.push(text);
    },
  };
  return element;
}

test("draw, drawChanged, drawAfter and update refuse anything that is not markup built with html, and draw nothing", () => {
  const notMarkup = ["<b>x</b>", "", new String("<b>x</b>"), { toString: () => "<b>x</b>" }, null, undefined, 0];
  for (const [name, drawing] of Object.entries({ draw, drawChanged, drawAfter, update })) {
    for (const value of notMarkup) {
      const element = recorder();
      assert.throws(
        () => drawing(/** @type {any} */ (element), /** @type {any} */ (value)),
        TypeError,
        `${name} ${value}`,
      );
      assert.deepEqual([element.innerHTML, element.appended], ["", []], `${name} ${value}`);
    }
  }
});

test("draw and drawAfter take markup as it was built, escaped values and all", () => {
  const element = recorder();
  draw(/** @type {any} */ (element), html`<p title="${`"<b>`}">${"A&B"}</p>`);
  assert.equal(element.innerHTML, '<p title="&quot;&lt;b&gt;">A&amp;B</p>');
  drawAfter(/** @type {any} */ (element), raw("<li>1</li>"));
  assert.deepEqual(element.appended, ["<li>1</li>"]);
});
