// A change the page makes, named as the rules that make it: a list of calls, each a published
// rule's name and its arguments after the state. Named so, a change can be kept in a business's
// log and replayed on another computer; while the business does not sync, the calls are simply
// the rules run one after the other, exactly as a screen would run them itself.
//
// A call may also be a function of the state the calls before it left, answering the call: an
// order booked to a customer added in the same change names the id that customer was given.

/** @typedef {import("../domain/types.js").BusinessState} BusinessState */
/** @typedef {import("../sync/operation-log.js").SyncLog} SyncLog */
/** @typedef {readonly [string, ...unknown[]]} Call */
/** @typedef {Call | ((state: BusinessState) => Call)} Step */

/** What an editor's `submit` answers to have its change made (see editor.js). */
export class Change {
  /** @param {readonly Step[]} calls */
  constructor(calls) {
    this.calls = Object.freeze([...calls]);
  }
}

/**
 * A change of one or more calls, for an editor's `submit` to answer.
 * @param {...Step} calls
 */
export const changeOf = (...calls) => new Change(calls);

/**
 * The call a step makes on `state`; a name no log could carry is the page's mistake.
 * @param {Record<string, any>} rules the rules object
 * @param {Step} step @param {BusinessState} state
 * @returns {Call}
 */
function callOf(rules, step, state) {
  const call = typeof step === "function" ? step(state) : step;
  if (!rules.isRuleName(call[0])) throw new TypeError(`${call[0]} is not a rule a change can name.`);
  return call;
}

/**
 * The state after the calls, run through the published rules; a refusal throws as the rule does.
 * @param {Record<string, any>} rules the rules object
 * @param {BusinessState} state
 * @param {readonly Step[]} calls
 * @returns {BusinessState}
 */
export function applyCalls(rules, state, calls) {
  let next = state;
  for (const step of calls) {
    const [name, ...args] = callOf(rules, step, next);
    if (typeof rules[name] !== "function") throw new TypeError(`${name} is not a published rule.`);
    next = rules[name](next, ...args);
  }
  return next;
}

/**
 * The state after the calls and the log that records them as operations; a refusal throws
 * its sentence and records nothing.
 * @param {Record<string, any>} rules the rules object
 * @param {SyncLog} log
 * @param {BusinessState} state
 * @param {readonly Step[]} calls
 * @param {number} now the wall time, milliseconds
 * @param {import("../domain/clock.js").Clock} [clock] gives the day and new ids (the real one)
 * @returns {{state: BusinessState, log: SyncLog}}
 */
export function recordCalls(rules, log, state, calls, now, clock = undefined) {
  let next = { state, log };
  for (const step of calls) {
    const [name, ...args] = callOf(rules, step, next.state);
    const recorded = rules.recordChanges(next.log, next.state, [[name, ...args]], now, clock);
    if (recorded.refused !== undefined) throw new Error(recorded.refused);
    next = { state: recorded.state, log: recorded.log };
  }
  return next;
}

/**
 * What a change makes of the current business: the state after the calls and, while the
 * business syncs (a log is given), the log that records them; no log otherwise.
 * @param {Record<string, any>} rules the rules object
 * @param {SyncLog | null} log the business's log, null while it does not sync
 * @param {BusinessState} state
 * @param {readonly Step[]} calls
 * @param {number} now the wall time, milliseconds
 * @returns {{state: BusinessState, log?: SyncLog}}
 */
export function changed(rules, log, state, calls, now) {
  if (log === null) return { state: applyCalls(rules, state, calls) };
  return recordCalls(rules, log, state, calls, now);
}
