import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import {
  DOT_FOR_DECIMALS,
  NOT_A_NUMBER,
  readNumber,
  readNumberOrNull,
  typedAmount,
  typedNumber,
} from "../../frontend/app/formats.js";
import { checkAmount, checkCount, checkDate, checkPercent } from "../../frontend/app/field-checks.js";
import { checkedEntry, yearAhead } from "../../frontend/app/screens/cash.js";

const NBSP = "\u00a0";

test("the one reader reads a number the way a Brazilian types it", () => {
  const cases = [
    ["15.000", 15000],
    ["1.200", 1200],
    ["1.000", 1000],
    ["1.250,00", 1250],
    ["12,5", 12.5],
    ["1,5", 1.5],
    ["1.234,56", 1234.56],
    ["1234,56", 1234.56],
    ["1.234.567,8", 1234567.8],
    ["1.000.000.000", 1000000000],
    [" 2 500,00 ", 2500],
    [",5", 0.5],
    ["0,001", 0.001],
    // A lone dot that cannot group thousands can only be a decimal point.
    ["12.5", 12.5],
    ["1234.56", 1234.56],
    ["0.125", 0.125],
    ["-3,5", -3.5],
    ["", null],
    ["   ", null],
  ];
  for (const [text, expected] of cases) assert.equal(readNumber(text), expected, JSON.stringify(text));
});

test("text that is not one Brazilian number is refused, never read as another number", () => {
  const cases = [
    ["1,234.56", DOT_FOR_DECIMALS],
    ["1,234,567", DOT_FOR_DECIMALS],
    ["15,000.00", DOT_FOR_DECIMALS],
    ["1.23,4", NOT_A_NUMBER],
    ["12.34.5", NOT_A_NUMBER],
    ["1,2,3", NOT_A_NUMBER],
    ["12,", NOT_A_NUMBER],
    ["5.", NOT_A_NUMBER],
    [".", NOT_A_NUMBER],
    ["1e15", NOT_A_NUMBER],
    ["R$ 5", NOT_A_NUMBER],
    ["abc", NOT_A_NUMBER],
    ["Infinity", NOT_A_NUMBER],
    ["0x10", NOT_A_NUMBER],
  ];
  for (const [text, message] of cases) {
    assert.throws(() => readNumber(text), { message }, text);
    assert.equal(readNumberOrNull(text), null, text);
  }
});

test("a stored number goes into its field in a form the reader gives back unchanged", () => {
  const cases = [
    [typedAmount(1250), "1.250,00"],
    [typedAmount(0.1), "0,10"],
    [typedAmount(1000000000), "1.000.000.000,00"],
    [typedAmount(null), ""],
    [typedAmount(""), ""],
    [typedNumber(12.5), "12,5"],
    [typedNumber(1000), "1.000"],
    [typedNumber(null), ""],
  ];
  for (const [actual, expected] of cases) assert.equal(actual, expected);
  for (const value of [0, 0.01, 1.2, 15000, 1234.56, 999999999.99]) assert.equal(readNumber(typedAmount(value)), value);
});

test("every field check names its field, and says what is expected", () => {
  const label = "“Saída (R$)”";
  const limit = `R$${NBSP}0,00 a R$${NBSP}1.000.000.000,00, com até duas casas decimais.`;
  const refusals = [
    [() => checkAmount("abc", label), `Preencha “Saída (R$)” com um número válido, como 1.234,56.`],
    [() => checkAmount("1,234.56", label), `Preencha “Saída (R$)” com vírgula para os centavos e ponto para os milhares, como 1.234,56.`],
    [() => checkAmount("1000000000000000", label), `Preencha “Saída (R$)” com um valor de ${limit}`],
    [() => checkAmount("-5", label), `Preencha “Saída (R$)” com um valor de ${limit}`],
    [() => checkAmount("1,234", label), `Preencha “Saída (R$)” com um valor de ${limit}`],
    [() => checkAmount("", label), `Preencha “Saída (R$)” com um valor de ${limit}`],
    [
      () => checkAmount("0", "“Total”", { min: 0.01 }),
      `Preencha “Total” com um valor de R$${NBSP}0,01 a R$${NBSP}1.000.000.000,00, com até duas casas decimais.`,
    ],
    [() => checkPercent("100", "“Meta”"), "Preencha “Meta” com um percentual de 0% a 99,99%."],
    [() => checkPercent("x", "“Meta”"), "Preencha “Meta” com um número válido, como 12,5."],
    [() => checkCount("1,5", "“Qtd.”"), "Preencha “Qtd.” com um número inteiro de 1 a 1.000.000."],
    [() => checkCount("0", "“Qtd.”"), "Preencha “Qtd.” com um número inteiro de 1 a 1.000.000."],
    [() => checkCount("dois", "“Qtd.”"), "Preencha “Qtd.” com um número válido, como 12."],
    [() => checkDate("", "“Data”"), "Preencha “Data” com uma data, como 31/12/2025."],
    [() => checkDate("0001-01-01", "“Data”"), "Preencha “Data” com uma data a partir de 01/01/2000."],
    [() => checkDate("1999-12-31", "“Data”"), "Preencha “Data” com uma data a partir de 01/01/2000."],
    [() => checkDate("2025-06-02", "“Data”", { latest: "2025-06-01" }), "Preencha “Data” com uma data até 01/06/2025."],
  ];
  for (const [check, message] of refusals) assert.throws(check, { name: "FieldError", message }, message);
  const accepted = [
    [checkAmount("15.000", label), 15000],
    [checkAmount("", label, { optional: true }), null],
    [checkPercent("12,5", "“Meta”"), 12.5],
    [checkCount("1.000", "“Qtd.”"), 1000],
    [checkDate("2000-01-01", "“Data”"), "2000-01-01"],
    [checkDate("2025-06-01", "“Data”", { latest: "2025-06-01" }), "2025-06-01"],
  ];
  for (const [actual, expected] of accepted) assert.equal(actual, expected);
});

test("a cash entry more than a year ahead is saved only once its date is confirmed", () => {
  const today = "2025-06-01";
  assert.equal(yearAhead(today), "2026-06-01");
  assert.equal(yearAhead("2024-02-29"), "2025-02-29", "compared as text, so the day after still counts as beyond");
  const entry = (date) => ({ date, note: "", income: "", outflow: "1.200", paymentMethod: "" });
  assert.deepEqual(checkedEntry(entry("2026-06-01"), today, "", "Salvar"), { ...entry("2026-06-01"), income: 0, outflow: 1200 });
  const question = "A data 02/06/2026 está a mais de um ano à frente. Se ela estiver certa, clique em “Salvar” de novo para confirmar.";
  assert.throws(() => checkedEntry(entry("2026-06-02"), today, "", "Salvar"), { message: question, field: "date", confirm: "2026-06-02" });
  assert.throws(() => checkedEntry(entry("2026-06-02"), today, "2026-06-03", "Salvar"), { message: question });
  assert.equal(checkedEntry(entry("2026-06-02"), today, "2026-06-02", "Salvar").date, "2026-06-02");
  assert.throws(() => checkedEntry(entry("2099-12-31"), today, "", "Salvar"), { field: "date" });
  assert.throws(() => checkedEntry(entry("0001-01-01"), today, "", "Salvar"), {
    message: "Preencha “Data do lançamento” com uma data a partir de 01/01/2000.",
  });
});

test("no screen draws an engine number input: every number is typed as text and read by the one reader", () => {
  const folder = new URL("../../frontend/app/", import.meta.url);
  const files = readdirSync(folder, { recursive: true }).filter((name) => String(name).endsWith(".js"));
  assert.ok(files.length > 20);
  for (const name of files) {
    const text = readFileSync(new URL(String(name), folder), "utf8");
    assert.doesNotMatch(text, /type=\\?"number\\?"|, "number"[,)]/, String(name));
  }
});
