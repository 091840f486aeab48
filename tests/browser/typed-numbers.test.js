// Numbers typed into every money, quantity and percentage field of every form, as a Brazilian
// types them: "15.000" is fifteen thousand, "1.250,00" one thousand two hundred and fifty, "12,5"
// twelve and a half; what the user meant is what is stored, or, out of the field's range, a
// sentence next to the field says so and nothing is stored.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { openWith } from "../fixtures/screens-page.js";
import {
  MEANT,
  fieldsByForm,
  forms,
  refusalAt,
  send,
  shop,
  stored,
  storedAccounting,
  storedState,
} from "../fixtures/typed-fields.js";

const browser = useBrowser();

// One page for every form, in the order of the table: each form reads back what it stored last
// (the newest sale, cash entry, payment, material or product, or its own setting), so what the
// forms before it stored leaves its reading alone, and opening the page again for each form was a
// good part of this file's time.
let sharedPage = null;
const openShared = () => (sharedPage ??= openWith(browser, [shop()], { keep: true }));

// One test per form, so each stays short on a busy machine.
for (const [form, entries] of fieldsByForm) {
  test(`${form}: every money, quantity and percentage field stores the number a Brazilian typed`, async () => {
    const { page, errors, violations } = await openShared();
    for (const entry of entries) {
      for (const [text, meant] of Object.entries(MEANT)) {
        const label = `${entry.field} ← ${text}`;
        await forms[form].open(page);
        await entry.before?.(page);
        assert.equal(await page.$eval(entry.field, (field) => field.type), "text", entry.field);
        await page.fill(entry.field, text);
        const fits = (!entry.whole || Number.isInteger(meant)) && meant <= (entry.max ?? Infinity);
        const before = entry.accounting ? await storedAccounting(page) : await stored(page);
        await send(page, form);
        if (fits) {
          const after = entry.accounting ? await storedAccounting(page) : await storedState(page);
          assert.notEqual(JSON.stringify(after), JSON.stringify(before), `${label}: saved`);
          assert.equal(entry.read(after), meant, label);
        } else {
          const refusal = await refusalAt(page, entry.field);
          assert.match(refusal.text, new RegExp(entry.names), label);
          assert.deepEqual([refusal.beside, refusal.focused], [true, true], label);
          assert.equal(entry.accounting ? await storedAccounting(page) : await stored(page), before, `${label}: nothing stored`);
        }
      }
    }
    // No number input is left on any screen or in any dialog opened above.
    assert.equal(await page.$$eval("input[type=number]", (found) => found.length), 0);
    assert.deepEqual([errors, violations], [[], []]);
  });
}
