import { test } from "node:test";
import assert from "node:assert/strict";
import { newlyBelowGoal } from "../../frontend/domain/price-review.js";
import { makeDirectProduct, makeState } from "./screens-fixtures.js";

const flour = { id: "material-1", name: "Farinha", quantity: 1000, unit: "g", total: 10 };
const cake = makeDirectProduct({
  id: "product-r",
  name: "Bolo caseiro",
  type: "recipe",
  cost: null,
  price: 20,
  recipe: [{ materialId: "material-1", quantity: 1000 }],
});

function shop(costs, flourTotal = 10) {
  const products = Object.entries(costs).map(([id, cost]) => makeDirectProduct({ id, name: id, cost, price: 10 }));
  return makeState({
    settings: { goal: 30 },
    materials: [{ ...flour, total: flourTotal }],
    products: [...products, cake],
  });
}

test("only products that a dearer cost pushed below the goal are listed, with their figures", () => {
  const before = shop({ rises: 5, stays: 5, already: 8, crosses: 6 });
  const after = shop({ rises: 8, stays: 6, already: 9, crosses: 7.5 }, 16);
  const listed = newlyBelowGoal(before, after).map((row) => ({ ...row, margin: Math.round(row.margin * 1e4) / 1e4 }));
  assert.deepEqual(listed, [
    { id: "rises", name: "rises", cost: 8, price: 10, suggested: 11.43, margin: 0.2 },
    { id: "crosses", name: "crosses", cost: 7.5, price: 10, suggested: 10.72, margin: 0.25 },
    { id: "product-r", name: "Bolo caseiro", cost: 16, price: 20, suggested: 22.86, margin: 0.2 },
  ]);
  assert.deepEqual(newlyBelowGoal(after, before), []);
});
