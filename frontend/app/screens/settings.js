// The Custos screen and its editor: the parameters every suggested price is computed from
// (fees, margin goal, expected monthly revenue, monthly expenses).

import { cash, esc, heading, icon, percent } from "../builders.js";
import { limitsPanel } from "./limits.js";

export const EXPENSES_WITHOUT_REVENUE = "Informe o faturamento previsto para distribuir as despesas mensais.";
export const RATES_TOO_HIGH = "Taxas, despesas e meta somadas devem ser menores que 100%.";
export const SAVED = "Custos atualizados. O histórico de vendas foi preservado.";

function fail(message) {
  throw new Error(message);
}

/**
 * The state the settings editor commits: the current state with the typed settings, or a
 * refusal. `input` holds the form's texts: business, revenue, fees, goal, and expenses as
 * [{name, value}] in their order on screen. Logo and delivery fee keep their values.
 */
export function settingsState(rules, state, input) {
  const next = structuredClone(state);
  next.settings = {
    ...next.settings,
    business: String(input.business).trim(),
    revenue: Number(input.revenue),
    fees: Number(input.fees),
    goal: Number(input.goal),
    expenses: input.expenses.map((expense) => ({ name: String(expense.name).trim(), value: Number(expense.value) })),
  };
  if (next.settings.revenue <= 0 && next.settings.expenses.some((expense) => expense.value > 0)) {
    fail(EXPENSES_WITHOUT_REVENUE);
  }
  if (rules.rates(next) + next.settings.goal >= 100) fail(RATES_TOO_HIGH);
  return next;
}

function row(label, value) {
  return `<div class="info-row"><span>${label}</span><strong>${value}</strong></div>`;
}

function pricingPanel(rules, state) {
  const { fees, goal, revenue } = state.settings;
  const overhead = rules.overhead(state);
  const notice =
    rules.rates(state) + goal >= 100
      ? "Revise os parâmetros: taxas, despesas e meta somadas devem ser menores que 100%."
      : `O preço sugerido considera o custo do produto, ${esc(fees)}% de taxas, ${percent(overhead / 100)} de despesas e ${esc(goal)}% de margem desejada sobre a venda.`;
  return (
    `<section class="panel"><div class="panel-head"><div><h2>Parâmetros de precificação</h2></div></div>` +
    `<div class="panel-body info-list">` +
    row("Taxas sobre a venda", `${esc(fees)}%`) +
    row("Meta de margem", `${esc(goal)}%`) +
    row("Faturamento mensal previsto", cash(revenue)) +
    row("Despesas sobre o faturamento", percent(overhead / 100)) +
    `<p class="notice">${notice}</p></div></section>`
  );
}

function expensesPanel(state) {
  const expenses = state.settings.expenses;
  const totalCentavos = expenses.reduce((sum, expense) => sum + Math.round(expense.value * 100), 0);
  return (
    `<section class="panel"><div class="panel-head"><div><h2>Despesas mensais</h2></div></div>` +
    `<div class="panel-body info-list">` +
    expenses.map((expense) => row(esc(expense.name), cash(expense.value))).join("") +
    `<div class="info-row total"><span>Total mensal</span><strong>${cash(totalCentavos / 100)}</strong></div>` +
    `<p class="notice">Use a área Caixa diário para registrar o pagamento dessas despesas. Esta lista serve para formar o preço dos produtos.</p>` +
    `</div></section>`
  );
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  return (
    heading(
      "CONFIGURAÇÃO DO NEGÓCIO",
      "Custos e meta de margem.",
      "Uma base consistente para precificar todos os seus produtos.",
      "settings-edit",
      "Editar custos",
    ) +
    `<div class="split-layout">${pricingPanel(ctx.rules, ctx.state)}${expensesPanel(ctx.state)}</div>` +
    limitsPanel(ctx.rules, ctx.state, ctx.businessStore.storedBytes?.())
  );
}

/** One editable expense row; the name is stored text, so it is escaped. */
export function expenseRow(expense = { name: "", value: 0 }) {
  return (
    `<div class="expense-row">` +
    `<input type="text" name="expense-name" aria-label="Nome da despesa" required maxlength="100" value="${esc(expense.name)}">` +
    `<input type="number" name="expense-value" aria-label="Valor mensal da despesa" min="0" step="0.01" required value="${esc(expense.value)}">` +
    `<button type="button" class="icon-button expense-remove" aria-label="Remover despesa" title="Remover despesa">${icon("close")}</button>` +
    `</div>`
  );
}

function settingsForm(ctx) {
  const settings = ctx.state.settings;
  const money = 'required min="0" step="0.01"';
  const share = 'required min="0" max="99.99" step="0.01"';
  return (
    `<form id="settings-form" class="form-grid">` +
    ctx.field("Nome do negócio", "business", settings.business, "text", 'required maxlength="100"') +
    ctx.field("Faturamento mensal previsto (R$)", "revenue", settings.revenue, "number", money) +
    ctx.field("Taxas sobre vendas (%)", "fees", settings.fees, "number", share) +
    ctx.field("Meta de margem (%)", "goal", settings.goal, "number", share) +
    `<div class="form-section"><strong>Despesas mensais</strong>` +
    `<button type="button" class="text-button" id="expense-add">Adicionar despesa</button></div>` +
    `<div id="expense-rows" class="expense-rows full">${settings.expenses.map(expenseRow).join("")}</div>` +
    `<p class="form-tip full">A margem é calculada sobre o preço de venda. A soma das taxas, despesas sobre faturamento e meta precisa ficar abaixo de 100%.</p>` +
    ctx.formFoot("Salvar custos") +
    `</form>`
  );
}

/** Reads the editor's form into the input of `settingsState`. */
export function readSettingsForm(form) {
  const value = (name) => form.elements.namedItem(name).value;
  return {
    business: value("business"),
    revenue: value("revenue"),
    fees: value("fees"),
    goal: value("goal"),
    expenses: [...form.querySelectorAll(".expense-row")].map((line) => ({
      name: line.querySelector('[name="expense-name"]').value,
      value: line.querySelector('[name="expense-value"]').value,
    })),
  };
}

/** Opens "Custos do negócio". */
export function settingsEditor(ctx) {
  ctx.show("Custos do negócio", settingsForm(ctx));
  const form = ctx.document.getElementById("settings-form");
  const rows = form.querySelector("#expense-rows");
  form.querySelector("#expense-add").addEventListener("click", () => {
    rows.insertAdjacentHTML("beforeend", expenseRow());
  });
  rows.addEventListener("click", (event) => {
    const remove = event.target.closest(".expense-remove");
    if (remove) remove.closest(".expense-row").remove();
  });
  ctx.onSubmit((submitted) => {
    ctx.commit(settingsState(ctx.rules, ctx.state, readSettingsForm(submitted)), SAVED);
    ctx.closeDialog();
  });
}

export const actions = {
  "settings-edit": (ctx) => settingsEditor(ctx),
};
