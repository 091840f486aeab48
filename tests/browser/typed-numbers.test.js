// Numbers and dates typed into every form, as a Brazilian types them: "15.000" is fifteen
// thousand in every money, quantity and percentage field; a text that is not a number, a number
// out of its field's range and a date nobody means are refused by a sentence that names the
// field, shown next to it with the focus on it, and nothing is stored.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { openWith, toastText } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { ACCOUNTING_KEY } from "../fixtures/accountant-page.js";
import { rules } from "../unit/screens-fixtures.js";

const browser = useBrowser();

/** What the user meant by each text. */
const MEANT = { "15.000": 15000, "1.200": 1200, "1.000": 1000, "1.250,00": 1250, "12,5": 12.5 };

/** The selling shop, with a customer who owes R$ 20.000,00 and a recipe that uses a material. */
function shop() {
  let { state } = sellingShop();
  state = rules.bookOrder(state, {
    manual: true,
    description: "Encomenda grande",
    items: [],
    date: "2024-03-05",
    total: 20000,
    isCredit: true,
    customerId: "customer-2",
  });
  state = structuredClone(state);
  state.materials = [{ id: "material-1", name: "Farinha", quantity: 1, unit: "kg", useUnit: "g", total: 40 }];
  state.products[1].recipe = [{ materialId: "material-1", quantity: 100 }];
  return state;
}

const stored = (page) => page.evaluate(() => localStorage.getItem("quintara-comercial-v1"));
const storedState = async (page) => JSON.parse(await stored(page));
const storedAccounting = (page) => page.evaluate((key) => localStorage.getItem(key), ACCOUNTING_KEY);
const dialogOpen = (page) => page.$eval("#editor", (dialog) => dialog.open);

async function go(page, area) {
  while (await dialogOpen(page)) await page.keyboard.press("Escape");
  if (await page.$(`a.nav-item.active[href="#${area}"]`)) return;
  await page.click(`a.nav-item[href="#${area}"]`);
  await page.waitForSelector(`a.nav-item.active[href="#${area}"]`);
}

let names = 0;
const fresh = () => `Item ${(names += 1)}`;

// Each form: how to open it with its other fields valid, and how to send it.
const forms = {
  sale: {
    open: async (page) => {
      await go(page, "sales");
      await page.click("#main .page-heading [data-action=sale]");
      await page.check('[aria-label="Selecionar Bolo"]');
    },
    submit: "#sale-form button[type=submit]",
  },
  manualSale: {
    open: async (page) => {
      await go(page, "sales");
      await page.click("#main .page-heading [data-action=sale]");
      await page.check("#sale-manual");
      await page.fill("#sale-description", "Lanche");
      await page.fill("#f-total", "10");
    },
    submit: "#sale-form button[type=submit]",
  },
  defaultFee: {
    open: async (page) => {
      await go(page, "sales");
      await page.click("#main .page-heading [data-action=sale]");
    },
    submit: "#save-delivery-default",
  },
  cash: {
    open: async (page) => {
      await go(page, "cash");
      await page.click("#main [data-action='cash-entry']");
    },
    submit: "#cash-form button[type=submit]",
  },
  payment: {
    open: async (page) => {
      await go(page, "customers");
      await page.click("#main [data-action='customer-ledger'][data-id='customer-2']");
      await page.click("#dialog-body [data-action='credit-receive']");
      await page.selectOption("#f-method", "pix");
    },
    submit: "#credit-payment-form button[type=submit]",
  },
  settings: {
    open: async (page) => {
      await go(page, "settings");
      await page.click("[data-action='settings-edit']");
    },
    submit: "#settings-form button[type=submit]",
  },
  invoiced: {
    open: async (page) => {
      await go(page, "settings");
      await page.click("[data-action='revenue-report']");
    },
    submit: "#invoiced-form button[type=submit]",
  },
  material: {
    open: async (page) => {
      await go(page, "materials");
      await page.click("#main [data-action='material']");
      await page.fill("#f-name", fresh());
    },
    submit: "#material-form button[type=submit]",
  },
  product: {
    open: async (page) => {
      await go(page, "products");
      await page.click("#main [data-action='product']");
      await page.fill("#f-name", fresh());
      await page.fill("#f-price", "5");
    },
    submit: "#product-form button[type=submit]",
  },
  recipe: {
    open: async (page) => {
      await go(page, "products");
      await page.click("#main [data-action='edit-product'][data-id='product-2']");
    },
    submit: "#product-form button[type=submit]",
  },
  restock: {
    open: async (page) => {
      await go(page, "products");
      await page.click("#main [data-action='restock']");
      await page.click("[data-action='restock-choose'][data-id='product-1']");
      await page.fill("#restock-qty-1", "2");
      await page.fill("#restock-paid-1", "20.000");
    },
    submit: "#restock-form button[type=submit]",
  },
};

const product1 = (state) => state.products.find((product) => product.id === "product-1");
const invoicedGoods = (accounting) => Object.values(JSON.parse(accounting).invoiced)[0].goods;

// Every money, quantity and percentage field: its form, what else it needs, where its value is
// stored, the words that name it in a refusal, and the values it takes (a whole count; a top).
const fields = [
  {
    form: "sale",
    field: '[aria-label="Quantidade de Torta <i>x</i>"]',
    before: (page) => page.check('[aria-label="Selecionar Torta <i>x</i>"]'),
    names: "Quantidade de Torta",
    whole: true,
    read: (s) => s.sales.at(-1).items.find((item) => item.productId === "product-2").quantity,
  },
  {
    form: "sale",
    field: "#extra-amount-1",
    before: (page) => page.click("#sale-extras-summary"),
    names: "Valor do adicional 1",
    read: (s) => s.sales.at(-1).extras.items[0].amount,
  },
  { form: "sale", field: "#sale-delivery-fee", before: (page) => page.check("#sale-delivery"), names: "Taxa de entrega", read: (s) => s.sales.at(-1).deliveryFee },
  { form: "manualSale", field: "#f-total", names: "Total cobrado pelo pedido", read: (s) => s.sales.at(-1).total },
  { form: "defaultFee", field: "#sale-delivery-fee", names: "Taxa de entrega", read: (s) => s.settings.deliveryFee },
  { form: "cash", field: "#f-income", names: "Entrada manual", read: (s) => s.cash.at(-1).income },
  { form: "cash", field: "#f-outflow", names: "Saída", read: (s) => s.cash.at(-1).outflow },
  { form: "payment", field: "#f-amount", names: "Valor recebido", read: (s) => s.creditPayments.at(-1).amount },
  { form: "settings", field: "#f-revenue", names: "Faturamento mensal previsto", read: (s) => s.settings.revenue },
  { form: "settings", field: "#f-fees", names: "Taxas sobre vendas", max: 99.99, read: (s) => s.settings.fees },
  { form: "settings", field: "#f-goal", names: "Meta de margem", max: 99.99, read: (s) => s.settings.goal },
  {
    form: "settings",
    field: ".expense-row:last-child [name='expense-value']",
    before: async (page) => {
      await page.fill("#f-revenue", "1.000.000");
      await page.click("#expense-add");
      await page.fill(".expense-row:last-child [name='expense-name']", fresh());
    },
    names: "valor mensal da despesa",
    read: (s) => s.settings.expenses.at(-1).value,
  },
  { form: "invoiced", field: "#f-invoiced-goods", names: "Revenda de mercadorias", accounting: true, read: invoicedGoods },
  { form: "material", field: "#f-quantity", names: "Quantidade comprada", read: (s) => s.materials.at(-1).quantity },
  { form: "material", field: "#f-total", names: "Valor total da compra", read: (s) => s.materials.at(-1).total },
  {
    form: "product",
    field: "#f-purchaseQuantity",
    before: (page) => page.fill("#f-purchaseTotal", "10"),
    names: "Quantidade comprada",
    whole: true,
    read: (s) => s.products.at(-1).purchaseQuantity,
  },
  {
    form: "product",
    field: "#f-purchaseTotal",
    before: (page) => page.fill("#f-purchaseQuantity", "2"),
    names: "Valor total pago na compra",
    read: (s) => s.products.at(-1).purchaseTotal,
  },
  { form: "product", field: "#f-cost", names: "Custo da compra por unidade", read: (s) => s.products.at(-1).cost },
  { form: "product", field: "#f-price", names: "Preço anunciado", read: (s) => s.products.at(-1).price },
  { form: "product", field: "#f-stock", names: "Disponível em estoque", whole: true, read: (s) => s.products.at(-1).stock },
  { form: "product", field: "#f-shelf", names: "Disponível na prateleira", whole: true, read: (s) => s.products.at(-1).shelf },
  { form: "recipe", field: ".line-quantity", names: "Quantidade do componente", read: (s) => s.products[1].recipe[0].quantity },
  { form: "restock", field: "#restock-qty-1", names: "quantidade do item 1", whole: true, read: (s) => product1(s).purchaseQuantity },
  { form: "restock", field: "#restock-paid-1", names: "valor da compra do item 1", read: (s) => product1(s).purchaseTotal },
  { form: "restock", field: "#restock-price-1", names: "preço de venda do item 1", read: (s) => product1(s).price },
  {
    form: "restock",
    field: "#restock-payment-amount",
    before: (page) => page.check("#restock-paid-now"),
    names: "Valor pago",
    read: (s) => s.cash.at(-1).outflow,
  },
];

/** Sends the form and waits until it is settled: the refusal's line, or the dialogs closed. */
async function send(page, form) {
  await page.click(forms[form].submit);
  await page.waitForFunction(
    () => {
      const line = document.querySelector("#dialog-body .form-error");
      return (line && line.textContent !== "") || !document.getElementById("editor").open || !!document.querySelector("#toast:not([hidden])");
    },
    null,
    { timeout: 5000 },
  );
}

/** The refusal shown: its text, whether it sits next to the field, and whether the field has the focus. */
function refusalAt(page, selector) {
  return page.$eval(selector, (field) => {
    const line = document.querySelector("#dialog-body .form-error");
    const box = field.closest(".field, .sale-product-row, .restock-row, .cost-line, label") ?? field;
    return {
      text: line?.textContent ?? "",
      beside: Boolean(line) && (box.contains(line) || box.nextElementSibling === line),
      focused: document.activeElement === field,
      described: field.getAttribute("aria-invalid") === "true" && field.getAttribute("aria-describedby") === line?.id,
    };
  });
}

// One test per form, so each stays short on a busy machine.
const byForm = new Map();
for (const entry of fields) byForm.set(entry.form, [...(byForm.get(entry.form) ?? []), entry]);

for (const [form, entries] of byForm) {
  test(`${form}: every money, quantity and percentage field stores the number a Brazilian typed`, async () => {
    const { page, errors, violations } = await openWith(browser, [shop()]);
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

  test(`${form}: a bad number in any field is refused next to it, by a sentence that names it, and nothing is stored`, async () => {
    const { page, errors, violations } = await openWith(browser, [shop()]);
    const bad = [
      ["abc", "com um número válido"],
      ["1,234.56", "com vírgula para os centavos e ponto para os milhares"],
      ["-5", ""],
    ];
    for (const entry of entries) {
      for (const [text, says] of bad) {
        const label = `${entry.field} ← ${text}`;
        await forms[form].open(page);
        await entry.before?.(page);
        await page.fill(entry.field, text);
        const before = [await stored(page), await storedAccounting(page)];
        await send(page, form);
        const refusal = await refusalAt(page, entry.field);
        assert.match(refusal.text, new RegExp(entry.names, "i"), label);
        assert.ok(refusal.text.includes(says), `${label}: ${refusal.text}`);
        assert.deepEqual([refusal.beside, refusal.focused, refusal.described], [true, true, true], label);
        assert.equal(await dialogOpen(page), true, label);
        assert.deepEqual([await stored(page), await storedAccounting(page)], before, `${label}: nothing stored`);
      }
    }
    assert.deepEqual([errors, violations], [[], []]);
  });
}

test("the sentences the user met name their field and say what is expected", async () => {
  const { page, errors, violations } = await openWith(browser, [shop()]);
  // The sentences the user met, now in full.
  const R = (text) => `R$\u00a0${text}`;
  const exact = [
    ["cash", "#f-outflow", "1000000000000000", `Preencha “Saída (R$)” com um valor de ${R("0,00")} a ${R("1.000.000.000,00")}, com até duas casas decimais.`],
    ["manualSale", "#f-total", "0", `Preencha “Total cobrado pelo pedido (R$)” com um valor de ${R("0,01")} a ${R("1.000.000.000,00")}, com até duas casas decimais.`],
    ["manualSale", "#f-total", "", `Preencha “Total cobrado pelo pedido (R$)” com um valor de ${R("0,01")} a ${R("1.000.000.000,00")}, com até duas casas decimais.`],
    ["cash", "#f-income", "R$ 5", "Preencha “Entrada manual (R$)” com um número válido, como 1.234,56."],
    ["product", "#f-purchaseTotal", "", "Preencha “Valor total pago na compra (R$)”: com a quantidade comprada, informe também quanto pagou por ela."],
  ];
  for (const [form, field, text, sentence] of exact) {
    await forms[form].open(page);
    if (form === "product") await page.fill("#f-purchaseQuantity", "12");
    await page.fill(field, text);
    await send(page, form);
    assert.equal((await refusalAt(page, field)).text, sentence);
  }
  assert.deepEqual([errors, violations], [[], []]);
});

test("every date field refuses a day before 2000 by its name; the cash book asks before a date over a year ahead", async () => {
  const { page, errors, violations } = await openWith(browser, [shop()]);
  const today = await page.evaluate(() => {
    const now = new Date();
    return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
  });
  const shown = (iso) => iso.split("-").reverse().join("/");
  const dates = [
    ["manualSale", "#sale-form #f-date", "“Data da venda”", true],
    ["cash", "#cash-form #f-date", "“Data do lançamento”", false],
    ["payment", "#credit-payment-form #f-date", "“Data do pagamento”", true],
    ["restock", "#restock-payment-date", "“Data do pagamento”", true],
    ["exports", "#accountant-exports-form #f-start", "“De”", false],
    ["exports", "#accountant-exports-form #f-end", "“Até”", false],
  ];
  forms.exports = {
    open: async (page) => {
      await go(page, "settings");
      await page.click("[data-action='accountant-exports']");
    },
    submit: "#accountant-exports-form button[type=submit]",
  };
  for (const [form, field, name, pastOnly] of dates) {
    const cases = [
      ["0001-01-01", `Preencha ${name} com uma data a partir de 01/01/2000.`],
      ["1999-12-31", `Preencha ${name} com uma data a partir de 01/01/2000.`],
      ...(pastOnly ? [["2099-12-31", `Preencha ${name} com uma data até ${shown(today)}.`]] : []),
    ];
    for (const [typed, sentence] of cases) {
      await forms[form].open(page);
      if (form === "restock") await page.check("#restock-paid-now");
      await page.fill(field, typed);
      const before = [await stored(page), await storedAccounting(page)];
      await send(page, form);
      const refusal = await refusalAt(page, field);
      assert.equal(refusal.text, sentence, `${field} ← ${typed}`);
      assert.deepEqual([refusal.beside, refusal.focused], [true, true], `${field} ← ${typed}`);
      assert.deepEqual([await stored(page), await storedAccounting(page)], before, `${field} ← ${typed}: nothing stored`);
    }
  }

  // A planned bill next month is saved at once; one in 2099 only on the second press.
  const soon = `${today.slice(0, 4)}-${today.slice(5, 7)}-28`;
  await forms.cash.open(page);
  await page.fill("#cash-form #f-date", soon > today ? soon : `${Number(today.slice(0, 4)) + 1}-01-28`);
  await page.fill("#f-outflow", "1.200");
  await send(page, "cash");
  assert.equal(await toastText(page), "Lançamento salvo no caixa.");
  await forms.cash.open(page);
  await page.fill("#cash-form #f-date", "2099-12-31");
  await page.fill("#f-outflow", "1.200");
  const before = await stored(page);
  await send(page, "cash");
  assert.equal(
    (await refusalAt(page, "#cash-form #f-date")).text,
    "A data 31/12/2099 está a mais de um ano à frente. Se ela estiver certa, clique em “Salvar lançamento” de novo para confirmar.",
  );
  assert.equal(await stored(page), before);
  await send(page, "cash");
  assert.equal(await toastText(page), "Lançamento salvo no caixa.");
  assert.deepEqual(
    [(await storedState(page)).cash.at(-1).date, (await storedState(page)).cash.at(-1).outflow],
    ["2099-12-31", 1200],
  );
  assert.deepEqual([errors, violations], [[], []]);
});
