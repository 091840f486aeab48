// The Custos screen and its editor: the parameters every suggested price is computed from
// (fees, margin goal, expected monthly revenue, monthly expenses).

import { cash, heading, html, icon, name, percent, percentPoints } from "../builders.js";
import { drawAfter } from "../draw.js";
import { checkAmount, checkName, checkPercent, FieldError } from "../field-checks.js";
import { typedAmount, typedNumber } from "../formats.js";
import { changedFields } from "../changed-fields.js";
import { changeOf } from "../change.js";
import { messages } from "../../domain/settings.js";
import { limitsPanel } from "./limits.js";
import { archivePanel } from "./archive.js";
import { accountantPanel } from "./accountant-settings.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/**
 * The editor's texts, as the form holds them.
 * @typedef {{business: string, revenue: string, fees: string, goal: string, expenses: {name: string, value: string}[]}} SettingsInput
 */

// The refusals are the rule's; the names stay here for the screen's readers.
export const EXPENSES_WITHOUT_REVENUE = messages.expensesWithoutRevenue;
export const RATES_TOO_HIGH = messages.ratesTooHigh;

export const SAVED = "Custos atualizados. O histórico de vendas foi preservado.";
export const EXPENSE_LIMIT = 200;
export const TOO_MANY_EXPENSES = `Cadastre até ${EXPENSE_LIMIT} despesas mensais.`;
export const LABELS = Object.freeze({
  business: "Nome do negócio",
  revenue: "Faturamento mensal previsto (R$)",
  fees: "Taxas sobre vendas (%)",
  goal: "Meta de margem (%)",
});

/**
 * The typed settings, each field checked in screen order; the first wrong field is named.
 * @param {SettingsInput} input
 */
export function checkedSettings(input) {
  /** @param {keyof typeof LABELS} key */
  const quoted = (key) => `“${LABELS[key]}”`;
  const business = checkName(input.business, quoted("business"), { field: "business" });
  const revenue = checkAmount(input.revenue, quoted("revenue"), { field: "revenue" });
  const fees = checkPercent(input.fees, quoted("fees"), { field: "fees" });
  const goal = checkPercent(input.goal, quoted("goal"), { field: "goal" });
  if (input.expenses.length > EXPENSE_LIMIT) throw new FieldError(TOO_MANY_EXPENSES);
  const expenses = input.expenses.map((expense, index) => ({
    name: checkName(expense.name, `o nome da despesa ${index + 1}`, { field: "expense-name", index }),
    value: checkAmount(expense.value, `o valor mensal da despesa ${index + 1}`, { field: "expense-value", index }),
  }));
  return { business, revenue, fees, goal, expenses };
}

/**
 * The state the settings editor commits: the current state with the typed settings, or a
 * refusal: first the field typed wrongly, named, then the rule's. `input` holds the form's
 * texts: business, revenue, fees, goal, and expenses as [{name, value}] in their order on
 * screen. Logo and delivery fee keep their values. Given the settings the editor `opened` on,
 * only the fields that differ from them are handed to the rule.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {SettingsInput} input
 * @param {import("../../domain/types.js").Settings | null} [opened]
 */
export function settingsState(rules, state, input, opened = null) {
  return rules.saveSettings(state, settingsInput(input, opened));
}

/**
 * What the editor hands to the rule `saveSettings` (see settingsState).
 * @param {SettingsInput} input
 * @param {import("../../domain/types.js").Settings | null} [opened]
 */
export function settingsInput(input, opened = null) {
  const typed = checkedSettings(input);
  return opened ? changedFields(typed, opened) : typed;
}

/**
 * @param {unknown} label
 * @param {unknown} value
 */
function row(label, value) {
  return html`<div class="info-row"><span>${label}</span><strong>${value}</strong></div>`;
}

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 */
function pricingPanel(rules, state) {
  const { fees, goal, revenue } = state.settings;
  const overhead = rules.overhead(state);
  const notice =
    rules.rates(state) + goal >= 100
      ? "Revise os parâmetros: taxas, despesas e meta somadas devem ser menores que 100%."
      : `O preço sugerido considera o custo do produto, ${percentPoints(fees)} de taxas, ${percent(overhead / 100)} de despesas e ${percentPoints(goal)} de margem desejada sobre a venda.`;
  const rows = [
    row("Taxas sobre a venda", percentPoints(fees)),
    row("Meta de margem", percentPoints(goal)),
    row("Faturamento mensal previsto", cash(revenue)),
    row("Despesas sobre o faturamento", percent(overhead / 100)),
  ];
  return html`<section class="panel"><div class="panel-head"><div><h2>Parâmetros de precificação</h2></div></div><div class="panel-body info-list">${rows}<p class="notice">${notice}</p></div></section>`;
}

/** @param {BusinessState} state */
function expensesPanel(state) {
  const expenses = state.settings.expenses;
  const totalCentavos = expenses.reduce((sum, expense) => sum + Math.round(expense.value * 100), 0);
  const rows = expenses.map((expense) => row(name(expense.name), cash(expense.value)));
  return html`<section class="panel"><div class="panel-head"><div><h2>Despesas mensais</h2></div></div><div class="panel-body info-list">${rows}<div class="info-row total"><span>Total mensal</span><strong>${cash(totalCentavos / 100)}</strong></div><p class="notice">Use a área Caixa diário para registrar o pagamento dessas despesas. Esta lista serve para formar o preço dos produtos.</p></div></section>`;
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const head = heading(
    "CONFIGURAÇÃO DO NEGÓCIO",
    "Custos e meta de margem.",
    "Uma base consistente para precificar todos os seus produtos.",
    "settings-edit",
    "Editar custos",
  );
  return html`${head}<div class="split-layout">${pricingPanel(ctx.rules, ctx.state)}${expensesPanel(ctx.state)}</div>${limitsPanel(ctx.rules, ctx.state, ctx.businessStore.storedBytes?.())}${archivePanel(ctx.state)}${accountantPanel(ctx)}`;
}

/**
 * One editable expense row, with its own labels; the name is stored text, so it is escaped.
 * A new row (no expense given) starts empty, with examples of what goes in it.
 * @param {{name: string, value: number} | null} [expense]
 */
export function expenseRow(expense = null) {
  const nameValue = expense ? expense.name : "";
  const amountValue = expense ? typedAmount(expense.value) : "";
  return html`<div class="expense-row"><label class="field"><span class="expense-label">Despesa</span><input type="text" name="expense-name" required maxlength="100" placeholder="Ex.: Aluguel" value="${nameValue}"></label><label class="field"><span class="expense-label">Valor mensal (R$)</span><input type="text" inputmode="decimal" autocomplete="off" name="expense-value" placeholder="0,00" value="${amountValue}"></label><button type="button" class="icon-button expense-remove" data-action="expense-remove" aria-label="Remover despesa" title="Remover despesa">${icon("close")}</button></div>`;
}

/** @param {ScreenContext} ctx */
function settingsFields(ctx) {
  const settings = ctx.state.settings;
  const typed = 'inputmode="decimal" autocomplete="off"';
  const fields = [
    ctx.field(LABELS.business, "business", settings.business, "text", 'required maxlength="100"'),
    ctx.field(LABELS.revenue, "revenue", typedAmount(settings.revenue), "text", typed),
    ctx.field(LABELS.fees, "fees", typedNumber(settings.fees), "text", typed),
    ctx.field(LABELS.goal, "goal", typedNumber(settings.goal), "text", typed),
  ];
  return html`${fields}<div class="form-section"><strong>Despesas mensais</strong><button type="button" class="text-button" id="expense-add" data-action="expense-add">Adicionar despesa</button></div><div id="expense-rows" class="expense-rows full">${settings.expenses.map((expense) => expenseRow(expense))}</div><p class="form-tip full">A margem é calculada sobre o preço de venda. A soma das taxas, despesas sobre faturamento e meta precisa ficar abaixo de 100%.</p>`;
}

/**
 * Reads the editor's form into the input of `settingsState`.
 * @param {HTMLFormElement} form
 * @returns {SettingsInput}
 */
export function readSettingsForm(form) {
  /** @param {string} name */
  const value = (name) => /** @type {HTMLInputElement} */ (form.elements.namedItem(name)).value;
  return {
    business: value("business"),
    revenue: value("revenue"),
    fees: value("fees"),
    goal: value("goal"),
    expenses: [...form.querySelectorAll(".expense-row")].map((line) => ({
      name: /** @type {HTMLInputElement} */ (line.querySelector('[name="expense-name"]')).value,
      value: /** @type {HTMLInputElement} */ (line.querySelector('[name="expense-value"]')).value,
    })),
  };
}

/**
 * Opens "Custos do negócio".
 * @param {ScreenContext} ctx
 */
export function settingsEditor(ctx) {
  const opened = ctx.state.settings;
  ctx.openEditor({
    title: "Custos do negócio",
    id: "settings-form",
    body: settingsFields(ctx),
    submitLabel: "Salvar custos",
    read: readSettingsForm,
    submit: (input) => changeOf(["saveSettings", settingsInput(input, opened)]),
    message: SAVED,
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "settings-edit": (ctx) => settingsEditor(ctx),
  "expense-add": (ctx) => {
    const rows = ctx.document.getElementById("expense-rows");
    if (!rows) return;
    drawAfter(rows, expenseRow());
    /** @type {HTMLElement | null} */ (rows.lastElementChild?.querySelector("[name=expense-name]") ?? null)?.focus();
  },
  "expense-remove": (_ctx, _id, element) => element.closest(".expense-row")?.remove(),
};
