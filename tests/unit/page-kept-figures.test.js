import { test } from "node:test";
import assert from "node:assert/strict";
import { keptFigures } from "../../frontend/app/kept-figures.js";
import { keptMaterials } from "../../frontend/app/screens/materials.js";
import { keptCustomers } from "../../frontend/app/screens/customers.js";

/** A figure that counts how often it was worked out. */
function counting() {
  const calls = { count: 0 };
  const figure = keptFigures((list, label = "") => {
    calls.count += 1;
    return { total: list.length, label };
  });
  return { calls, figure };
}

test("figures are worked out once per frozen object and further arguments, afresh otherwise", () => {
  const frozen = Object.freeze([1, 2, 3]);
  const cases = [
    ["the same frozen list twice", (figure) => [figure(frozen), figure(frozen)], 1],
    [
      "a list that may still change",
      (figure) => {
        const open = [1, 2];
        return [figure(open), figure(open)];
      },
      2,
    ],
    ["another further argument", (figure) => [figure(frozen, "a"), figure(frozen, "b")], 2],
    ["a further object that is not frozen", (figure) => [figure(frozen, {}), figure(frozen, {})], 2],
    ["the next frozen list of a change", (figure) => [figure(frozen), figure(Object.freeze([...frozen, 4]))], 2],
  ];
  for (const [name, run, worked] of cases) {
    const { calls, figure } = counting();
    const [first, second] = run(figure);
    assert.equal(calls.count, worked, name);
    assert.equal(first === second, worked === 1, name);
  }
  const { figure } = counting();
  const open = [1, 2];
  assert.equal(figure(open).total, 2);
  open.push(3);
  assert.equal(figure(open).total, 3, "a list changed in place is read again");
});

test("a list drawn again after a change shows the change, though its last order was kept", () => {
  const materials = Object.freeze([
    Object.freeze({ id: "m1", name: "Farinha" }),
    Object.freeze({ id: "m2", name: "açúcar" }),
  ]);
  assert.deepEqual(
    keptMaterials(materials).map((m) => m.name),
    ["açúcar", "Farinha"],
  );
  const renamed = Object.freeze([Object.freeze({ id: "m1", name: "Amido" }), materials[1]]);
  assert.deepEqual(
    keptMaterials(renamed).map((m) => m.name),
    ["açúcar", "Amido"],
  );
  assert.deepEqual(
    keptMaterials(materials).map((m) => m.name),
    ["açúcar", "Farinha"],
  );

  const rules = { customerBalance: () => 0 };
  const customers = Object.freeze([Object.freeze({ id: "c1", name: "Bia" }), Object.freeze({ id: "c2", name: "Ana" })]);
  const sales = Object.freeze([Object.freeze({ id: "s1", isCredit: true, customerId: "c1" })]);
  const rows = (state) =>
    keptCustomers(rules, state, "", "all").map(({ customer, sales: count }) => `${customer.name} ${count}`);
  assert.deepEqual(rows({ customers, sales }), ["Ana 0", "Bia 1"]);
  const more = Object.freeze([...sales, Object.freeze({ id: "s2", isCredit: true, customerId: "c2" })]);
  assert.deepEqual(rows({ customers, sales: more }), ["Ana 1", "Bia 1"]);
});
