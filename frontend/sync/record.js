// A change made on this device while sync is on: the rule runs on the arguments as the operation
// keeps them, with a clock that records the day and the ids it gives, and the operation joins
// the log. A refusal records nothing: the page shows its sentence as it always does.

import { systemClock } from "../domain/clock.js";
import { appendOperation, makeOperation } from "./operation-log.js";
import { recordingClock } from "./operation-clock.js";
import { canonicalInput, runRule } from "./rule-registry.js";
import { RESTORE_TRASHED, isLastRestore, restoreTarget } from "./trash-restore.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./operation-log.js').SyncLog} SyncLog */
/** @typedef {import('./operation-log.js').Operation} Operation */
/** @typedef {import('../domain/clock.js').Clock} Clock */
/**
 * @typedef {{state: BusinessState, log: SyncLog, operations: Operation[], refused?: undefined}
 *   | {refused: string, state?: undefined}} Recorded
 */

/**
 * Several rule calls that make one change (a customer added while booking the order that names
 * them): each becomes an operation, in order, or none does when one is refused.
 * @param {SyncLog} log
 * @param {BusinessState} state the live state, the log's checkpoint with its operations replayed
 * @param {readonly [string, ...unknown[]][]} calls each a rule's name, then its arguments after the state
 * @param {number} now the wall time, milliseconds
 * @param {Clock} [clock] gives the day and new ids
 * @returns {Recorded}
 */
export function recordChanges(log, state, calls, now, clock = systemClock) {
  let next = { state, log };
  /** @type {Operation[]} */
  const operations = [];
  for (const call of calls) {
    const [rule, ...args] = kept(call, next.state);
    const input = canonicalInput(args);
    const recording = recordingClock(clock);
    const applied = runRule(rule, next.state, input, recording.clock);
    // A name the registry does not hold, or arguments past the rule's, is the page's mistake.
    if (applied.refused !== undefined && applied.why !== "rule") throw new Error(`${rule}: ${applied.refused}`);
    if (applied.refused !== undefined) return { refused: applied.refused };
    const operation = makeOperation(next.log, { rule, input, day: recording.day(), ids: recording.ids() }, now);
    operations.push(operation);
    next = { state: applied.state, log: appendOperation(next.log, operation) };
  }
  return { ...next, operations };
}

/**
 * The call as an operation keeps it: a restore of the last deleted record as the restore of the
 * record it brings back (see trash-restore.js).
 * @param {readonly [string, ...unknown[]]} call @param {BusinessState} state
 * @returns {readonly [string, ...unknown[]]}
 */
function kept(call, state) {
  const [rule] = call;
  const target = isLastRestore(rule) ? restoreTarget(rule, state) : undefined;
  return target === undefined ? call : [RESTORE_TRASHED, rule, target];
}

/**
 * One rule call as an operation (see recordChanges).
 * @param {SyncLog} log @param {BusinessState} state @param {string} rule
 * @param {readonly unknown[]} args the rule's arguments after the state
 * @param {number} now @param {Clock} [clock]
 * @returns {Recorded}
 */
export function recordChange(log, state, rule, args, now, clock = systemClock) {
  return recordChanges(log, state, [[rule, ...args]], now, clock);
}
