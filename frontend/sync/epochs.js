// Epochs: a backup restored on one device starts a new one from the restored state, which every
// device adopts when it next merges; what was made before it is never replayed over it. Of two
// restores with the same number, the later stamp wins.

import { compareStamps, tick } from "./hybrid-clock.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./operation-log.js').SyncLog} SyncLog */
/** @typedef {import('./operation-log.js').Vector} Vector */

/** @param {SyncLog['epoch']} a @param {SyncLog['epoch']} b */
export function compareEpochs(a, b) {
  if (a.number !== b.number) return a.number - b.number;
  if (a.stamp === null || b.stamp === null) return a.stamp === b.stamp ? 0 : a.stamp === null ? -1 : 1;
  return compareStamps(a.stamp, b.stamp);
}

/**
 * The log after a backup was restored on this device: a new epoch starting from the restored
 * state, which every device adopts when it next merges; nothing made before it is replayed.
 * @param {SyncLog} log @param {BusinessState} state @param {number} now
 * @returns {SyncLog}
 */
export function startEpoch(log, state, now) {
  const stamp = tick(log.clock, now);
  /** @type {Vector} */
  const removed = {};
  for (const device of Object.keys(log.removed)) removed[device] = 0;
  return {
    ...log,
    clock: stamp,
    epoch: { number: log.epoch.number + 1, stamp },
    checkpoint: { state, vector: {}, conflicts: [] },
    operations: [],
    acks: {},
    removed,
  };
}
