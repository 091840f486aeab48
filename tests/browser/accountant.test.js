// The page's tools for the accountant and the customers: the fiscal and Pix settings of a business,
// the monthly revenue report, the spreadsheet exports and the payment reminder.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, makeState, openWith, toastText } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { ACCOUNTING_KEY, shopWithRecord } from "../fixtures/accountant-page.js";

const browser = useBrowser();

async function openSettings(page) {
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='accountant-settings']");
  await page.waitForSelector("#accountant-settings-form");
}

test("the fiscal and Pix data are refused with their reason, then stored in their own record and shown", async () => {
  const state = makeState();
  const { page } = await openWith(browser, [state]);
  await openSettings(page);
  // Beside the field: a number of the wrong length, then fourteen digits whose check digits fail.
  for (const [typed, sentence] of [
    ["11.222.333/0001", "Informe um CNPJ válido, com 14 dígitos, ou deixe o campo vazio."],
    [
      "11.222.333/0001-82",
      "Os 14 dígitos não formam um CNPJ: os dígitos verificadores (os dois últimos) não conferem. Confira o número no cartão CNPJ.",
    ],
  ]) {
    await page.fill("#f-cnpj", typed);
    await page.click("#accountant-settings-form button[type='submit']");
    assert.equal(await page.textContent(".field:has(#f-cnpj) + #cnpj-error"), sentence, typed);
    assert.equal(await page.evaluate(() => document.activeElement?.id), "f-cnpj");
  }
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


test("a customer who owes gets a reminder with the open sales, the balance and a Pix code with its QR code", async () => {
  const storage = shopWithRecord();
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

// The shell's invocation function, standing in before the page's scripts: save_spreadsheet keeps
// the text and the proposed file name it was given and answers that it was saved.
function spreadsheetShell() {
  globalThis.__spreadsheets = [];
  globalThis.__spreadsheetNames = [];
  globalThis.quintaraShell = {
    invoke(command, args) {
      if (command !== "save_spreadsheet") return Promise.reject("Comando desconhecido.");
      globalThis.__spreadsheets.push(args.content);
      globalThis.__spreadsheetNames.push(args.name);
      return Promise.resolve(true);
    },
  };
}

test("the export choices save the chosen table of the typed period through the host", async () => {
  const { page } = await openWith(browser, [sellingShop({ withPayment: true }).state], {
    initScript: spreadsheetShell,
  });
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='accountant-exports']");
  await page.check("input[name='table'][value='cash']");
  await page.fill("#f-start", "2024-03-04");
  await page.fill("#f-end", "2024-03-01");
  await page.click("#accountant-exports-form button[type='submit']");
  assert.equal(
    await page.textContent("#accountant-exports-form .form-error"),
    "Informe um período válido: a data inicial não pode ser depois da final.",
  );
  await page.fill("#f-end", "2024-03-31");
  await page.click("#accountant-exports-form button[type='submit']");
  assert.equal(await toastText(page), "Planilha salva. Envie o arquivo ao seu contador.");
  assert.deepEqual(await page.evaluate(() => globalThis.__spreadsheets), [
    "\uFEFFData;Descrição;Forma de pagamento;Entrada (R$);Saída (R$);Saldo acumulado (R$)\r\n" +
      "04/03/2024;Recebimento de fiado: José da Silva;Pix;12,00;0,00;12,00\r\n",
  ]);
  assert.deepEqual(await page.evaluate(() => globalThis.__spreadsheetNames), ["caixa-2024-03-04-a-2024-03-31.csv"]);
});

test("the monthly report shows the form's lines for the chosen month, takes the nota fiscal amounts and shows the year's gauge", async () => {
  const storage = shopWithRecord();
  const { page } = await openWith(browser, [], { storage });
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='revenue-report']");
  // The month typed is drawn at once, the focus staying in the field.
  await page.fill("#report-month", "2024-03");
  await page.waitForSelector(".rmrb-identity dd:text('03/2024')");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "report-month");
  const figures = () =>
    page.$$eval(".rmrb-table tr:not(.section) td.num", (cells) => cells.map((cell) => cell.textContent));
  const money = (values) => values.map((value) => `R$\u00a0${value}`);
  assert.deepEqual(
    await figures(),
    money(["57,00", "0,00", "57,00", "0,00", "0,00", "0,00", "15,00", "0,00", "15,00", "72,00"]),
  );
  assert.equal(
    await page.textContent(".rmrb-table tr:last-child td"),
    "X - Total geral das receitas brutas no mês (III + VI + IX)",
  );
  await page.fill("#f-invoiced-goods", "20");
  await page.click("#invoiced-form button[type='submit']");
  assert.equal(await toastText(page), "Valores com nota fiscal salvos.");
  assert.deepEqual((await figures()).slice(0, 3), money(["37,00", "20,00", "57,00"]));
  assert.deepEqual(JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ACCOUNTING_KEY)).invoiced, {
    "2024-03": { goods: 20, industry: 0, services: 0 },
  });
  assert.match(
    await page.textContent(".mei-gauge-sentence"),
    /abaixo de 80% do limite do MEI.*20% \(até R\$\u00a097\.200,00\)/,
  );
  // Printed, the sheet fills one A4 page.
  const pdf = (await page.pdf({ format: "A4", preferCSSPageSize: true })).toString("latin1");
  assert.equal(pdf.match(/\/Type\s*\/Page\b/g)?.length, 1);
  // With room to spare for another engine's margins and fonts, and no row split by a break.
  await page.emulateMedia({ media: "print" });
  await page.setViewportSize({ width: 688, height: 1017 });
  const printed = await page.evaluate(() => ({
    height: document.querySelector(".rmrb-sheet").getBoundingClientRect().height,
    rows: [...document.querySelectorAll(".rmrb-table tr")].map((row) => getComputedStyle(row).breakInside),
  }));
  assert.ok(printed.height <= 0.8 * 1017, `${printed.height} px`);
  assert.deepEqual(new Set(printed.rows), new Set(["avoid"]));
});

test("a dearer material lists the products it left below the goal, each opening its editor", async () => {
  const state = makeState({
    settings: { goal: 30 },
    materials: [{ id: "material-1", name: "Farinha", quantity: 1000, unit: "g", total: 10 }],
    products: [
      {
        id: "product-1",
        name: "Bolo <i>caseiro</i>",
        type: "recipe",
        price: 20,
        cost: null,
        stock: 0,
        shelf: 0,
        recipe: [{ materialId: "material-1", quantity: 1000 }],
        additionalCosts: [],
      },
    ],
  });
  const { page } = await openWith(browser, [state]);
  await page.click(".nav-item[href='#materials']");
  await page.click("[data-action='edit-material'][data-id='material-1']");
  await page.fill("#material-form #f-total", "16");
  await page.click("#material-form button[type='submit']");
  await page.waitForSelector("table.price-review");
  const cells = await page.$$eval("table.price-review tbody td", (found) => found.map((cell) => cell.textContent));
  assert.deepEqual(cells, [
    "Bolo <i>caseiro</i>",
    "R$\u00a016,00",
    "R$\u00a020,00",
    "R$\u00a022,86",
    "20%",
    "Editar produto",
  ]);
  await page.click("table.price-review [data-action='edit-product']");
  await page.waitForSelector("#product-form");
});
