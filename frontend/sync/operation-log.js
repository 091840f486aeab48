// The log kept beside a business while sync is on: the checkpoint (the state every paired device
// has reached, with what it holds of each device), the operations made since, in replay order,
// and what each device last said it had seen. A plain JSON value: it is stored and sent as text.
// Operations every paired device has acknowledged are folded into the checkpoint and dropped, so
// the log holds only what some device may still be missing.

import { tick, zeroStamp } from "./hybrid-clock.js";
import { RULES_VERSION } from "./rule-registry.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./hybrid-clock.js').Stamp} Stamp */
/** @typedef {import('./conflicts.js').Conflict} Conflict */
/** @typedef {Record<string, number>} Vector device id -> the last sequence number held of it */

/**
 * One change made on one device: the rule, its input and the day and ids the clock gave.
 * @typedef {object} Operation
 * @property {string} id epoch, device and sequence: unique across devices and restores
 * @property {number} epoch the restore it was made after (0: none)
 * @property {string} device
 * @property {number} seq this device's count of operations in this epoch, from 1 without gaps
 * @property {{wall: number, count: number}} stamp its hybrid clock stamp, whose device is `device`
 * @property {Vector} vector what the device held of every other device when it made this
 * @property {string} day the day the rule saw
 * @property {string[]} ids the ids the clock gave while the rule ran, in order
 * @property {string} rule
 * @property {unknown[]} input the rule's arguments after the state
 */

/**
 * @typedef {object} SyncLog
 * @property {number} rules the version of the rules its operations are replayed with
 * @property {string} device this device
 * @property {Stamp} clock the last stamp this device made or saw
 * @property {{number: number, stamp: Stamp | null}} epoch the last restore of a backup (0: none)
 * @property {{state: BusinessState, vector: Vector, conflicts: Conflict[]}} checkpoint
 * @property {Operation[]} operations after the checkpoint, in replay order
 * @property {string[]} devices the paired devices, this one included
 * @property {Vector} removed devices taken out: the last sequence accepted from each
 * @property {Record<string, Vector>} acks what each device last said it held
 * @property {Conflict[]} listed what this device alone dropped from its log (its changes made
 *   before a restore it learnt of, a removed device's it held), listed until the user settles it
 */

/**
 * The log of a business when sync is turned on for it on this device.
 * @param {string} device
 * @param {BusinessState} state
 * @returns {SyncLog}
 */
export function newLog(device, state) {
  return {
    rules: RULES_VERSION,
    device,
    clock: zeroStamp(device),
    epoch: { number: 0, stamp: null },
    checkpoint: { state, vector: {}, conflicts: [] },
    operations: [],
    devices: [device],
    removed: {},
    acks: {},
    listed: [],
  };
}

/**
 * The full stamp of an operation.
 * @param {Operation} operation
 * @returns {Stamp}
 */
export const stampOf = (operation) => ({
  wall: operation.stamp.wall,
  count: operation.stamp.count,
  device: operation.device,
});

/**
 * Replay order: by stamp, then by device.
 * @param {Operation} a @param {Operation} b
 */
export function compareOperations(a, b) {
  if (a.stamp.wall !== b.stamp.wall) return a.stamp.wall - b.stamp.wall;
  if (a.stamp.count !== b.stamp.count) return a.stamp.count - b.stamp.count;
  return a.device < b.device ? -1 : a.device > b.device ? 1 : 0;
}

/**
 * What the log holds of every device: the checkpoint's vector raised by the operations after it.
 * @param {Pick<SyncLog, 'checkpoint' | 'operations'>} log
 * @returns {Vector}
 */
export function heldVector(log) {
  /** @type {Vector} */
  const held = { ...log.checkpoint.vector };
  for (const operation of log.operations) held[operation.device] = Math.max(held[operation.device] ?? 0, operation.seq);
  return held;
}

/**
 * A new operation of this device, made at wall time `now` after everything the log holds.
 * @param {SyncLog} log
 * @param {{rule: string, input: unknown[], day: string, ids: string[]}} change
 * @param {number} now
 * @returns {Operation}
 */
export function makeOperation(log, change, now) {
  const held = heldVector(log);
  const seq = (held[log.device] ?? 0) + 1;
  const vector = { ...held };
  delete vector[log.device];
  const epoch = log.epoch.number;
  const { wall, count } = tick(log.clock, now);
  return {
    id: `${epoch}.${log.device}.${seq}`,
    epoch,
    device: log.device,
    seq,
    stamp: { wall, count },
    vector,
    day: change.day,
    ids: change.ids,
    rule: change.rule,
    input: change.input,
  };
}

/**
 * The log with this device's new operation at its end (its stamp is the greatest the device knows).
 * @param {SyncLog} log
 * @param {Operation} operation
 * @returns {SyncLog}
 */
export function appendOperation(log, operation) {
  const next = { ...log, clock: stampOf(operation), operations: [...log.operations, operation] };
  return { ...next, acks: { ...log.acks, [log.device]: heldVector(next) } };
}

/**
 * Whether the operation was made by a device that already held `other`.
 * @param {Operation} operation
 * @param {Operation} other
 */
export function hadSeen(operation, other) {
  if (operation.device === other.device) return operation.seq > other.seq;
  return (operation.vector[other.device] ?? 0) >= other.seq;
}

/**
 * How many leading operations every paired device has acknowledged, and so may be folded: each
 * device said it held the operation, and this log holds everything that device had made when
 * it said so (anything it made before seeing the operation would come first in replay order).
 * @param {SyncLog} log
 */
export function acknowledgedCount(log) {
  const held = heldVector(log);
  const acks = log.devices.map((device) => log.acks[device] ?? {});
  if (log.devices.some((device, at) => (acks[at][device] ?? 0) > (held[device] ?? 0))) return 0;
  let count = 0;
  for (const operation of log.operations) {
    if (!acks.every((ack) => (ack[operation.device] ?? 0) >= operation.seq)) break;
    count += 1;
  }
  return count;
}

/**
 * The log with its first `count` operations folded into the checkpoint, whose state after them
 * is `state`; the conflicts they raised stay listed with the checkpoint.
 * @param {SyncLog} log
 * @param {number} count
 * @param {BusinessState} state
 * @param {Conflict[]} conflicts
 * @returns {SyncLog}
 */
export function foldOperations(log, count, state, conflicts) {
  if (count === 0) return log;
  const folded = log.operations.slice(0, count);
  return {
    ...log,
    checkpoint: {
      state,
      vector: heldVector({ checkpoint: log.checkpoint, operations: folded }),
      conflicts: [...log.checkpoint.conflicts, ...conflicts],
    },
    operations: log.operations.slice(count),
  };
}

/**
 * The log after a device was paired with this business.
 * @param {SyncLog} log @param {string} device
 * @returns {SyncLog}
 */
export function pairDevice(log, device) {
  if (log.devices.includes(device) || Object.hasOwn(log.removed, device)) return log;
  return { ...log, devices: [...log.devices, device].sort() };
}

/**
 * The log after a device was taken out: what it made and this log holds stays; nothing later
 * from it is accepted, on any device that learns of the removal.
 * @param {SyncLog} log @param {string} device
 * @returns {SyncLog}
 */
export function removeDevice(log, device) {
  if (device === log.device || Object.hasOwn(log.removed, device)) return log;
  const acks = { ...log.acks };
  delete acks[device];
  return {
    ...log,
    devices: log.devices.filter((candidate) => candidate !== device),
    removed: { ...log.removed, [device]: heldVector(log)[device] ?? 0 },
    acks,
  };
}
