// What the business hands its customers: the receipt of a sale or of a fiado payment and the
// price list, in their dialogs, with the text for a message, the sheet printed alone and the
// image drawn by the page (every text the canvas draws is recorded by a stand-in shell).

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import {
  ROOT,
  installation,
  makeDirectProduct,
  makeState,
  openWith,
  showAllPeriod,
  showArea,
  toastText,
} from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { ACCOUNTING_KEY, accountingRecord, shopWithRecord } from "../fixtures/accountant-page.js";

const browser = useBrowser();
const FSI = "\u2068";
const PDI = "\u2069";

// Stands in for the shell before the page's scripts: save_image keeps the base64 it was given and
// answers that it was saved; every text the canvas draws is recorded; the clipboard keeps its text.
function recordingShell() {
  globalThis.__images = [];
  globalThis.__drawn = [];
  globalThis.__copied = [];
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
    globalThis.__drawn.push(String(text));
    return fillText.call(this, text, ...rest);
  };
  Object.defineProperty(navigator, "clipboard", {
    value: { writeText: async (text) => void globalThis.__copied.push(text) },
  });
  globalThis.__printed = 0;
  window.print = () => {
    globalThis.__printed += 1;
  };
  globalThis.quintaraShell = {
    invoke(command, args) {
      if (command !== "save_image") return Promise.reject("Comando desconhecido.");
      globalThis.__images.push(args.content);
      return Promise.resolve(true);
    },
  };
}

/** Width and height of a PNG given in base64, read from its header. */
function pngSize(base64) {
  const bytes = Buffer.from(base64, "base64");
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(bytes.toString("latin1", 12, 16), "IHDR");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

async function saveImage(page, timeout = 10_000) {
  await page.evaluate(() => {
    globalThis.__drawn.length = 0;
  });
  await page.click("[data-action='sheet-image']", { timeout });
  await page.waitForFunction(() => document.querySelector("#toast")?.textContent === "Imagem salva.", null, {
    timeout,
  });
  const [image] = await page.evaluate(() => globalThis.__images.splice(0));
  return { size: pngSize(image), drawn: await page.evaluate(() => globalThis.__drawn) };
}

test("a fiado sale's receipt lists its items, says Fiado with the balance that day and a Pix code of it; copied, printed and drawn", async () => {
  const { state, secondCredit } = sellingShop({ withPayment: true });
  const storage = { ...installation([state]), [ACCOUNTING_KEY]: JSON.stringify(accountingRecord()) };
  const { page, errors, violations } = await openWith(browser, [], { storage, initScript: recordingShell });
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  await showArea(page, "sales");
  await showAllPeriod(page);
  await page.click(`[data-action='sale-receipt'][data-id='${secondCredit.id}']`);
  await page.waitForSelector(".customer-sheet");
  assert.equal(await page.textContent("#editor-title, .dialog-head h2"), "Comprovante de venda");
  const rows = await page.$$eval(".sheet-table tr", (found) =>
    found.map((row) => row.innerText.replace(/\s+/g, " ").trim()),
  );
  assert.deepEqual(rows, [
    "2 × Bolo (R$ 10,00) R$ 20,00",
    "Total R$ 20,00",
    "Pagamento Fiado",
    "Saldo em aberto em 03/03/2024 R$ 30,00",
  ]);
  const text = await page.inputValue("#sheet-text");
  const code = await page.textContent(".customer-sheet .pix-code");
  assert.match(code, /^000201.*540530\.00.*6304[0-9A-F]{4}$/);
  assert.equal(
    text,
    [
      `${FSI}Padaria${PDI}`,
      "Comprovante de venda · 03/03/2024",
      `Cliente: ${FSI}José da Silva${PDI}`,
      "",
      `• 2 × ${FSI}Bolo${PDI} (R$\u00a010,00): R$\u00a020,00`,
      "Total: R$\u00a020,00",
      "Pagamento: Fiado",
      "Saldo em aberto em 03/03/2024: R$\u00a030,00",
      "",
      "Para pagar o saldo por Pix, use o código copia e cola:",
      code,
      "",
      "Este comprovante não é documento fiscal.",
    ].join("\n"),
  );
  await page.click("[data-action='sheet-copy']");
  assert.equal(await toastText(page), "Texto copiado. Cole no aplicativo de mensagens do cliente.");
  assert.deepEqual(await page.evaluate(() => globalThis.__copied), [text]);

  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => {
    const shown = (selector) => {
      const element = document.querySelector(selector);
      return element !== null && element.getClientRects().length > 0;
    };
    return {
      sheet: shown(".customer-sheet"),
      main: shown("#main"),
      tools: shown(".sheet-tools"),
      head: shown("#editor .dialog-head"),
    };
  });
  await page.emulateMedia({ media: "screen" });
  assert.deepEqual(printed, { sheet: true, main: false, tools: false, head: false });

  const { size, drawn } = await saveImage(page);
  assert.equal(size.width, 900);
  assert.ok(size.height > 600 && size.height <= 1600, String(size.height));
  assert.ok(drawn.includes(code.slice(0, 20)) || drawn.some((line) => code.startsWith(line)));
  assert.ok(drawn.includes("Este comprovante não é documento fiscal."));
  assert.equal(await page.evaluate(() => JSON.stringify({ ...localStorage })), stored);
  assert.deepEqual([errors, violations], [[], []]);
});

test("a fiado payment's receipt shows what was received and what was left, with the reminder's Pix code", async () => {
  const { page } = await openWith(browser, [], { storage: shopWithRecord(), initScript: recordingShell });
  await showArea(page, "customers");
  await page.click("[data-action='customer-ledger'][data-id='customer-1']");
  await page.click("[data-action='payment-reminder']");
  const reminderCode = await page.textContent("#pix-code");
  await page.click("#editor [data-action='customer-ledger']");
  await page.click("[data-action='payment-receipt']");
  await page.waitForSelector(".customer-sheet");
  const rows = await page.$$eval(".sheet-table tr", (found) =>
    found.map((row) => row.innerText.replace(/\s+/g, " ").trim()),
  );
  assert.deepEqual(rows, [
    "Compra de 02/03/2024 R$ 10,00",
    "Compra de 03/03/2024 R$ 2,00",
    "Valor recebido R$ 12,00",
    "Pagamento Pix",
    "Saldo em aberto após este pagamento R$ 18,00",
  ]);
  assert.equal(await page.textContent(".customer-sheet .pix-code"), reminderCode);
});

test("hostile names are shown, copied and drawn literally, each isolated", async () => {
  const hostile = `<img src=x onerror=alert(1)>\u202Eטקסט ☕${"x".repeat(60)}`;
  const state = makeState({
    settings: { business: "<b>Loja</b>" },
    products: [makeDirectProduct({ name: hostile, stock: 5 })],
    sales: [],
  });
  const sold = { ...state };
  sold.sales = [
    {
      id: "order-1",
      date: "2024-03-01",
      total: 11,
      rate: 0,
      goal: 0,
      quantity: 1,
      items: [{ productId: "product-1", name: hostile, quantity: 1, origin: "stock", unitPrice: 10, unitCost: 5 }],
      paymentMethod: "cash",
      customerName: "<em>Bia</em>",
      extras: { description: "<i>Vela</i>", amount: 1, items: [{ description: "<i>Vela</i>", amount: 1 }] },
    },
  ];
  const { page, errors, violations } = await openWith(browser, [sold], { initScript: recordingShell });
  await showArea(page, "sales");
  await showAllPeriod(page);
  await page.click("[data-action='sale-receipt'][data-id='order-1']");
  await page.waitForSelector(".customer-sheet");
  assert.equal(
    await page.$$eval(
      ".customer-sheet img:not(.sheet-logo), .customer-sheet em, .customer-sheet i, .customer-sheet b",
      (f) => f.length,
    ),
    0,
  );
  const sheet = await page.textContent(".customer-sheet");
  for (const name of ["<b>Loja</b>", "<em>Bia</em>", "<i>Vela</i>", hostile])
    assert.ok(sheet.includes(name), `${name} in ${sheet}`);
  const text = await page.inputValue("#sheet-text");
  for (const name of ["<b>Loja</b>", "<em>Bia</em>", "<i>Vela</i>", hostile]) {
    assert.ok(text.includes(`${FSI}${name}${PDI}`), `${name} in ${text}`);
  }
  const { drawn } = await saveImage(page);
  // A long name is cut between lines at its spaces.
  const bare = (text) => text.replace(/[\s\u2068\u2069]/g, "");
  const joined = bare(drawn.join(""));
  for (const name of ["<b>Loja</b>", "<em>Bia</em>", "<i>Vela</i>", hostile])
    assert.ok(joined.includes(bare(name)), name);
  // Every drawn line closes every isolate it opens: a name cut across lines stays isolated on each.
  for (const line of drawn) {
    assert.equal([...line].filter((c) => c === FSI).length, [...line].filter((c) => c === PDI).length, line);
  }
  assert.deepEqual([errors, violations], [[], []]);
});

test("a receipt of a sale that no longer exists says so and changes nothing", async () => {
  const { page } = await openWith(browser, [sellingShop().state], { initScript: recordingShell });
  await showArea(page, "sales");
  await showAllPeriod(page);
  const stored = await page.evaluate((key) => localStorage.getItem(key), ROOT);
  await page.evaluate(() =>
    document.querySelector("[data-action='sale-receipt']").setAttribute("data-id", "order-gone"),
  );
  await page.click("[data-action='sale-receipt'][data-id='order-gone']");
  assert.equal(await toastText(page), "Esta venda não existe mais. Atualize a lista e tente de novo.");
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), ROOT), stored);
});

test("the price list shows the chosen products with their prices, counts those without one, and follows the order, groups and note", async () => {
  const { state } = sellingShop();
  const priced = {
    ...state,
    products: [...state.products, makeDirectProduct({ id: "product-3", name: "Café", price: 0 })],
  };
  const { page, errors, violations } = await openWith(browser, [priced], { initScript: recordingShell });
  await showArea(page, "products");
  await page.click("[data-action='price-list']");
  await page.waitForSelector(".customer-sheet");
  const names = () =>
    page.$$eval(".customer-sheet tr", (found) => found.map((row) => row.innerText.replace(/\s+/g, " ").trim()));
  assert.deepEqual(await names(), ["Bolo R$ 10,00", "Torta <i>x</i> R$ 25,00"]);
  assert.equal(await page.textContent("#price-list-left"), "1 produto sem preço anunciado ficou fora da tabela.");
  await page.selectOption("#f-list-order", "price");
  await page.selectOption("#f-list-grouping", "type");
  await page.fill("#f-list-note", "Pedidos até as 18h");
  assert.deepEqual(await page.$$eval(".customer-sheet h4", (found) => found.map((h) => h.textContent)), [
    "Produção própria",
    "Revenda",
  ]);
  assert.equal(
    await page.inputValue("#sheet-text"),
    `${FSI}Padaria${PDI}\nTabela de preços\nPedidos até as 18h\n\nProdução própria\n• ${FSI}Torta <i>x</i>${PDI}: R$\u00a025,00\n\nRevenda\n• ${FSI}Bolo${PDI}: R$\u00a010,00`,
  );
  await page.check("input[name='choice'][value='picked']");
  assert.equal(await page.isVisible("#price-list-picks"), true);
  assert.deepEqual(await names(), []);
  assert.equal(
    await page.textContent(".sheet-preview .form-tip"),
    "Nenhum produto ativo foi escolhido para a tabela de preços.",
  );
  await page.check("input[name='pick'][value='product-1']");
  assert.deepEqual(await names(), ["Bolo R$ 10,00"]);
  const { size } = await saveImage(page);
  assert.equal(size.width, 900);
  assert.deepEqual([errors, violations], [[], []]);
});

test("a price list of two thousand long names previews its first rows, draws an image of at most 1,600 pixels that counts what it left out, and prints whole", async () => {
  const long = "Bolo de cenoura com cobertura de chocolate meio amargo e granulado 🍫 ";
  // Ten thousand are taken by the rules' own test; the products screen lays every row out first.
  const products = Array.from({ length: 2_000 }, (_, i) =>
    makeDirectProduct({ id: `product-${i}`, name: `${long}${i}`.slice(0, 90) + i, price: (i % 50) + 1 }),
  );
  const big = makeState({ products });
  const { page, errors } = await openWith(browser, [big], { initScript: recordingShell });
  await page.evaluate(() => {
    location.hash = "products";
  });
  await page.waitForSelector("[data-action='price-list']", { timeout: 300_000 });
  await page.click("[data-action='price-list']", { timeout: 300_000 });
  await page.waitForSelector(".customer-sheet", { timeout: 300_000 });
  const rows = () => page.$$eval(".customer-sheet tr", (found) => found.length);
  assert.equal(await rows(), 300);
  assert.equal(
    await page.textContent("#price-list-more"),
    "A prévia mostra os primeiros 300 de 2.000 produtos; a impressão e o texto trazem todos.",
  );
  assert.equal((await page.inputValue("#sheet-text")).split("\n").length, 2_003);
  const { size, drawn } = await saveImage(page, 300_000);
  assert.deepEqual([size.width, size.height <= 1600], [900, true]);
  assert.ok(
    drawn.some((line) => /^… e mais [\d.]+ produtos na tabela impressa ou no texto\.$/.test(line)),
    drawn.at(-1),
  );
  assert.deepEqual(drawn.slice(0, 2), [`${FSI}Padaria${PDI}`, "Tabela de preços"]);
  await page.click("[data-action='sheet-print']", { timeout: 300_000 });
  await page.waitForFunction(() => globalThis.__printed === 1, null, { timeout: 300_000 });
  assert.equal(await rows(), 2_000);
  assert.deepEqual(errors, []);
});

test("a business with Pix data that can no longer make a code still gets its receipt, without the code", async () => {
  const { state, secondCredit } = sellingShop();
  const storage = {
    ...installation([state]),
    [ACCOUNTING_KEY]: JSON.stringify(accountingRecord({ pix: { key: "", name: "", city: "" } })),
  };
  const { page } = await openWith(browser, [], { storage, initScript: recordingShell });
  await showArea(page, "sales");
  await showAllPeriod(page);
  await page.click(`[data-action='sale-receipt'][data-id='${secondCredit.id}']`);
  await page.waitForSelector(".customer-sheet");
  assert.equal(await page.$(".customer-sheet .pix-code"), null);
  assert.ok(!(await page.inputValue("#sheet-text")).includes("Pix"));
});
