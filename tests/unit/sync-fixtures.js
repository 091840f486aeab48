// Devices of one business for the sync tests: each keeps its log and live state, changes it
// through the recorded rules and merges another device's log.

import { sealState } from "../../frontend/domain/state.js";
import { newLog, pairDevice } from "../../frontend/sync/operation-log.js";
import { recordChange } from "../../frontend/sync/record.js";
import { finishMerge, prepareMerge } from "../../frontend/sync/merge.js";
import { replaySome } from "../../frontend/sync/replay.js";

/** A clock whose ids name the device, so two devices never make the same id. */
export function deviceClock(device, day = "2024-12-31") {
  let count = 0;
  return { today: () => day, id: (prefix) => `${prefix}-${device}-${(count += 1)}` };
}

/** Devices named `names`, paired, all starting from `state`. */
export function devicesOf(names, state) {
  const sealed = sealState(structuredClone(state));
  return names.map((name) => {
    let log = newLog(name, sealed);
    for (const other of names) log = pairDevice(log, other);
    return { name, log, state: sealed, clock: deviceClock(name), conflicts: [] };
  });
}

/** The device after a change at wall time `now`; a refusal leaves it as it was. */
export function act(device, now, rule, ...args) {
  const done = recordChange(device.log, device.state, rule, args, now, device.clock);
  if (done.refused !== undefined) return { ...device, refused: done.refused };
  return { ...device, log: done.log, state: done.state, refused: undefined };
}

/** The device after merging `other`'s log at wall time `now`, its replay run `slice` operations at a time. */
export function merge(device, other, now, slice = Infinity) {
  const prepared = prepareMerge(device.log, other.log, now);
  while (prepared.replay.position < prepared.replay.operations.length) replaySome(prepared.replay, slice);
  const merged = finishMerge(prepared);
  return { ...device, log: merged.log, state: merged.state, conflicts: merged.conflicts };
}
