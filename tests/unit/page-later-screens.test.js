import { test } from "node:test";
import assert from "node:assert/strict";
import { LATER_NAMES, createLaterScreens } from "../../frontend/app/later-screens.js";
import * as accountantExports from "../../frontend/app/screens/accountant-exports.js";
import * as customerSheets from "../../frontend/app/screens/customer-sheets.js";
import * as paymentReminder from "../../frontend/app/screens/payment-reminder.js";
import * as revenueReport from "../../frontend/app/screens/revenue-report.js";

const screens = [paymentReminder, customerSheets, revenueReport, accountantExports];

test("the stand-ins name exactly what the later screens serve", () => {
  for (const table of /** @type {const} */ (["actions", "inputs", "changeActions"])) {
    const served = screens.flatMap((screen) => Object.keys(screen[table] ?? {})).sort();
    assert.deepEqual([...LATER_NAMES[table]].sort(), served, table);
  }
});

test("a stand-in used before its screen arrives runs once it does; after, it runs at once", async () => {
  const later = createLaterScreens();
  const calls = [];
  const handler =
    (name) =>
    (...args) => {
      calls.push([name, ...args]);
      return name;
    };
  const tables = (prefix) => ({
    actions: Object.fromEntries(LATER_NAMES.actions.map((name) => [name, handler(`${prefix}${name}`)])),
    inputs: Object.fromEntries(LATER_NAMES.inputs.map((name) => [name, handler(`${prefix}${name}`)])),
    changeActions: Object.fromEntries(LATER_NAMES.changeActions.map((name) => [name, handler(`${prefix}${name}`)])),
  });

  const early = later.actions["payment-reminder"]("ctx", "c-1");
  assert.ok(early instanceof Promise);
  assert.deepEqual(calls, []);
  later.arrive(tables(""));
  assert.equal(await early, "payment-reminder");
  assert.deepEqual(later.inputs["report-month"]("ctx", "el"), "report-month");
  // A second arrival changes nothing.
  later.arrive(tables("again:"));
  assert.equal(later.actions["price-list"]("ctx"), "price-list");
  assert.deepEqual(calls, [
    ["payment-reminder", "ctx", "c-1"],
    ["report-month", "ctx", "el"],
    ["price-list", "ctx"],
  ]);
});

test("a later document missing a name is refused", () => {
  const later = createLaterScreens();
  assert.throws(
    () => later.arrive({ actions: {}, inputs: {}, changeActions: {} }),
    /Ação tardia ausente: payment-reminder/,
  );
});
