// Bad numbers and dates nobody means, typed into every number and date field of every form: each
// is refused by a sentence that names its field, shown next to it with the focus on it, and
// nothing is stored; the cash book saves an entry more than a year ahead only once confirmed.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { openWith, toastText } from "../fixtures/screens-page.js";
import {
  dialogOpen,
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

/**
 * Sends the form again while an earlier refusal is shown, and waits until the page has answered:
 * something in the dialog written anew (a refusal replaces its line's text even when the sentence
 * is the same) or the dialog closed; false when neither came in time.
 */
async function sendAgain(page, form) {
  await page.evaluate(() => {
    globalThis.__answered = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        observer.disconnect();
        resolve(true);
      });
      observer.observe(document.getElementById("dialog-body"), { childList: true, subtree: true, characterData: true });
      document.getElementById("editor").addEventListener("close", () => resolve(true), { once: true });
      setTimeout(() => resolve(false), 5000);
    });
  });
  await page.click(forms[form].submit);
  return page.evaluate(() => globalThis.__answered);
}

/** Sends the form, the first time with nothing shown yet, then again; answers whether the page answered. */
async function sendRound(page, form, round) {
  if (round > 0) return sendAgain(page, form);
  await send(page, form);
  return true;
}

// One page for every form's table: a refusal stores nothing, so each form leaves the shop as it
// found it, and opening the page again for each form was a good part of this file's time.
let sharedPage = null;
const openShared = () => (sharedPage ??= openWith(browser, [shop()], { keep: true }));

// One test per form, so each stays short on a busy machine. Each field meets one bad text of
// each kind in turn, so the table covers every kind in every form without typing all in all.
const BAD = [
  ["abc", "com um número válido"],
  ["1,234.56", "com vírgula para os centavos e ponto para os milhares"],
  ["-5", ""],
  ["12.34.5", "com um número válido"],
];

for (const [form, entries] of fieldsByForm) {
  test(`${form}: a bad number in any field is refused next to it, by a sentence that names it, and nothing is stored`, async () => {
    const { page, errors, violations } = await openShared();
    for (const [index, entry] of entries.entries()) {
      // A refusal keeps the dialog open, so the second bad text is typed into the same dialog, as
      // a person correcting the field would.
      await forms[form].open(page);
      await entry.before?.(page);
      for (const [round, [text, says]] of [BAD[index % BAD.length], BAD[(index + 1) % BAD.length]].entries()) {
        const label = `${entry.field} ← ${text}`;
        await page.fill(entry.field, text);
        const before = [await stored(page), await storedAccounting(page)];
        assert.ok(await sendRound(page, form, round), `${label}: the page answered`);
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
  for (const [form, field, name, pastOnly] of dates) {
    const cases = [
      ["0001-01-01", `Preencha ${name} com uma data a partir de 01/01/2000.`],
      ["1999-12-31", `Preencha ${name} com uma data a partir de 01/01/2000.`],
      ...(pastOnly ? [["2099-12-31", `Preencha ${name} com uma data até ${shown(today)}.`]] : []),
    ];
    // Every bad date of a field goes into the same open dialog, which a refusal keeps open.
    await forms[form].open(page);
    if (form === "restock") await page.check("#restock-paid-now");
    for (const [round, [typed, sentence]] of cases.entries()) {
      await page.fill(field, typed);
      const before = [await stored(page), await storedAccounting(page)];
      assert.ok(await sendRound(page, form, round), `${field} ← ${typed}: the page answered`);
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
