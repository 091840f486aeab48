import { test } from "node:test";
import assert from "node:assert/strict";
import { stateText } from "../../frontend/store/state-text.js";

test("the state text is JSON.stringify of the state, member for member", () => {
  const frozenRecord = Object.freeze({ id: "s-1", total: 12.5, name: 'Bolo "de pote" <b>' });
  const cases = [
    ["empty", {}],
    ["members it cannot write", { version: 3, note: undefined, run: () => 1, list: [undefined, () => 1, null] }],
    ["lists of ids and numbers", { trash: ["a", "b"], counts: [1, 2.5, -0] }],
    [
      "frozen records, nested",
      { sales: Object.freeze([frozenRecord, Object.freeze({ id: "s-2", items: Object.freeze([{ q: 1 }]) })]) },
    ],
    ["unicode and escapes", { settings: { business: 'Doces da Vó \u2028 \ud83c\udf70 \\ "' } }],
  ];
  for (const [name, state] of cases) assert.equal(stateText(state), JSON.stringify(state), name);
});

test("a record that is not frozen is written as it is now; a frozen one keeps its text", () => {
  const open = { id: "c-1", name: "Ana" };
  const state = { customers: [open] };
  assert.equal(stateText(state), JSON.stringify(state));
  open.name = "Ana Maria";
  assert.equal(stateText(state), JSON.stringify(state), "the change shows");

  const kept = Object.freeze({ id: "c-2", name: "Bia" });
  const first = stateText({ customers: [kept] });
  const replaced = Object.freeze({ ...kept, name: "Beatriz" });
  assert.equal(stateText({ customers: [replaced] }), JSON.stringify({ customers: [replaced] }));
  assert.equal(stateText({ customers: [kept] }), first);
});
