import test from "node:test";
import assert from "node:assert/strict";

import {
  EXPENSES_WITHOUT_REVENUE,
  RATES_TOO_HIGH,
  expenseRow,
  render,
  settingsState,
} from "../../frontend/app/screens/settings.js";
import { makeContext, makeState, rules } from "./screens-fixtures.js";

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

test("the Custos screen writes fees and goal plainly and the overhead as a percentage", () => {
  const state = makeState({
    settings: { fees: 12.5, goal: 30, revenue: 10000, expenses: [{ name: "<b>x</b>", value: 1000 }, { name: "A&B", value: 0.5 }] },
  });
  const markup = render(makeContext(state));
  assert.match(markup, /<span>Taxas sobre a venda<\/span><strong>12.5%<\/strong>/);
  assert.match(markup, /<span>Meta de margem<\/span><strong>30%<\/strong>/);
  assert.match(markup, /<span>Faturamento mensal previsto<\/span><strong>R\$\u00a010.000,00<\/strong>/);
  assert.match(markup, /<span>Despesas sobre o faturamento<\/span><strong>10,0%<\/strong>/);
  assert.match(
    markup,
    /O preço sugerido considera o custo do produto, 12.5% de taxas, 10,0% de despesas e 30% de margem desejada sobre a venda\./,
  );
  assert.match(markup, /<span>&lt;b&gt;x&lt;\/b&gt;<\/span><strong>R\$\u00a01.000,00<\/strong>/);
  assert.match(markup, /<span>A&amp;B<\/span>/);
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
  assert.match(expenseRow(), /name="expense-name"[^>]*value=""/);
  assert.match(expenseRow(), /name="expense-value"[^>]*value="0"/);
});
