// The Custos screen and its editor in the page: refusals stay in the form, a saved change
// is stored and redrawn.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, makeState, openWith, toastText } from "../fixtures/screens-page.js";

const browser = useBrowser();

async function openEditor(page) {
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='settings-edit']");
  await page.waitForSelector("#settings-form");
}

async function typeSettings(page, { revenue, fees, goal, expenses }) {
  await page.fill("#f-revenue", revenue);
  await page.fill("#f-fees", fees);
  await page.fill("#f-goal", goal);
  for (const remove of await page.$$(".expense-remove")) await remove.click();
  for (const [name, value] of expenses) {
    await page.click("#expense-add");
    // The new row's name has the focus: typing goes straight into it.
    await page.keyboard.type(name);
    assert.equal(await page.inputValue(".expense-row:last-child [name='expense-name']"), name);
    await page.fill(".expense-row:last-child [name='expense-value']", value);
  }
  await page.click("#settings-form button[type='submit']");
}

test("the editor refuses what cannot price a product, in its error line, and keeps the dialog open", async () => {
  const state = makeState();
  const { page } = await openWith(browser, [state]);
  await openEditor(page);
  const cases = [
    [{ revenue: "0", fees: "0", goal: "20", expenses: [["Aluguel", "500"]] }, "Informe o faturamento previsto para distribuir as despesas mensais."],
    [{ revenue: "10000", fees: "10", goal: "40", expenses: [["Aluguel", "5000"]] }, "Taxas, despesas e meta somadas devem ser menores que 100%."],
  ];
  for (const [typed, message] of cases) {
    await typeSettings(page, typed);
    assert.equal(await page.textContent("#settings-form .form-error"), message);
    assert.equal(await page.$eval("#editor", (dialog) => dialog.open), true);
  }
  assert.deepEqual(JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ROOT)), state);
});

test("saved costs are stored in the rows' order and drawn on the Custos screen", async () => {
  const state = makeState({ settings: { deliveryFee: 6, expenses: [{ name: "Luz", value: 100 }] } });
  const { page } = await openWith(browser, [state]);
  await openEditor(page);
  assert.equal(await page.inputValue(".expense-row [name='expense-name']"), "Luz");
  await typeSettings(page, { revenue: "10000", fees: "12.5", goal: "30", expenses: [["<b>x</b>", "1000"], ["A&B", "0.5"]] });
  assert.equal(await toastText(page), "Custos atualizados. O histórico de vendas foi preservado.");
  assert.equal(await page.$eval("#editor", (dialog) => dialog.open), false);
  const stored = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ROOT)).settings;
  assert.deepEqual(stored, {
    business: "Padaria",
    fees: 12.5,
    goal: 30,
    revenue: 10000,
    expenses: [{ name: "<b>x</b>", value: 1000 }, { name: "A&B", value: 0.5 }],
    deliveryFee: 6,
  });
  const rows = await page.$$eval(".info-row", (found) => found.map((row) => row.textContent));
  assert.deepEqual(rows, [
    "Taxas sobre a venda12,5%",
    "Meta de margem30%",
    "Faturamento mensal previstoR$\u00a010.000,00",
    "Despesas sobre o faturamento10,01%",
    "<b>x</b>R$\u00a01.000,00",
    "A&BR$\u00a00,50",
    "Total mensalR$\u00a01.000,50",
  ]);
});

test("removing every expense stores an empty list and the screen shows only a zero total", async () => {
  const state = makeState({ settings: { revenue: 100, expenses: [{ name: "Luz", value: 10 }, { name: "Água", value: 5 }] } });
  const { page } = await openWith(browser, [state]);
  await openEditor(page);
  await typeSettings(page, { revenue: "0", fees: "0", goal: "0", expenses: [] });
  await toastText(page);
  const stored = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ROOT)).settings;
  assert.deepEqual(stored.expenses, []);
  assert.deepEqual(await page.$$eval(".split-layout .panel:last-child .info-row", (found) => found.map((row) => row.textContent)), [
    "Total mensalR$\u00a00,00",
  ]);
  assert.match(await page.textContent(".split-layout"), /Despesas sobre o faturamento0%/);
});
