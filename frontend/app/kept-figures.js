// Figures a screen reads off whole lists (a list sorted by name, sums over ten thousand
// records), kept with the objects they were read from. A sealed state and its lists are frozen,
// and a change replaces what it changes: the same frozen objects give the same figures, so a
// screen drawn again over them need not walk its lists again. An object that is not frozen may
// still change in place, and its figures are read afresh every time.
//
// Usage: const sorted = keptFigures((customers) => [...customers].sort(byName));
//        sorted(state.customers)  is worked out once per frozen list.
//        keptFigures((state, start, end) => report(state, start, end))  keeps the last figures
//        of each state, for the same further arguments (compared by identity).

/**
 * `derive` kept with its first argument, a frozen object; the further arguments must be the
 * same (by identity) for the kept figures to be given again. The figures are shared: read them,
 * never change them.
 * @template {[object, ...any[]]} A
 * @template R
 * @param {(...args: A) => R} derive
 * @returns {(...args: A) => R}
 */
export function keptFigures(derive) {
  /** @type {WeakMap<object, { rest: any[], figures: R }>} */
  const kept = new WeakMap();
  return (...args) => {
    const [first, ...rest] = args;
    if (!lasting(first) || !rest.every(lastingArgument)) return derive(...args);
    const known = kept.get(first);
    if (known && known.rest.length === rest.length && known.rest.every((value, i) => Object.is(value, rest[i]))) {
      return known.figures;
    }
    const figures = derive(...args);
    kept.set(first, { rest, figures });
    return figures;
  };
}

/** @param {unknown} value */
function lasting(value) {
  return typeof value === "object" && value !== null && Object.isFrozen(value);
}

/**
 * A further argument: a text, number or the like, or a frozen object.
 * @param {unknown} value
 */
function lastingArgument(value) {
  return typeof value !== "object" || value === null || Object.isFrozen(value);
}
