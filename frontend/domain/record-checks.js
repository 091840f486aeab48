// Records already judged valid, by kind, so that a rule's result is checked only where it
// changed. A record is remembered only once the state that holds it is sealed: frozen with
// everything in it, it can never differ from what was checked. The checks that read other
// records (references, distinct ids and names, allocations, balances) are never remembered
// here: a record valid on its own stays valid, its neighbours may not.

/** @type {Map<string, WeakSet<object>>} */
const validByKind = new Map();

// The check running now: whether it may trust remembered records, and what it found, as
// store, key and value one after the other, to remember once their state is sealed.
let trusting = false;
/** @type {unknown[] | null} */
let found = null;

/** @param {string} kind */
function validOf(kind) {
  let set = validByKind.get(kind);
  if (set === undefined) {
    set = new WeakSet();
    validByKind.set(kind, set);
  }
  return set;
}

/**
 * The own-field check of one record of `kind`, skipped for a record remembered as valid when
 * the running check trusts them.
 * @template T
 * @param {string} kind
 * @param {T} record
 * @param {(record: T) => boolean} test
 * @returns {boolean}
 */
export function ownFieldsValid(kind, record, test) {
  if (trusting && validOf(kind).has(/** @type {object} */ (record))) return true;
  if (!test(record)) return false;
  if (found !== null && typeof record === 'object' && record !== null) found.push(validOf(kind), record, true);
  return true;
}

/**
 * The verdict of a check over one whole list, kept per list: a list a rule did not change is
 * the same object, and is not walked again while `depends` (what else the check reads, as a
 * text or a number) is the same too. Only a check that trusts remembered records reads them.
 * @template T
 * @param {WeakMap<object, {depends: unknown, value: T}>} verdicts
 * @param {unknown} list
 * @param {unknown} depends
 * @param {() => T} check
 * @returns {T}
 */
export function listVerdict(verdicts, list, depends, check) {
  const listed = typeof list === 'object' && list !== null;
  if (trusting && listed) {
    const known = verdicts.get(list);
    if (known !== undefined && known.depends === depends) return known.value;
  }
  const value = check();
  if (found !== null && listed) found.push(verdicts, list, { depends, value });
  return value;
}

/**
 * Runs a whole check of a state; `trust`: records remembered as valid are not checked again.
 * Answers its result and the records it found valid (see remember).
 * @template T
 * @param {boolean} trust
 * @param {() => T} run
 * @returns {{ result: T, valid: unknown[] }}
 */
export function checkRecords(trust, run) {
  const outer = { trusting, found };
  trusting = trust;
  found = [];
  const valid = found;
  try {
    return { result: run(), valid };
  } finally {
    trusting = outer.trusting;
    found = outer.found;
  }
}

/**
 * The verdict kept for a list, when the running check trusts kept verdicts and `depends` is
 * the same; undefined otherwise.
 * @template T
 * @param {WeakMap<object, {depends: unknown, value: T}>} verdicts
 * @param {unknown} list
 * @param {unknown} depends
 * @returns {T | undefined}
 */
export function knownVerdict(verdicts, list, depends) {
  if (!trusting || typeof list !== 'object' || list === null) return undefined;
  const known = verdicts.get(list);
  return known !== undefined && known.depends === depends ? known.value : undefined;
}

/**
 * Keeps a value worked out from a list once the state holding it is sealed, like a verdict.
 * @param {WeakMap<object, unknown>} store
 * @param {object} list
 * @param {unknown} value
 */
export function keepOnSeal(store, list, value) {
  if (found !== null) found.push(store, list, value);
}

/**
 * Remembers the records a check found valid; only for records now frozen through and through.
 * @param {unknown[]} valid
 */
export function remember(valid) {
  for (let i = 0; i < valid.length; i += 3) {
    const store = /** @type {WeakSet<object> | WeakMap<object, unknown>} */ (valid[i]);
    if (store instanceof WeakSet) store.add(/** @type {object} */ (valid[i + 1]));
    else store.set(/** @type {object} */ (valid[i + 1]), valid[i + 2]);
  }
}

const ABSENT = Object.freeze({});
/** @type {WeakMap<object, any>} */
const tuples = new WeakMap();

/**
 * One object per combination of lists (by identity), to key a verdict that reads them all;
 * undefined when one of them is not a list (an absent one counts as a list of its own).
 * @param {unknown[]} lists
 * @returns {object | undefined}
 */
export function tupleOf(lists) {
  let level = tuples;
  let token;
  for (const list of lists) {
    const key = list === undefined ? ABSENT : list;
    if (!Array.isArray(key) && key !== ABSENT) return undefined;
    token = level.get(key);
    if (token === undefined) {
      token = { next: new WeakMap() };
      level.set(key, token);
    }
    level = token.next;
  }
  return token;
}
