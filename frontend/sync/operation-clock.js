// The clock a rule runs with while sync is on. Recording: the day and every id the real clock
// gives are kept, so the operation can carry them. Replaying: the operation's day and ids are
// given back in the same order, so the rule makes the same records on every device. A replay
// that asks for an id the operation does not hold (or of another kind) stops the rule: its
// result could not be the one the device that made it saw.

/** @typedef {import('../domain/clock.js').Clock} Clock */

export class ReplayMismatch extends Error {}

/**
 * @param {Clock} clock the clock that really gives the day and the ids
 * @returns {{clock: Clock, day: () => string, ids: () => string[]}}
 */
export function recordingClock(clock) {
  /** @type {string | null} */
  let day = null;
  /** @type {string[]} */
  const ids = [];
  const today = () => {
    if (day === null) day = clock.today();
    return day;
  };
  return {
    clock: {
      today,
      id: (prefix) => {
        const made = clock.id(prefix);
        ids.push(made);
        return made;
      },
    },
    day: today,
    ids: () => ids.slice(),
  };
}

/**
 * @param {string} day
 * @param {readonly string[]} ids
 * @returns {Clock}
 */
export function replayingClock(day, ids) {
  let next = 0;
  return {
    today: () => day,
    id: (prefix) => {
      const id = ids[next];
      if (typeof id !== "string" || !id.startsWith(`${prefix}-`)) throw new ReplayMismatch(prefix);
      next += 1;
      return id;
    },
  };
}
