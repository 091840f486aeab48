// A change made on this device while sync is on: the rule runs on the arguments as the operation
// keeps them, with a clock that records the day and the ids it gives, and the operation joins
// the log. A refusal records nothing: the page shows its sentence as it always does.

import { systemClock } from "../domain/clock.js";
import { appendOperation, makeOperation } from "./operation-log.js";
import { recordingClock } from "./operation-clock.js";
import { canonicalInput, runRule } from "./rule-registry.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./operation-log.js').SyncLog} SyncLog */
/** @typedef {import('./operation-log.js').Operation} Operation */

/**
 * @param {SyncLog} log
 * @param {BusinessState} state the live state, the log's checkpoint with its operations replayed
 * @param {string} rule a name of the rule registry
 * @param {readonly unknown[]} args the rule's arguments after the state
 * @param {number} now the wall time, milliseconds
 * @param {import('../domain/clock.js').Clock} [clock] gives the day and new ids
 * @returns {{state: BusinessState, log: SyncLog, operation: Operation, refused?: undefined} | {refused: string, state?: undefined}}
 */
export function recordChange(log, state, rule, args, now, clock = systemClock) {
  const input = canonicalInput(args);
  const recording = recordingClock(clock);
  const applied = runRule(rule, state, input, recording.clock);
  if (applied.refused !== undefined) return { refused: applied.refused };
  const operation = makeOperation(log, { rule, input, day: recording.day(), ids: recording.ids() }, now);
  return { state: applied.state, log: appendOperation(log, operation), operation };
}
