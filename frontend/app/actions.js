// Tables of named handlers (actions, input and change handlers) merged from several screens.
//
// Usage (screens/index.js): export const actions = mergeActions(settings.actions, products.actions);
// A name offered twice is a programming error caught at start-up, not a silent replacement.

/**
 * @template T
 * @param {...Record<string, T> | undefined} tables
 * @returns {Readonly<Record<string, T>>}
 */
export function mergeActions(...tables) {
  /** @type {Record<string, T>} */
  const merged = {};
  for (const table of tables) {
    for (const [name, handler] of Object.entries(table ?? {})) {
      if (Object.hasOwn(merged, name)) throw new Error(`Ação duplicada: ${name}`);
      merged[name] = handler;
    }
  }
  return Object.freeze(merged);
}
