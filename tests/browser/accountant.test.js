// The page's tools for the accountant and the customers: the fiscal and Pix settings of a business,
// the monthly revenue report, the spreadsheet exports and the payment reminder.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, makeState, openWith, toastText } from "../fixtures/screens-page.js";

const browser = useBrowser();
const ACCOUNTING_KEY = `${ROOT}:accounting:primary`;

async function openSettings(page) {
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='accountant-settings']");
  await page.waitForSelector("#accountant-settings-form");
}

test("the fiscal and Pix data are refused with their reason, then stored in their own record and shown", async () => {
  const state = makeState();
  const { page } = await openWith(browser, [state]);
  await openSettings(page);
  await page.fill("#f-cnpj", "11.222.333/0001-82");
  await page.click("#accountant-settings-form button[type='submit']");
  assert.equal(
    await page.textContent("#accountant-settings-form .form-error"),
    "Informe um CNPJ válido, com 14 dígitos, ou deixe o campo vazio.",
  );
  await page.fill("#f-cnpj", "11.222.333/0001-81");
  await page.fill("#f-entrepreneur", "Maria <b>Souza</b>");
  await page.selectOption("#f-creditRule", "payment");
  await page.fill("#f-pixKey", "+55 81 99876-5432");
  await page.fill("#f-pixName", "Maria Souza");
  await page.fill("#f-pixCity", "Recife");
  await page.click("#accountant-settings-form button[type='submit']");
  assert.equal(await toastText(page), "Dados fiscais e Pix salvos.");
  const stored = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ACCOUNTING_KEY));
  assert.equal(stored.cnpj, "11222333000181");
  assert.equal(stored.creditRule, "payment");
  assert.deepEqual(stored.pix, { key: "+5581998765432", name: "Maria Souza", city: "Recife" });
  assert.deepEqual(JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ROOT)), state);
  const facts = await page.$$eval(".fact-list dd", (found) => found.map((item) => item.textContent));
  assert.deepEqual(facts.slice(0, 2), ["11.222.333/0001-81", "Maria <b>Souza</b>"]);
});
