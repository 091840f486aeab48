// Recording changes while sync is on: one change of several rule calls becomes as many
// operations or none, and another device replaying them makes the same records.

import { test } from "node:test";
import assert from "node:assert/strict";
import { makeProduct, makeState } from "./domain-fixtures.js";
import { devicesOf, merge } from "./sync-fixtures.js";
import { recordChanges } from "../../frontend/sync/record.js";

const SHOP = makeState({ products: [makeProduct({ type: "direct", cost: 2, price: 10, stock: 3 })] });

/** A customer added while booking the order that names them, as the sale editor does. */
function calls(total) {
  return [
    ["saveCustomer", { name: "Caio" }],
    [
      "bookOrder",
      {
        items: [{ productId: "product-1", quantity: 1, origin: "stock" }],
        date: "2024-12-30",
        total,
        isCredit: true,
        customerId: "customer-A-1",
      },
    ],
  ];
}

test("a change of several rule calls becomes that many operations, replayed alike elsewhere", () => {
  const [a, b] = devicesOf(["A", "B"], SHOP);
  const done = recordChanges(a.log, a.state, calls(10), 1000, a.clock);
  assert.deepEqual(
    done.operations.map((op) => [op.id, op.rule, op.ids]),
    [
      ["0.A.1", "saveCustomer", ["customer-A-1"]],
      ["0.A.2", "bookOrder", ["order-A-2"]],
    ],
  );
  const merged = merge(b, { ...a, log: done.log }, 2000);
  assert.deepEqual(merged.conflicts, []);
  assert.equal(JSON.stringify(merged.state), JSON.stringify(done.state));
  assert.equal(merged.state.sales[0].customerId, "customer-A-1");
});

test("when one call of a change is refused, none is recorded", () => {
  const [a] = devicesOf(["A"], SHOP);
  const done = recordChanges(a.log, a.state, calls(-1), 1000, a.clock);
  assert.deepEqual(done, { refused: "Informe o valor total cobrado pelo pedido." });
});

test("a rule name the registry does not hold is the page's mistake, not a refusal", () => {
  const [a] = devicesOf(["A"], SHOP);
  assert.throws(() => recordChanges(a.log, a.state, [["apagarTudo"]], 1000, a.clock), /apagarTudo/);
});
