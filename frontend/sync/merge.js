// Merging by replay: the union of this device's log and one another device sent, since the
// later of their checkpoints, replayed in stamp order through the rules. Operations that cannot
// join (a gap in a device's sequence, a removed device, a restore the other side has not seen,
// a damaged operation) are refused and listed, and change nothing. A merge runs in slices
// (prepareMerge, then replaySome on its replay, then finishMerge) or at once (mergeLogs).

import { sealState } from "../domain/state.js";
import { conflicts as listed } from "./conflicts.js";
import { compareStamps, receive } from "./hybrid-clock.js";
import { acknowledgedCount, compareOperations, foldOperations, heldVector, stampOf } from "./operation-log.js";
import { isSyncLog } from "./log-shape.js";
import { admit } from "./admission.js";
import { compareEpochs } from "./epochs.js";
import { replaySome, standing, startReplay } from "./replay.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./operation-log.js').SyncLog} SyncLog */
/** @typedef {import('./operation-log.js').Operation} Operation */
/** @typedef {import('./operation-log.js').Vector} Vector */
/** @typedef {import('./conflicts.js').Conflict} Conflict */
/** @typedef {import('./replay.js').Replay} Replay */
/** @typedef {{log: SyncLog, replay: Replay, refused: Conflict[], local: SyncLog}} Prepared */
/** @typedef {{log: SyncLog, state: BusinessState, conflicts: Conflict[]}} Merged */

const DAMAGED_LOG = "As alterações recebidas do outro computador chegaram danificadas, e nada foi juntado.";

/** @param {Vector} a @param {Vector} b whether `a` holds at least all `b` holds */
const covers = (a, b) => Object.entries(b).every(([device, seq]) => (a[device] ?? 0) >= seq);

/** @param {Record<string, Vector>} a @param {Record<string, Vector>} b */
function joinAcks(a, b) {
  /** @type {Record<string, Vector>} */
  const joined = { ...a };
  for (const [device, vector] of Object.entries(b)) {
    const mine = joined[device] ?? {};
    /** @type {Vector} */
    const max = { ...mine };
    for (const [of, seq] of Object.entries(vector)) max[of] = Math.max(max[of] ?? 0, seq);
    joined[device] = max;
  }
  return joined;
}

/** @param {Vector} a @param {Vector} b the removals both know, each at the earlier cut */
function joinRemoved(a, b) {
  /** @type {Vector} */
  const joined = { ...a };
  for (const [device, seq] of Object.entries(b)) joined[device] = Math.min(joined[device] ?? seq, seq);
  return joined;
}

/**
 * The joined log (not yet replayed) and a replay of it from its checkpoint, not started.
 * @param {SyncLog} local this device's log
 * @param {SyncLog} remote the log another device sent
 * @param {number} now wall time, milliseconds
 * @returns {Prepared}
 */
export function prepareMerge(local, remote, now) {
  /** @type {Conflict[]} */
  const refused = [];
  /** @type {Conflict[]} what this device drops of its own log: kept listed in it, not shown once */
  const dropped = [];
  // A device taken out by the other one joins nothing of it: nothing it sends would be accepted;
  // nor does a device whose rules differ, which would replay the same operations to another state.
  const otherRules = remote.rules !== local.rules;
  const outOfSync = otherRules || Object.hasOwn(remote.removed ?? {}, local.device);
  if (otherRules) refused.push(listed.otherVersion());
  else if (outOfSync) refused.push(listed.thisDeviceRemoved());
  const epochOrder = outOfSync ? -1 : compareEpochs(remote.epoch, local.epoch);
  let base = local;
  const incoming = /** @type {readonly unknown[]} */ (
    !outOfSync && Array.isArray(remote.operations) ? remote.operations : []
  );
  if (epochOrder > 0) {
    // A restore on the other device: its checkpoint is where this device starts again; what this
    // device did before it learnt of the restore is listed, never replayed over it.
    if (local.operations.length > 0) dropped.push(listed.oldEpoch(local.operations.map((op) => op.id)));
    base = {
      ...local,
      epoch: remote.epoch,
      checkpoint: remote.checkpoint,
      operations: [],
      acks: {},
      removed: remote.removed,
    };
  } else if (
    epochOrder === 0 &&
    covers(remote.checkpoint.vector, local.checkpoint.vector) &&
    !covers(local.checkpoint.vector, remote.checkpoint.vector)
  ) {
    // The other device folded further: its checkpoint is the later common point.
    const vector = remote.checkpoint.vector;
    base = {
      ...local,
      checkpoint: remote.checkpoint,
      operations: local.operations.filter((op) => op.seq > (vector[op.device] ?? 0)),
    };
  }
  const removed = joinRemoved(base.removed, epochOrder >= 0 ? remote.removed : {});
  const cut = base.operations.filter((op) => Object.hasOwn(removed, op.device) && op.seq > removed[op.device]);
  if (cut.length > 0) dropped.push(listed.removedDevice(cut.map((op) => op.id)));
  const kept = base.operations.filter((op) => !cut.includes(op));
  const held = heldVector({ checkpoint: base.checkpoint, operations: kept });
  const { accepted, refused: notAdmitted } = admit(
    incoming,
    held,
    new Map(kept.map((op) => [op.id, op])),
    removed,
    base.epoch.number,
  );
  refused.push(...notAdmitted);

  const operations = [...kept, ...accepted].sort(compareOperations);
  const latest = accepted
    .map(stampOf)
    .reduce((stamp, next) => (compareStamps(next, stamp) > 0 ? next : stamp), remote.clock ?? local.clock);
  const devices = [...new Set([...base.devices, ...(epochOrder >= 0 ? remote.devices : [])])]
    .filter((device) => !Object.hasOwn(removed, device))
    .sort();
  /** @type {SyncLog} */
  let log = {
    ...base,
    clock: receive(local.clock, latest, now),
    devices,
    removed,
    operations,
    listed: [...(local.listed ?? []), ...dropped],
    acks: epochOrder >= 0 ? joinAcks(base.acks, remote.acks ?? {}) : base.acks,
  };
  log = { ...log, acks: joinAcks(log.acks, { [local.device]: heldVector(log) }) };
  if (epochOrder === 0) log = { ...log, acks: joinAcks(log.acks, { [remote.device]: heldVector(remote) }) };
  for (const device of Object.keys(log.acks)) if (Object.hasOwn(removed, device)) delete log.acks[device];
  const checkpoint = sealState(log.checkpoint.state);
  return { log, replay: startReplay(checkpoint, operations, acknowledgedCount(log)), refused, local };
}

/**
 * The merge once its replay is done: the log with what every device acknowledged folded, the
 * state, and everything listed for the user.
 * @param {Prepared} prepared
 * @returns {Merged}
 */
export function finishMerge({ log, replay, refused }) {
  replaySome(replay);
  const current = standing(replay);
  const unsettled = (/** @type {Conflict[]} */ conflicts) =>
    conflicts.filter((conflict) => !conflict.operations.some((id) => replay.settled.has(id)));
  let next = {
    ...log,
    checkpoint: { ...log.checkpoint, conflicts: unsettled(log.checkpoint.conflicts) },
    listed: unsettled(log.listed),
  };
  let pending = current;
  if (replay.kept && replay.keepAt > 0) {
    const folded = new Set(replay.operations.slice(0, replay.keepAt).map((op) => op.id));
    const isFolded = (/** @type {Conflict} */ conflict) => folded.has(replay.owners.get(conflict) ?? "");
    next = foldOperations(next, replay.keepAt, replay.kept, current.filter(isFolded));
    pending = current.filter((conflict) => !isFolded(conflict));
  }
  const conflicts = [...next.listed, ...next.checkpoint.conflicts, ...pending, ...refused];
  return { log: next, state: replay.state, conflicts };
}

/**
 * Merges at once; a log that cannot be read at all leaves this device as it was, listed.
 * @param {SyncLog} local @param {BusinessState} state the live state @param {SyncLog} remote @param {number} now
 * @returns {Merged}
 */
export function mergeLogs(local, state, remote, now) {
  if (!isSyncLog(remote)) return { log: local, state, conflicts: [listed.malformed(DAMAGED_LOG, [])] };
  try {
    return finishMerge(prepareMerge(local, remote, now));
  } catch {
    return { log: local, state, conflicts: [listed.invalidMerge([])] };
  }
}
