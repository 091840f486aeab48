// The one place where the rules meet the real clock and randomness.
//
// Injection: every rule that needs today's date or a new identifier takes a clock as
// its last parameter, after the arguments the page passes, defaulting to `systemClock`:
//
//   bookOrder(state, input, clock = systemClock)
//
// The page never passes a clock (the published rules object binds the real one, so a
// stray extra argument cannot be mistaken for a clock); tests pass `fixedClock(day)`.
// Nothing else reads Date, crypto or Math.random.

/**
 * @typedef {object} Clock
 * @property {() => string} today the current local calendar day, YYYY-MM-DD
 * @property {(prefix: string) => string} id a new identifier: prefix, hyphen, unique part
 */

/** @param {number} value @param {number} width */
function pad(value, width) {
  return String(value).padStart(width, '0');
}

/** The local calendar day (the computer's time zone, not UTC). */
function localToday() {
  const now = new Date();
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1, 2)}-${pad(now.getDate(), 2)}`;
}

/**
 * A version-4 UUID where the platform has one; pages served from a scheme that is not a
 * secure context lack crypto.randomUUID, and then time plus a random fraction serve.
 * @param {string} prefix
 */
function randomId(prefix) {
  const cryptoApi = globalThis.crypto;
  const unique =
    cryptoApi && typeof cryptoApi.randomUUID === 'function'
      ? cryptoApi.randomUUID()
      : Date.now().toString(36) + Math.random().toString(36).slice(2);
  return `${prefix}-${unique}`;
}

/** @type {Readonly<Clock>} */
export const systemClock = Object.freeze({ today: localToday, id: randomId });

/**
 * A clock for tests: today is always `day`, and identifiers are UUID-shaped and count
 * up from 1 (material-00000000-0000-4000-8000-000000000001, ...), one counter per clock.
 * @param {string} day YYYY-MM-DD
 * @returns {Clock}
 */
export function fixedClock(day) {
  let counter = 0;
  return {
    today: () => day,
    id: (prefix) => {
      counter += 1;
      return `${prefix}-00000000-0000-4000-8000-${pad(counter, 12)}`;
    },
  };
}
