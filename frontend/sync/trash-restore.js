// "Restore the last deleted" names no record: on a merged state, where the other device deleted
// something too, the last in the trash may not be what the user brought back. So while sync is
// on such a restore is kept as the record it brought back: on replay that record is moved to
// the end of its trash first, and the same rule restores it. On the device that made it the
// record is already last, and the result is the rule's own.

import { draft, fail, ownList, sealResult } from "../domain/state.js";
import { restoreLastMaterial, restoreLastProduct, restoreLastRecipe } from "../domain/catalogue.js";
import { restoreLastSale } from "../domain/sales.js";
import { restoreLastCash } from "../domain/cash.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */

export const RESTORE_TRASHED = "restoreTrashed";

export const messages = Object.freeze({
  gone: "O registro excluído não está mais na lixeira: ele já foi restaurado ou apagado no outro computador.",
});

// Each restore: its rule, and the trash lists (first decides) the record is moved to the end of.
const KINDS = Object.freeze(
  /** @type {Record<string, {rule: (state: BusinessState) => BusinessState, trash: readonly string[]}>} */ ({
    restoreLastSale: { rule: restoreLastSale, trash: ["saleTrash"] },
    restoreLastCash: { rule: restoreLastCash, trash: ["cashTrash"] },
    restoreLastMaterial: { rule: restoreLastMaterial, trash: ["materialTrash"] },
    restoreLastProduct: { rule: restoreLastProduct, trash: ["productTrash", "recipeTrash"] },
    restoreLastRecipe: { rule: restoreLastRecipe, trash: ["recipeTrash"] },
  }),
);

/** @param {unknown} entry a trash entry: a record, or a product's id */
const idOf = (entry) => (typeof entry === "string" ? entry : /** @type {{id?: unknown}} */ (entry)?.id);

/**
 * Whether a rule is one of the restores of the last deleted record.
 * @param {string} rule
 */
export const isLastRestore = (rule) => Object.hasOwn(KINDS, rule);

/**
 * The id of the record the restore would bring back from `state`; undefined for an empty trash.
 * @param {string} rule @param {BusinessState} state
 */
export function restoreTarget(rule, state) {
  /** @type {Record<string, unknown>} */
  const lists = /** @type {any} */ (state);
  for (const name of KINDS[rule].trash) {
    const trash = lists[name];
    if (Array.isArray(trash) && trash.length > 0) {
      const id = idOf(trash[trash.length - 1]);
      return typeof id === "string" ? id : undefined;
    }
  }
  return undefined;
}

/**
 * The restore of the record with `id`: moved to the end of its trash, then restored by its rule.
 * @param {BusinessState} state @param {unknown} rule @param {unknown} id
 * @returns {BusinessState}
 */
export function restoreTrashed(state, rule, id) {
  if (typeof rule !== "string" || !isLastRestore(rule) || typeof id !== "string") return fail(messages.gone);
  const { trash, rule: restore } = KINDS[rule];
  /** @type {Record<string, unknown[] | undefined>} */
  const lists = /** @type {any} */ (state);
  // The first trash list holding anything decides, as the rule itself decides.
  const deciding = trash.find((name) => (lists[name]?.length ?? 0) > 0);
  if (deciding === undefined || !(lists[deciding] ?? []).some((entry) => idOf(entry) === id))
    return fail(messages.gone);
  if (trash.every((name) => idOf(lists[name]?.at(-1)) === id || !(lists[name] ?? []).some((e) => idOf(e) === id))) {
    return restore(state);
  }
  const next = draft(state);
  for (const name of trash) {
    const list = lists[name] ?? [];
    const at = list.findIndex((entry) => idOf(entry) === id);
    if (at < 0 || at === list.length - 1) continue;
    const own = ownList(/** @type {any} */ (next), name);
    own.push(own.splice(at, 1)[0]);
  }
  return restore(sealResult(next, state));
}
