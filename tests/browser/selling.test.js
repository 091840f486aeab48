// The selling screens in the page: sales, the sale editor, the cash book, customers and their
// accounts, driven as the user drives them, on a small shop built through the rules.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { focusedActionOnceIs, makeState, openWith, showAllPeriod, toastText } from "../fixtures/screens-page.js";
import { MARKUP, sellingShop } from "../fixtures/selling-page.js";
import { rules } from "../unit/screens-fixtures.js";
import { generateState } from "../../bench/state-generator.js";

const browser = useBrowser();
const R = (text) => `R$\u00a0${text}`;

async function openArea(states, area, options) {
  const opened = await openWith(browser, states, options);
  await opened.page.click(`a.nav-item[href="#${area}"]`);
  await opened.page.waitForSelector(`a.nav-item.active[href="#${area}"]`);
  if (area !== "customers") await showAllPeriod(opened.page);
  return opened;
}

const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()));
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("quintara-comercial-v1")));

test("the sales screen sums the period, shows every text literally and keeps refused changes out", async () => {
  const { state, secondCredit, cashSale } = sellingShop({ withPayment: true });
  const { page, errors, violations } = await openArea([state], "sales");
  assert.deepEqual((await texts(page, ".kpi-value")).slice(0, 4), [R("72,00"), "4", "5", R("18,00")]);
  const first = await texts(page, ".sales-table tbody tr:first-child td");
  assert.equal(first[0], "Conserto <script>Venda avulsa · sem produto vinculado");
  assert.deepEqual(first.slice(2, 4), ["Sem produto", "—"]);
  assert.match(
    await page.textContent(".sales-table tbody tr:nth-child(2)"),
    /Fiado · Parcialmente pago.*Ver conta · R\$\s18,00 pendente/,
  );
  assert.match(
    await page.textContent(".sales-table tbody tr:nth-child(3)"),
    /Fiado · Quitado.*Ver conta · R\$\s0,00 pendente/,
  );
  const last = await page.textContent(".sales-table tbody tr:last-child td:first-child");
  assert.equal(
    last,
    "<em>Bia</em>Entrega · R$\u00a05,00 de taxa2 × BoloPreço anunciado na venda: R$\u00a010,00/un.Adicional: <i>Vela</i> · R$\u00a02,00",
  );

  // The row shows its method; one click puts the payment select in its place, which saves in place.
  const choice = page.locator(`[data-action="choose-payment"][data-id="${cashSale.id}"]`);
  assert.equal(await choice.getAttribute("aria-label"), "Pix, alterar forma de pagamento");
  await choice.click();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-sale-payment")), cashSale.id);
  await page.selectOption(`[data-sale-payment="${cashSale.id}"]`, "cash");
  assert.equal(await toastText(page), "Forma de pagamento atualizada.");
  assert.equal((await stored(page)).sales[0].paymentMethod, "cash");

  // A credit sale with a payment cannot be deleted: the confirmation says why and stays open.
  await page.click(`[data-action="delete-sale"][data-id="${secondCredit.id}"]`);
  assert.equal(await page.textContent("#dialog-title"), "Excluir esta venda?");
  assert.match(await page.textContent("#dialog-body"), /A dívida desta venda será retirada da conta do cliente/);
  await page.click("#dialog-body button[type=submit]");
  assert.equal(
    await page.textContent("#form-error"),
    "Esta venda tem pagamentos recebidos. Estorne-os na conta do cliente antes de excluir a venda.",
  );
  assert.equal((await stored(page)).sales.length, 4);
  await page.keyboard.press("Escape");

  // Deleting the cash sale and restoring it brings it back at the top.
  await page.click(`[data-action="delete-sale"][data-id="${cashSale.id}"]`);
  assert.match(
    await page.textContent("#dialog-body"),
    /<em>Bia<\/em> · 01\/03\/2024 · R\$\s27,00.*2 × Bolo · Estoque.*O valor será retirado do caixa desta data\./s,
  );
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Venda excluída. Caixa e quantidades atualizados.");
  assert.equal(await page.textContent(".kpi-value >> nth=1"), "3");
  await page.click("[data-action=restore-sale]");
  assert.match(await page.textContent(".sales-table tbody tr:first-child"), /<em>Bia<\/em>/);
  assert.deepEqual([errors, violations], [[], []]);
});

test("a row's method puts its select in place on one keystroke, keeps it through the save and gives it back", async () => {
  const { state, cashSale, manualSale } = sellingShop();
  const { page, errors, violations } = await openArea([state], "sales");
  const choice = (sale) => page.locator(`[data-action="choose-payment"][data-id="${sale.id}"]`);
  const select = (sale) => page.locator(`[data-sale-payment="${sale.id}"]`);
  const focusedSelect = () => page.evaluate(() => document.activeElement?.getAttribute("data-sale-payment"));
  assert.equal(await page.locator(".sales-table select").count(), 0);
  assert.deepEqual(
    [await choice(manualSale).textContent(), await choice(manualSale).getAttribute("aria-label")],
    ["Cartão", "Cartão, alterar forma de pagamento"],
  );

  await choice(manualSale).focus();
  await page.keyboard.press("Enter");
  assert.equal(await focusedSelect(), manualSale.id);
  assert.equal(await select(manualSale).inputValue(), "card");
  await select(manualSale).selectOption("cash");
  assert.equal(await toastText(page), "Forma de pagamento atualizada.");
  assert.equal((await stored(page)).sales.find((sale) => sale.id === manualSale.id).paymentMethod, "cash");
  assert.equal(await focusedSelect(), manualSale.id, "the select stays in place through the save");

  // Another row's method takes the select; the first row shows the method it saved.
  await choice(cashSale).click();
  assert.equal(await focusedSelect(), cashSale.id);
  assert.equal(await select(manualSale).count(), 0);
  assert.equal(await choice(manualSale).getAttribute("aria-label"), "Dinheiro, alterar forma de pagamento");
  assert.deepEqual([errors, violations], [[], []]);
});

test("an empty business books a sale without products from the dashboard, by keyboard", async () => {
  const { page, errors, violations } = await openWith(browser, [makeState()]);
  const opener = page.locator("#main .page-heading [data-action=sale]");
  await opener.focus();
  await page.keyboard.press("Enter");
  await page.waitForSelector("#sale-form");
  assert.equal(await page.evaluate(() => document.activeElement.id), "sale-manual");
  assert.equal(await page.isChecked("#sale-manual"), true);
  assert.equal(await page.isHidden("#catalog-sale-fields"), true);
  // Without products the list says how to add them, rather than showing an empty table.
  await page.uncheck("#sale-manual");
  assert.match(
    await page.textContent("#sale-product-list"),
    /^Nenhum produto cadastradoCadastre produtos em Produtos \(revenda\) ou em Fichas \(produção própria\)/,
  );
  await page.check("#sale-manual");
  await page.focus("#sale-manual");
  assert.equal(await page.inputValue("#f-total"), "");
  await page.keyboard.press("Escape");
  assert.equal(await focusedActionOnceIs(page, "sale"), "sale");

  await opener.click();
  await page.fill("#sale-description", "Lanche <b>grande</b>");
  await page.fill("#f-total", "12.5");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda registrada.");
  await page.click('a.nav-item[href="#sales"]');
  assert.match(await page.textContent(".sales-table tbody"), /Lanche <b>grande<\/b>/);
  assert.deepEqual([errors, violations], [[], []]);
});

test("the total follows the items, the delivery and the extras until the user types one", async () => {
  const { state } = sellingShop();
  const { page, errors, violations } = await openArea([state], "sales");
  await page.click("#main .page-heading [data-action=sale]");
  await page.fill("#f-total", "10");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await page.textContent("#form-error"), "Marque um produto ou selecione Venda sem produto cadastrado.");
  await page.click("#reset-sale-total");

  await page.check('[aria-label="Selecionar Bolo"]');
  await page.fill('[aria-label="Quantidade de Bolo"]', "3");
  assert.equal(await page.inputValue("#f-total"), "30,00");
  assert.equal(await page.textContent("#selected-count"), "1 selecionado");
  await page.check("#sale-delivery");
  assert.equal(await page.inputValue("#f-total"), "35,00");
  await page.fill("#f-total", "32");
  await page.uncheck("#sale-delivery");
  assert.equal(await page.inputValue("#f-total"), "27,00");

  await page.click("#sale-extras-summary");
  await page.fill('[aria-label="Valor do adicional 1"]', "3.5");
  assert.equal(await page.textContent("#sale-extras-summary"), `Adicionais (1) · ${R("3,50")}`);
  assert.equal(await page.inputValue("#f-total"), "30,50");
  assert.deepEqual(await texts(page, "#sale-preview .preview-figure"), [
    `Produtos + adicionais${R("33,50")}`,
    "Margem · custo dos adicionais pendente—",
  ]);
  await page.click("#reset-sale-total");
  assert.equal(await page.inputValue("#f-total"), "33,50");

  // The recipe product starts made to order; the search hides the other rows.
  assert.equal(await page.inputValue('[aria-label="Origem de Torta <i>x</i>"]'), "production");
  await page.fill("#sale-search", "TORTA");
  assert.deepEqual(await page.$$eval(".sale-product-row", (rows) => rows.map((row) => row.hidden)), [true, false]);

  // A fee saved as the default stays for the next orders; the dialog keeps what was typed.
  await page.fill("#sale-delivery-fee", "6");
  await page.click("#save-delivery-default");
  assert.equal(await toastText(page), "Taxa padrão de entrega salva.");
  assert.equal(
    await page.textContent("#delivery-fee-note"),
    `Padrão salvo: ${R("6,00")}. As vendas anteriores não foram alteradas.`,
  );
  assert.equal(await page.inputValue("#f-total"), "33,50");

  // Two quick submits book one sale.
  await page.evaluate(() => {
    const form = document.getElementById("sale-form");
    form.requestSubmit();
    form.requestSubmit();
  });
  assert.equal(await toastText(page), "Venda registrada.");
  const sales = (await stored(page)).sales;
  assert.equal(sales.length, 5);
  assert.deepEqual([sales[4].total, sales[4].extras.items], [33.5, [{ description: "", amount: 3.5 }]]);
  assert.equal((await stored(page)).settings.deliveryFee, 6);
  assert.deepEqual([errors, violations], [[], []]);
});

test("editing a sale keeps its discount until the total of the products is asked for", async () => {
  let { state } = sellingShop();
  state = rules.bookOrder(state, {
    items: [{ productId: "product-1", quantity: 2, origin: "stock" }],
    date: "2024-03-05",
    total: 18,
    paymentMethod: "cash",
  });
  const sale = state.sales.at(-1);
  const { page } = await openArea([state], "sales");
  await page.click(`[data-action="edit-sale"][data-id="${sale.id}"]`);
  assert.equal(await page.textContent("#dialog-title"), "Editar venda");
  assert.equal(await page.inputValue("#f-total"), "18,00");
  assert.match(await page.textContent(".sale-product-row.selected"), /R\$\s10,00\/un\. · registrado/);
  await page.fill('[aria-label="Quantidade de Bolo"]', "3");
  assert.equal(await page.inputValue("#f-total"), "28,00");
  await page.click("#reset-sale-total");
  assert.equal(await page.inputValue("#f-total"), "30,00");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda atualizada.");
  assert.equal((await stored(page)).sales.at(-1).total, 30);
});

test("a credit sale to a customer created inside the order, then paid in part over two sales and voided", async () => {
  const { state } = sellingShop();
  const { page, errors, violations } = await openArea([state], "sales");
  await page.click("#main .page-heading [data-action=sale]");
  await page.check('[aria-label="Selecionar Bolo"]');
  await page.check("#sale-credit");
  assert.equal(await page.isHidden("#f-paymentMethod"), true);
  // No customer chosen nor typed: the sentence stands beside the list, which takes the focus.
  await page.click("#sale-form button[type=submit]");
  assert.equal(
    await page.textContent("#sale-customer-error"),
    "Escolha o cliente da conta, ou digite o nome de um cliente novo em “Cadastrar novo cliente sem sair do pedido”.",
  );
  assert.equal(await page.evaluate(() => document.activeElement?.id), "sale-customer-id");
  assert.equal((await stored(page)).sales.length, state.sales.length);
  await page.click("#sale-new-customer summary");
  await page.click("#sale-create-customer");
  assert.equal(
    await page.textContent("#form-error"),
    "Informe um nome de até 100 caracteres, telefone de até 30 e observações de até 300.",
  );
  await page.fill("#f-creditNewName", "Carla <i>");
  await page.click("#sale-create-customer");
  assert.equal(await toastText(page), "Cliente cadastrado. Os itens do pedido foram mantidos.");
  assert.equal(await page.textContent("#sale-customer-id option:checked"), "Carla <i>");
  assert.equal(await page.textContent("#credit-customer-balance"), `Saldo atual da conta: ${R("0,00")}`);
  assert.equal(await page.isChecked('[aria-label="Selecionar Bolo"]'), true);
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda registrada.");
  assert.match(await page.textContent(".sales-table tbody tr:first-child"), /Carla <i>.*Fiado · Pendente/);

  // José owes 10 and 20; 15 received in Pix settles the older sale and half of the newer.
  await page.click('a.nav-item[href="#customers"]');
  await page.fill("#customer-search", "jose");
  assert.deepEqual(await texts(page, "#customer-table tbody td:first-child"), ["José da Silva"]);
  await page.click('[aria-label="Ver conta de José da Silva"]');
  await page.click("#dialog-body [data-action=credit-receive]");
  assert.equal(await page.inputValue("#f-amount"), "30,00");
  await page.fill("#f-amount", "31");
  assert.equal(await page.textContent("#credit-after"), "Revise o valor");
  // Past what is owed, the form refuses the amount next to its field: it is never clipped.
  await page.selectOption("#f-method", "pix");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(
    await page.textContent("#f-amount + #form-error"),
    `Preencha “Valor recebido (R$)” com um valor de ${R("0,01")} a ${R("30,00")}, com até duas casas decimais.`,
  );
  assert.equal(await page.evaluate(() => document.activeElement.id), "f-amount");
  assert.equal((await stored(page)).creditPayments, undefined);
  await page.fill("#f-amount", "15");
  assert.equal(await page.textContent("#credit-after"), R("15,00"));
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Pagamento registrado e saldo atualizado.");
  assert.equal(await page.textContent("#dialog-title"), "Conta de José da Silva");
  assert.deepEqual(await texts(page, ".account-card .badge"), ["Parcialmente pago", "Quitado"]);
  assert.match(
    await page.textContent("#dialog-body"),
    /Abate R\$\s10,00 na compra de 02\/03\/2024 · R\$\s5,00 na compra de 03\/03\/2024\./,
  );
  await page.click("#dialog-body [data-action=credit-void]");
  assert.match(await page.textContent("#dialog-body"), /José da Silva · \d\d\/\d\d\/\d{4} · R\$\s15,00/);
  // A confirmation waits on its safe choice.
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Cancelar");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Registro estornado. Caixa e saldo recalculados.");
  assert.match(await page.textContent("#dialog-body"), /Pix · Estornado.*Estornado: não abate nenhuma compra\./s);
  assert.deepEqual(await texts(page, ".account-card .badge"), ["Pendente", "Pendente"]);
  assert.equal(await page.textContent(".account-summary .info-row:last-child strong"), R("30,00"));
  assert.deepEqual([errors, violations], [[], []]);
});

test("a credit sale to a customer whose name was only typed adds the customer with the sale", async () => {
  const { state } = sellingShop();
  const { page, errors, violations } = await openArea([state], "sales");
  await page.click("#main .page-heading [data-action=sale]");
  await page.check('[aria-label="Selecionar Bolo"]');
  await page.check("#sale-credit");
  await page.click("#sale-new-customer summary");
  await page.fill("#f-creditNewName", "   ");
  await page.click("#sale-form button[type=submit]");
  assert.match(await page.textContent("#sale-customer-error"), /^Escolha o cliente da conta/);
  await page.fill("#f-creditNewName", "Dora");
  await page.fill("#f-creditNewPhone", "11 97777-0000");
  await page.press("#f-creditNewPhone", "Enter");
  assert.equal(await toastText(page), "Venda registrada. Cliente cadastrado.");
  const saved = await stored(page);
  const dora = saved.customers.find((customer) => customer.name === "Dora");
  assert.deepEqual(
    [dora?.phone, saved.sales.at(-1).customerId, saved.sales.at(-1).isCredit],
    ["11 97777-0000", dora?.id, true],
  );
  assert.match(await page.textContent(".sales-table tbody tr:first-child"), /Dora.*Fiado · Pendente/);
  assert.deepEqual([errors, violations], [[], []]);
});

test("customers: markup shown literally, filters, the owing customer kept and the settled one deleted and restored", async () => {
  const { state } = sellingShop();
  const { page, errors, violations } = await openArea([state], "customers");
  assert.deepEqual((await texts(page, ".kpi-value")).slice(0, 3), [R("30,00"), "1", R("0,00")]);
  assert.deepEqual(await texts(page, "#customer-table tbody td:first-child"), [MARKUP, "José da Silva"]);
  await page.fill("#customer-search", "98888");
  assert.deepEqual(await texts(page, "#customer-table tbody td:first-child"), ["José da Silva"]);
  assert.equal(await page.isDisabled('[aria-label="Excluir cliente José da Silva"]'), true);
  await page.fill("#customer-search", "");
  await page.selectOption("#customer-filter", "settled");
  assert.deepEqual(await texts(page, "#customer-table tbody td:first-child"), [MARKUP]);

  await page.click(`[aria-label="Ver conta de ${MARKUP}"]`);
  assert.equal(await page.textContent("#dialog-title"), `Conta de ${MARKUP}`);
  assert.match(
    await page.textContent("#dialog-body"),
    /<i>nota<\/i>.*Nenhuma compra fiada.*Nenhum pagamento registrado\./s,
  );
  assert.equal(await page.isDisabled("#dialog-body [data-action=credit-receive]"), true);
  await page.click("#dialog-body [data-action=customer-sale]");
  assert.equal(await page.textContent("#dialog-title"), "Registrar uma venda");
  assert.deepEqual(
    [
      await page.isChecked("#sale-credit"),
      await page.inputValue("#sale-customer-id"),
      await page.isHidden("#f-paymentMethod"),
    ],
    [true, "customer-2", true],
  );
  await page.keyboard.press("Escape");

  await page.click(`[aria-label="Excluir cliente ${MARKUP}"]`);
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Cliente excluído. O histórico foi preservado e o cadastro pode ser restaurado.");
  await page.selectOption("#customer-filter", "archived");
  await page.click(`[aria-label="Restaurar cliente ${MARKUP}"]`);
  assert.equal(await toastText(page), "Cliente restaurado.");
  assert.equal((await stored(page)).customers[1].archived, false);
  assert.deepEqual([errors, violations], [[], []]);
});

test("the cash book of a period with sales, a credit payment, manual income and a supplier payment", async () => {
  const { state } = sellingShop({ withPayment: true });
  const report = rules.cashReport(state);
  const { page, errors, violations } = await openArea([state], "cash");
  assert.deepEqual((await texts(page, ".kpi-value")).slice(0, 4), [R("104,00"), R("54,00"), R("30,00"), R("74,00")]);
  const methods = await texts(page, "#main .method-figures strong");
  assert.deepEqual(
    methods,
    [report.methods.pix, report.methods.card, report.methods.cash, report.methods.unknown]
      .map((v) => rules.money(v))
      .map((v) => R(v.toFixed(2).replace(".", ","))),
  );
  const days = await page.$$eval(".cash-table tbody tr", (rows) =>
    rows.map((row) => [...row.cells].slice(0, 7).map((cell) => cell.textContent)),
  );
  const fmt = (v) => R(v.toFixed(2).replace(".", ",")).replace("R$\u00a0-", "-R$\u00a0");
  const expected = [...report.days]
    .reverse()
    .map((row) => [
      row.date.split("-").reverse().join("/"),
      ...[row.manual, row.sales, row.entries, row.outflow, row.balance].map(fmt),
      String(row.deliveries),
    ]);
  assert.deepEqual(days, expected);
  assert.equal(await page.getAttribute(".cash-table tbody tr:nth-child(2) td:nth-child(6)", "class"), "num negative");

  await page.click('[data-action="cash-day"][data-id="2024-03-04"]');
  assert.equal(await page.textContent("#dialog-title"), "Lançamentos de 04/03/2024");
  assert.match(
    await page.textContent("#dialog-body"),
    /Nenhum lançamento manual neste dia.*0 vendas à vista: R\$\s0,00\..*José da Silva · R\$\s12,00 · Pix/s,
  );
  await page.click("#dialog-body [data-action=close]");
  await page.click('[data-action="cash-day"][data-id="2024-03-02"]');
  assert.match(await page.textContent("#dialog-body .data-table"), /Troco <u>Dinheiro/);
  await page.click('[aria-label="Excluir lançamento Troco <u>"]');
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Lançamento excluído. Totais recalculados.");
  await page.click("[data-action=restore-cash]");
  assert.equal(await toastText(page), "Lançamento restaurado. Totais recalculados.");

  await page.click("#main .page-heading [data-action=cash-entry]");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await page.textContent("#form-error"), "Informe pelo menos uma entrada ou uma saída maior que zero.");
  assert.equal((await stored(page)).cash.length, 2);
  await page.fill("#f-outflow", "7.5");
  await page.fill("#f-note", "Gás");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Lançamento salvo no caixa.");
  assert.equal(await page.textContent(".kpi-value >> nth=2"), R("37,50"));
  assert.deepEqual([errors, violations], [[], []]);
});

test("a long register shows its newest sales at once and the older ones follow", async () => {
  const state = generateState({ materials: 0, products: 2, sales: 160, cash: 0, customers: 0 }, 3);
  const { page, errors, violations } = await openArea([state], "sales");
  await page.waitForFunction(() => document.querySelectorAll(".sales-table tbody tr").length === 160);
  const dates = await page.$$eval(".sales-table tbody tr td:nth-child(2)", (cells) =>
    cells.map((cell) => cell.textContent),
  );
  const expected = [...state.sales].reverse().map((sale) => sale.date.split("-").reverse().join("/"));
  assert.deepEqual(dates, expected);
  assert.equal(await page.$("#sales-more"), null, "a register of one page offers no more");
  assert.deepEqual([errors, violations], [[], []]);
});

test("a register longer than a page lists the rest on request, a page at a time", async () => {
  const state = generateState({ materials: 0, products: 2, sales: 550, cash: 0, customers: 0 }, 5);
  const { page, errors, violations } = await openArea([state], "sales");
  const rows = () => page.$$eval(".sales-table tbody tr", (all) => all.length);
  await page.waitForFunction(() => document.querySelectorAll(".sales-table tbody tr").length === 200);
  assert.equal(await page.textContent("#sales-more-status"), "Exibindo as últimas 200 de 550 vendas do período.");
  assert.equal(await page.textContent(".kpi-value >> nth=1"), "550");

  await page.focus("[data-action=sales-more]");
  await page.keyboard.press("Enter");
  assert.equal(await rows(), 400);
  assert.equal(await page.textContent("[data-action=sales-more]"), "Mostrar mais 150 vendas");
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.action), "sales-more");

  await page.click("[data-action=sales-more]");
  assert.equal(await rows(), 550);
  assert.equal(await page.$("#sales-more"), null);
  const last = await page.textContent(".sales-table tbody tr:last-child td:nth-child(2)");
  assert.equal(last, state.sales[0].date.split("-").reverse().join("/"));
  assert.deepEqual([errors, violations], [[], []]);
});
