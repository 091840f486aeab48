// The cost settings every suggested price is computed from: fees, margin goal, expected
// monthly revenue and monthly expenses. Their checks live here, beside the costing that
// needs them, so no screen can save settings that leave every price undefined.

import { rates } from './costing.js';
import { draft, fail, finish, isRecord, messages as stateMessages } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */

export const messages = Object.freeze({
  expensesWithoutRevenue: 'Informe o faturamento previsto para distribuir as despesas mensais.',
  ratesTooHigh: 'Taxas, despesas e meta somadas devem ser menores que 100%.',
});

/**
 * Replaces the business name, fees, goal, revenue and expenses; the logo and the delivery fee
 * keep their values. Names are trimmed; the validation refuses anything out of range.
 * @param {BusinessState} state
 * @param {{business: string, revenue: number, fees: number, goal: number, expenses: {name: string, value: number}[]}} input
 * @returns {BusinessState}
 */
export function saveSettings(state, input) {
  if (!isRecord(input) || !Array.isArray(input.expenses)) fail(stateMessages.data);
  const next = draft(state);
  next.settings = {
    ...next.settings,
    business: String(input.business).trim(),
    revenue: input.revenue,
    fees: input.fees,
    goal: input.goal,
    expenses: input.expenses.map((expense) => ({ name: String(expense.name).trim(), value: expense.value })),
  };
  if (!(next.settings.revenue > 0) && next.settings.expenses.some((expense) => expense.value > 0)) {
    fail(messages.expensesWithoutRevenue);
  }
  if (rates(next) + next.settings.goal >= 100) fail(messages.ratesTooHigh);
  return finish(next, state);
}
