// The rules an operation may name: the published rules that change a business, each with the
// number of arguments it takes after the state. Those that read the clock take it after them,
// so an operation's input can never stand in for a clock. Applying one never throws: a refusal,
// an unknown name or input of the wrong shape comes back as a value with its sentence.

import { ValidationError, saveBusiness } from "../domain/state.js";
import { saveSettings } from "../domain/settings.js";
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
  saveProduct,
} from "../domain/catalogue.js";
import { adjustInventory } from "../domain/inventory.js";
import { restockProducts } from "../domain/purchases.js";
import {
  bookOrder,
  bookSale,
  deleteSale,
  editSale,
  restoreLastSale,
  setDefaultDeliveryFee,
  setPaymentMethod,
} from "../domain/sales.js";
import { deleteCash, restoreLastCash, saveCash } from "../domain/cash.js";
import { deleteCustomer, receiveCredit, restoreCustomer, saveCustomer, voidCreditPayment } from "../domain/credit.js";
import { ReplayMismatch, replayingClock } from "./operation-clock.js";
import { RESTORE_TRASHED, restoreTrashed } from "./trash-restore.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('../domain/clock.js').Clock} Clock */
/** @typedef {{rule: (...args: any[]) => BusinessState, arity: number, clocked: boolean}} Entry */
/**
 * What applying a rule gave: the new state, or the refusal's sentence and why it came.
 * @typedef {{state: BusinessState, refused?: undefined} | {refused: string, why: 'rule' | 'unknown' | 'shape' | 'ids', state?: undefined}} Applied
 */

export const messages = Object.freeze({
  unknown:
    "Esta alteração veio de uma versão do Quintara que este computador não conhece. Atualize o aplicativo nos dois computadores.",
  shape: "Esta alteração chegou incompleta ou danificada e não foi aplicada.",
  ids: "Esta alteração não pôde ser repetida como foi feita no outro computador.",
});

// The user has dealt with what a merge listed for an operation (a pending payment voided or
// refunded, a stock correction reviewed): its listing goes. The state is not changed; this rule
// exists only to carry that decision to every device.
export const SETTLE = "settleConflict";

/** @param {BusinessState} state @param {unknown} operationId */
function settleConflict(state, operationId) {
  if (typeof operationId !== "string" || operationId === "") throw new ValidationError(messages.shape);
  return state;
}

/** @type {(rule: (...args: any[]) => BusinessState, arity: number, clocked?: boolean) => Entry} */
const entry = (rule, arity, clocked = false) => Object.freeze({ rule, arity, clocked });

/** @type {Readonly<Record<string, Entry>>} */
const RULES = Object.freeze({
  saveBusiness: entry(saveBusiness, 1),
  saveSettings: entry(saveSettings, 1),
  setDefaultDeliveryFee: entry(setDefaultDeliveryFee, 1),
  changeMaterial: entry(changeMaterial, 1),
  deleteMaterial: entry(deleteMaterial, 1),
  restoreLastMaterial: entry(restoreLastMaterial, 0),
  saveProduct: entry(saveProduct, 2, true),
  deleteProduct: entry(deleteProduct, 1),
  deleteRecipe: entry(deleteRecipe, 1),
  restoreLastProduct: entry(restoreLastProduct, 0),
  restoreLastRecipe: entry(restoreLastRecipe, 0),
  adjustInventory: entry(adjustInventory, 3),
  restockProducts: entry(restockProducts, 2, true),
  bookOrder: entry(bookOrder, 1, true),
  bookSale: entry(bookSale, 1, true),
  editSale: entry(editSale, 2, true),
  deleteSale: entry(deleteSale, 1),
  restoreLastSale: entry(restoreLastSale, 0),
  setPaymentMethod: entry(setPaymentMethod, 2),
  saveCash: entry(saveCash, 2, true),
  deleteCash: entry(deleteCash, 1),
  restoreLastCash: entry(restoreLastCash, 0),
  saveCustomer: entry(saveCustomer, 2, true),
  deleteCustomer: entry(deleteCustomer, 1),
  restoreCustomer: entry(restoreCustomer, 1),
  receiveCredit: entry(receiveCredit, 1, true),
  voidCreditPayment: entry(voidCreditPayment, 2),
  [SETTLE]: entry(settleConflict, 1),
  [RESTORE_TRASHED]: entry(restoreTrashed, 2),
});

// Raised whenever a rule here (or anything it calls) would give another result for the same
// state and input: devices whose rules differ would replay the same operations apart.
export const RULES_VERSION = 1;

/** The names an operation may carry. */
export const RULE_NAMES = Object.freeze(Object.keys(RULES));

/** @param {unknown} name @returns {name is string} */
export function isRuleName(name) {
  return typeof name === "string" && Object.hasOwn(RULES, name);
}

/**
 * The arguments as an operation keeps them: their JSON text read back, so the rule sees on the
 * device that made the change exactly what it sees on every replay.
 * @param {readonly unknown[]} args
 * @returns {unknown[]}
 */
export function canonicalInput(args) {
  return JSON.parse(JSON.stringify(args));
}

/**
 * Runs a named rule on `state` with `input` (the arguments after the state) and `clock`.
 * @param {string} name
 * @param {BusinessState} state
 * @param {unknown} input
 * @param {Clock} clock
 * @returns {Applied}
 */
export function runRule(name, state, input, clock) {
  if (!isRuleName(name)) return { refused: messages.unknown, why: "unknown" };
  const { rule, arity, clocked } = RULES[name];
  if (!Array.isArray(input) || input.length > arity) return { refused: messages.shape, why: "shape" };
  const args = Array.from({ length: arity }, (_, at) => input[at]);
  try {
    return { state: clocked ? rule(state, ...args, clock) : rule(state, ...args) };
  } catch (error) {
    if (error instanceof ValidationError) return { refused: error.message, why: "rule" };
    if (error instanceof ReplayMismatch) return { refused: messages.ids, why: "ids" };
    // A rule given input of a shape the page never sends fails as it can; that is a bad
    // operation, not a fault of this device.
    return { refused: messages.shape, why: "shape" };
  }
}

/**
 * Replays a rule with the day and ids an operation recorded.
 * @param {{rule: string, input: unknown, day: string, ids: readonly string[]}} operation
 * @param {BusinessState} state
 * @returns {Applied}
 */
export function replayRule(operation, state) {
  return runRule(operation.rule, state, operation.input, replayingClock(operation.day, operation.ids));
}
