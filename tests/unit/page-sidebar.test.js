import { test } from "node:test";
import assert from "node:assert/strict";
import { preferenceKey, readCollapsed, toggleLabel } from "../../frontend/sidebar/sidebar.js";

test("the preference lives under the profile's key, or under quintara without a profile", () => {
  assert.equal(preferenceKey({ key: "quintara-comercial-v1" }), "quintara-comercial-v1:sidebar-collapsed");
  assert.equal(preferenceKey(null), "quintara:sidebar-collapsed");
});

test("only the stored text true collapses the bar; a refusing storage counts as expanded", () => {
  const storageWith = (value) => ({ getItem: () => value });
  const cases = [
    ["true", true],
    ["false", false],
    ["TRUE", false],
    ["1", false],
    [null, false],
  ];
  for (const [stored, expected] of cases) assert.equal(readCollapsed(storageWith(stored), "k"), expected, String(stored));
  const refusing = {
    getItem() {
      throw new Error("refused");
    },
  };
  assert.equal(readCollapsed(refusing, "k"), false);
});

test("the toggle is named for what it will do", () => {
  const cases = [
    [{ narrow: true, opened: false, collapsed: true }, "Abrir menu"],
    [{ narrow: true, opened: true, collapsed: false }, "Fechar menu"],
    [{ narrow: false, opened: false, collapsed: true }, "Expandir menu"],
    [{ narrow: false, opened: true, collapsed: false }, "Recolher menu"],
  ];
  for (const [situation, expected] of cases) assert.equal(toggleLabel(situation), expected);
});
