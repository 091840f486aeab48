// What the page says as a desktop window: the line after its process was restarted, the field a
// person typed wrongly named in its own sentence, the conflict with another window and its reload
// button, names that cannot turn the sentence around them, and the small explanations.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, makeState, openWith, toastText } from "../fixtures/screens-page.js";

const browser = useBrowser();

const RLO = "\u202e";
const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), ROOT);

async function openCosts(page) {
  await page.click(".nav-item[href='#settings']");
  await page.click("[data-action='settings-edit']");
  await page.waitForSelector("#settings-form");
}

test("loaded again after its process ended, the page says so once, on the area it showed", async () => {
  const { page } = await openWith(browser, [makeState({ settings: { revenue: 9000 } })], { path: "index.html?restarted#settings" });
  assert.equal(await toastText(page), "A janela foi reiniciada depois de uma falha. Seus dados salvos foram preservados.");
  assert.deepEqual(await page.evaluate(() => [location.search, location.hash]), ["", "#settings"]);
  assert.match(await page.textContent("#main"), /R\$\s9\.000,00/);
  await page.reload();
  await page.waitForSelector("#main .page-heading");
  assert.equal(await page.isHidden("#toast"), true);
});

test("the cost editor names the wrong field in its own sentence and keeps the dialog open", async () => {
  const state = makeState();
  const { page } = await openWith(browser, [state]);
  await openCosts(page);
  const cases = [
    [async () => page.fill("#f-revenue", "2000000000"), "Preencha “Faturamento mensal previsto (R$)” com um valor de R$\u00a00,00 a R$\u00a01.000.000.000,00, com até duas casas decimais."],
    [
      async () => {
        await page.fill("#f-revenue", "1000");
        await page.click("#expense-add");
        await page.fill(".expense-row:last-child [name='expense-name']", "   ");
        await page.fill(".expense-row:last-child [name='expense-value']", "10");
      },
      "Preencha o nome da despesa 1: o campo está vazio ou tem só espaços.",
    ],
    [async () => page.fill("#f-business", "\u200b\u200d"), "Preencha “Nome do negócio”: o campo está vazio ou tem só espaços."],
  ];
  for (const [typeIn, message] of cases) {
    await typeIn();
    await page.click("#settings-form button[type='submit']");
    assert.equal(await page.textContent("#settings-form .form-error"), message);
    assert.equal(await page.$eval("#editor", (dialog) => dialog.open), true);
  }
  assert.deepEqual(await stored(page), state);
});

test("a new expense row has its labels and examples; a long unbroken name wraps inside its panel", async () => {
  const { page } = await openWith(browser, [makeState({ settings: { revenue: 1000, expenses: [{ name: "A".repeat(100), value: 1 }] } })]);
  await page.click(".nav-item[href='#settings']");
  const overflow = await page.$eval(".split-layout .panel:last-child .info-row", (row) => row.scrollWidth - row.clientWidth);
  assert.equal(overflow, 0);
  await openCosts(page);
  await page.click("#expense-add");
  const row = page.locator(".expense-row").last();
  assert.equal(await row.getByLabel("Despesa", { exact: true }).getAttribute("placeholder"), "Ex.: Aluguel");
  assert.equal(await row.getByLabel("Valor mensal (R$)").getAttribute("placeholder"), "0,00");
  assert.equal(await row.getByLabel("Despesa", { exact: true }).inputValue(), "");
});

test("the empty price chart says why it is empty and what to do", async () => {
  const { page } = await openWith(browser, [makeState()]);
  assert.equal(
    await page.textContent(".price-panel .empty"),
    "Nenhum produto ativoCadastre produtos em Produtos para comparar aqui o preço anunciado com o preço sugerido.",
  );
});

test("refused because another window changed the business, the editor offers to reload, which shows that window's data", async () => {
  const { page } = await openWith(browser, [makeState()]);
  await openCosts(page);
  await page.evaluate((key) => {
    const other = JSON.parse(localStorage.getItem(key));
    other.settings.revenue = 7000;
    localStorage.setItem(key, JSON.stringify(other));
  }, ROOT);
  await page.fill("#f-revenue", "4000");
  await page.click("#settings-form button[type='submit']");
  assert.equal(
    await page.textContent("#settings-form .form-error"),
    "Este negócio foi alterado em outra janela do Quintara. Recarregue os dados antes de salvar para não sobrescrever as alterações mais recentes.Recarregar dados",
  );
  await Promise.all([page.waitForEvent("load"), page.click("#settings-form .form-error [data-action='reload-data']")]);
  await page.waitForSelector("#main .page-heading");
  assert.match(await page.textContent("#main"), /R\$\u00a07\.000,00/);
  assert.equal((await stored(page)).settings.revenue, 7000);
});

// The x position of the first and last characters of an element's text, as laid out.
function edges(page, selector) {
  return page.$eval(selector, (element) => {
    const text = element.textContent;
    const range = document.createRange();
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    const boxOf = (node, offset) => {
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      return range.getBoundingClientRect().x;
    };
    const last = nodes.at(-1);
    return { text, first: boxOf(nodes[0], 0), last: boxOf(last, last.length - 1) };
  });
}

test("a name with a right-to-left override cannot reverse the sentence around it", async () => {
  const name = `Loja ${RLO}abc`;
  const { page } = await openWith(browser, [makeState({ settings: { business: "Padaria" } }), makeState({ settings: { business: name } })]);
  await page.click(".business-customize");
  await page.click("[data-action='business-use']");
  assert.equal(await toastText(page), `Negócio aberto: ${name}.`);
  // The sentence reads left to right: its first letter left of its closing full stop.
  const toast = await edges(page, "#toast");
  assert.ok(toast.first < toast.last, JSON.stringify(toast));
  assert.equal(await page.textContent("#toast bdi"), name);
  assert.equal(await page.textContent(".commerce-name bdi"), name);

  await page.setInputFiles("#import-file", {
    name: "backup.json",
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(makeState({ settings: { business: `Velha ${RLO}xyz` } }))),
  });
  await page.waitForSelector("#desktop-restore-confirm[open]");
  const question = await edges(page, "#desktop-restore-message");
  assert.ok(question.first < question.last, JSON.stringify(question));
  assert.deepEqual(await page.$$eval("#desktop-restore-message bdi", (found) => found.map((n) => n.textContent)), [`Velha ${RLO}xyz`, name]);
});

test("a business name of only invisible characters is refused like an empty one", async () => {
  const { page } = await openWith(browser, [makeState()]);
  await page.click(".business-customize");
  await page.click("[data-action='business-new']");
  await page.fill("#business-new-form #f-business", "\u200b\u200c\u200d\u2060\u200f");
  await page.click("#business-new-form button[type='submit']");
  assert.equal(await page.textContent("#editor .form-error"), "Informe um nome de até 100 caracteres.");
});
