// The page's tools for the accountant and the customers: the fiscal and Pix settings of a business,
// the monthly revenue report, the spreadsheet exports and the payment reminder.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, installation, makeState, openWith, toastText } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";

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

const PIX_RECORD = {
  kind: "quintara-accounting",
  version: 1,
  cnpj: "11222333000181",
  entrepreneur: "Maria Souza",
  manualSalesLine: "services",
  creditRule: "sale",
  openingMonth: "",
  invoiced: {},
  pix: { key: "+5581998765432", name: "Padaria São José", city: "Recife" },
};

test("a customer who owes gets a reminder with the open sales, the balance and a Pix code with its QR code", async () => {
  const storage = {
    ...installation([sellingShop({ withPayment: true }).state]),
    [ACCOUNTING_KEY]: JSON.stringify(PIX_RECORD),
  };
  const { page } = await openWith(browser, [], { storage });
  await page.click(".nav-item[href='#customers']");
  await page.click("[data-action='customer-ledger'][data-id='customer-1']");
  await page.click("[data-action='payment-reminder']");
  await page.waitForSelector("#reminder-text");
  const code = await page.textContent("#pix-code");
  assert.match(
    code,
    /^00020126360014br\.gov\.bcb\.pix0114\+5581998765432.*540518\.00.*5916Padaria Sao Jose6006Recife62070503\*\*\*6304[0-9A-F]{4}$/,
  );
  assert.equal(
    await page.inputValue("#reminder-text"),
    [
      "Olá, José da Silva! Tudo bem?",
      "Aqui é da Padaria. Passando para lembrar, com carinho, das compras que ficaram em aberto:",
      "• 03/03/2024: R$\u00a020,00 (faltam R$\u00a018,00)",
      "Saldo em aberto: R$\u00a018,00.",
      "",
      "Para pagar por Pix, use o código copia e cola:",
      code,
      "",
      "Se já pagou, por favor desconsidere esta mensagem. Obrigado pela preferência!",
    ].join("\n"),
  );
  assert.ok((await page.getAttribute(".pix-qr path", "d")).length > 1000);
  await page.click("[data-action='reminder-copy']");
  assert.equal(await toastText(page), "Mensagem copiada. Cole no aplicativo de mensagens do cliente.");
});
