import test from "node:test";
import assert from "node:assert/strict";

import * as settings from "../../frontend/app/screens/settings.js";
import { makeContext, makeState, rules } from "./screens-fixtures.js";

const { EXPENSES_WITHOUT_REVENUE, RATES_TOO_HIGH, settingsState } = settings;
// The screen and the expense row are Markup; these cases read the text it stands for.
const render = (ctx) => String(settings.render(ctx));
const expenseRow = (expense) => String(settings.expenseRow(expense));

function input(fields = {}) {
  return { business: " Padaria ", revenue: "10000", fees: "10", goal: "20", expenses: [], ...fields };
}

test("the editor's input becomes the settings, trimmed and as numbers, keeping logo and delivery fee", () => {
  const state = makeState({ settings: { businessLogo: "", deliveryFee: 6 } });
  const next = settingsState(rules, state, input({ expenses: [{ name: " Aluguel ", value: "1500.5" }] }));
  assert.deepEqual(next.settings, {
    business: "Padaria",
    businessLogo: "",
    fees: 10,
    goal: 20,
    revenue: 10000,
    expenses: [{ name: "Aluguel", value: 1500.5 }],
    deliveryFee: 6,
  });
  assert.equal(state.settings.fees, 0);
});

test("the editor refuses what cannot price a product", () => {
  const cases = [
    ["expenses without revenue", input({ revenue: "0", expenses: [{ name: "Luz", value: "500" }] }), EXPENSES_WITHOUT_REVENUE],
    ["fees 10, goal 40, overhead 50 make 100", input({ goal: "40", expenses: [{ name: "Aluguel", value: "5000" }] }), RATES_TOO_HIGH],
    ["fees and goal alone reach 100", input({ fees: "50", goal: "50" }), RATES_TOO_HIGH],
  ];
  for (const [name, typed, message] of cases) {
    assert.throws(() => settingsState(rules, makeState(), typed), { message }, name);
  }
});

test("expenses all at zero with no revenue are accepted, and an empty list is kept empty", () => {
  const zero = settingsState(rules, makeState(), input({ revenue: "0", expenses: [{ name: "Luz", value: "0" }] }));
  assert.equal(rules.overhead(zero), 0);
  assert.deepEqual(settingsState(rules, makeState(), input()).settings.expenses, []);
});

test("the Custos screen writes fees, goal and overhead as Brazilian percentages", () => {
  const state = makeState({
    settings: { fees: 12.5, goal: 30, revenue: 10000, expenses: [{ name: "<b>x</b>", value: 1000 }, { name: "A&B", value: 0.5 }] },
  });
  const markup = render(makeContext(state));
  assert.match(markup, /<span>Taxas sobre a venda<\/span><strong>12,5%<\/strong>/);
  assert.match(markup, /<span>Meta de margem<\/span><strong>30%<\/strong>/);
  assert.match(markup, /<span>Faturamento mensal previsto<\/span><strong>R\$\u00a010.000,00<\/strong>/);
  assert.match(markup, /<span>Despesas sobre o faturamento<\/span><strong>10,01%<\/strong>/);
  assert.match(
    markup,
    /O preço sugerido considera o custo do produto, 12,5% de taxas, 10,01% de despesas e 30% de margem desejada sobre a venda\./,
  );
  assert.match(markup, /<span><bdi>&lt;b&gt;x&lt;\/b&gt;<\/bdi><\/span><strong>R\$\u00a01.000,00<\/strong>/);
  assert.match(markup, /<span><bdi>A&amp;B<\/bdi><\/span>/);
  assert.match(markup, /<span>Total mensal<\/span><strong>R\$\u00a01.000,50<\/strong>/);
  assert.match(markup, /data-action="settings-edit"/);
});

test("the Custos screen warns when fees, expenses and goal reach 100 %", () => {
  const markup = render(makeContext(makeState({ settings: { fees: 50, goal: 50 } })));
  assert.match(markup, /Revise os parâmetros: taxas, despesas e meta somadas devem ser menores que 100%\./);
});

test("with no expenses the list shows only the monthly total of zero", () => {
  const markup = render(makeContext(makeState()));
  assert.match(markup, /<h2>Despesas mensais<\/h2><\/div><\/div><div class="panel-body info-list"><div class="info-row total"><span>Total mensal<\/span><strong>R\$\u00a00,00<\/strong>/);
});

test("an expense row escapes its stored name", () => {
  assert.match(expenseRow({ name: '"><b>', value: 3 }), /value="&quot;&gt;&lt;b&gt;"/);
  assert.match(expenseRow({ name: "Luz", value: 0 }), /name="expense-value"[^>]*value="0,00"/);
  assert.match(expenseRow({ name: "Aluguel", value: 1200 }), /name="expense-value"[^>]*value="1.200,00"/);
});

test("a new expense row starts empty, with a label and an example in each field", () => {
  const row = expenseRow();
  assert.match(row, /<label class="field"><span class="expense-label">Despesa<\/span><input [^>]*name="expense-name"[^>]*placeholder="Ex.: Aluguel" value="">/);
  assert.match(row, /<label class="field"><span class="expense-label">Valor mensal \(R\$\)<\/span><input [^>]*name="expense-value"[^>]*placeholder="0,00" value="">/);
});

test("the editor names the wrong field in its own sentence, before the rules see the data", () => {
  const limit = "R$\u00a00,00 a R$\u00a01.000.000.000,00, com até duas casas decimais.";
  const cases = [
    [{ business: "   " }, "Preencha “Nome do negócio”: o campo está vazio ou tem só espaços.", "business"],
    [{ business: "\u200b\u200d\u202e" }, "Preencha “Nome do negócio”: o campo está vazio ou tem só espaços.", "business"],
    [{ business: "x".repeat(101) }, "Preencha “Nome do negócio” com até 100 caracteres.", "business"],
    [{ revenue: "2000000000" }, `Preencha “Faturamento mensal previsto (R$)” com um valor de ${limit}`, "revenue"],
    [{ revenue: "" }, `Preencha “Faturamento mensal previsto (R$)” com um valor de ${limit}`, "revenue"],
    [{ revenue: "10,001" }, `Preencha “Faturamento mensal previsto (R$)” com um valor de ${limit}`, "revenue"],
    [
      { revenue: "15,000.50" },
      "Preencha “Faturamento mensal previsto (R$)” com vírgula para os centavos e ponto para os milhares, como 1.234,56.",
      "revenue",
    ],
    [{ fees: "-1" }, "Preencha “Taxas sobre vendas (%)” com um percentual de 0% a 99,99%.", "fees"],
    [{ goal: "100" }, "Preencha “Meta de margem (%)” com um percentual de 0% a 99,99%.", "goal"],
    [
      { expenses: [{ name: "Luz", value: "1" }, { name: "  ", value: "1" }] },
      "Preencha o nome da despesa 2: o campo está vazio ou tem só espaços.",
      "expense-name",
    ],
    [{ expenses: [{ name: "Luz", value: "abc" }] }, "Preencha o valor mensal da despesa 1 com um número válido, como 1.234,56.", "expense-value"],
    [{ expenses: Array.from({ length: 201 }, () => ({ name: "Luz", value: "1" })) }, "Cadastre até 200 despesas mensais.", ""],
  ];
  for (const [typed, message, field] of cases) {
    assert.throws(() => settingsState(rules, makeState(), input(typed)), { name: "FieldError", message, field }, message);
  }
});
