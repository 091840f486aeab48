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
 * Changes the business name, fees, goal, revenue and expenses that the input names; the others,
 * the logo and the delivery fee keep their values, so that what changed elsewhere since the
 * editor opened is not written back. Names are trimmed; the validation refuses anything out of
 * range.
 * @param {BusinessState} state
 * @param {{business?: string, revenue?: number, fees?: number, goal?: number, expenses?: {name: string, value: number}[]}} input
 * @returns {BusinessState}
 */
export function saveSettings(state, input) {
  if (!isRecord(input) || (input.expenses !== undefined && !Array.isArray(input.expenses))) fail(stateMessages.data);
  const next = draft(state);
  const settings = { ...next.settings };
  if (input.business !== undefined) settings.business = String(input.business).trim();
  for (const field of /** @type {const} */ (['revenue', 'fees', 'goal'])) {
    if (input[field] !== undefined) settings[field] = input[field];
  }
  if (input.expenses !== undefined) {
    settings.expenses = input.expenses.map((expense) => ({ name: String(expense.name).trim(), value: expense.value }));
  }
  next.settings = settings;
  if (!(next.settings.revenue > 0) && next.settings.expenses.some((expense) => expense.value > 0)) {
    fail(messages.expensesWithoutRevenue);
  }
  if (rates(next) + next.settings.goal >= 100) fail(messages.ratesTooHigh);
  return finish(next, state);
}
