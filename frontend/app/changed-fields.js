// What an editor hands to a rule that changes a stored record: only the fields the user
// changed, so that a field changed elsewhere since the editor opened (a stock count counted on
// another computer, say) is not written back with the value the editor was opened on.

/**
 * The fields of `typed` whose value differs from the same field of `stored`.
 * @param {Record<string, unknown>} typed the record as the form describes it
 * @param {Record<string, unknown>} stored the record the editor opened on
 * @returns {Record<string, unknown>}
 */
export function changedFields(typed, stored) {
  return Object.fromEntries(
    Object.entries(typed).filter(([field, value]) => JSON.stringify(value) !== JSON.stringify(stored[field])),
  );
}
