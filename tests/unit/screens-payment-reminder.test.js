import { test } from "node:test";
import assert from "node:assert/strict";
import { reminderText } from "../../frontend/app/screens/payment-reminder.js";

test("a long account lists its eight latest open sales and sums the older ones", () => {
  const sales = Array.from({ length: 11 }, (_, i) => ({
    date: `2025-10-${String(i + 1).padStart(2, "0")}`,
    total: 10,
    due: i === 0 ? 2.5 : 10,
  }));
  const text = reminderText({ business: "Doceria", customer: "Cida", sales, balance: 102.5, code: "" });
  const listed = text.split("\n").filter((line) => line.startsWith("•"));
  assert.deepEqual(listed.slice(0, 2), ["• 3 compras anteriores: R$\u00a022,50", "• 04/10/2025: R$\u00a010,00"]);
  assert.equal(listed.length, 9);
  assert.ok(!text.includes("Pix"));
});
