// Whether what another device sent has the shape of a log and of its operations. What it says
// (the rules it names, the order of its sequences) is checked as it joins this device's log.

import { isStamp } from "./hybrid-clock.js";

/** @typedef {import('./operation-log.js').Operation} Operation */
/** @typedef {import('./operation-log.js').SyncLog} SyncLog */
/** @typedef {import('./operation-log.js').Vector} Vector */

/** @param {unknown} value @returns {value is Vector} */
function isVector(value) {
  return (
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    Object.values(value).every((seq) => Number.isSafeInteger(seq) && seq > 0)
  );
}

/**
 * Whether a value received as an operation has an operation's shape (the rule it names and
 * the order of its sequence are checked with the log it joins).
 * @param {unknown} value
 * @returns {value is Operation}
 */
export function isOperation(value) {
  if (typeof value !== "object" || value === null) return false;
  const op = /** @type {Record<string, any>} */ (value);
  return (
    typeof op.device === "string" &&
    op.device !== "" &&
    Number.isSafeInteger(op.epoch) &&
    op.epoch >= 0 &&
    Number.isSafeInteger(op.seq) &&
    op.seq > 0 &&
    op.id === `${op.epoch}.${op.device}.${op.seq}` &&
    isStamp({ ...op.stamp, device: op.device }) &&
    isVector(op.vector) &&
    typeof op.day === "string" &&
    Array.isArray(op.ids) &&
    op.ids.every((id) => typeof id === "string") &&
    typeof op.rule === "string" &&
    Array.isArray(op.input)
  );
}

/**
 * Whether a value received as another device's log has a log's shape (its operations and its
 * checkpoint's state are checked as they join).
 * @param {unknown} value
 * @returns {value is SyncLog}
 */
export function isSyncLog(value) {
  if (typeof value !== "object" || value === null) return false;
  const log = /** @type {Record<string, any>} */ (value);
  const isVectors = (/** @type {unknown} */ acks) =>
    typeof acks === "object" && acks !== null && Object.values(acks).every(isVector);
  return (
    typeof log.device === "string" &&
    isStamp(log.clock) &&
    typeof log.epoch === "object" &&
    log.epoch !== null &&
    Number.isSafeInteger(log.epoch.number) &&
    (log.epoch.stamp === null || isStamp(log.epoch.stamp)) &&
    typeof log.checkpoint === "object" &&
    log.checkpoint !== null &&
    isVector(log.checkpoint.vector) &&
    Array.isArray(log.checkpoint.conflicts) &&
    Array.isArray(log.operations) &&
    Array.isArray(log.devices) &&
    log.devices.every((/** @type {unknown} */ device) => typeof device === "string") &&
    typeof log.removed === "object" &&
    log.removed !== null &&
    Object.values(log.removed).every((seq) => Number.isSafeInteger(seq) && seq >= 0) &&
    isVectors(log.acks)
  );
}
