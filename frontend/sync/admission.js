// Which operations another device sent may join this device's log: each only after every
// earlier one of its device, in the same epoch, from a device not taken out, in stamp order.
// Those that may not are listed, and with them the rest of their device's.

import { conflicts as listed } from "./conflicts.js";
import { compareStamps } from "./hybrid-clock.js";
import { stampOf } from "./operation-log.js";
import { isOperation } from "./log-shape.js";

/** @typedef {import('./operation-log.js').Operation} Operation */
/** @typedef {import('./operation-log.js').Vector} Vector */
/** @typedef {import('./conflicts.js').Conflict} Conflict */

/**
 * The incoming operations that may join the log, and the listing of those refused. An
 * operation may join only after every earlier one of its device: the first that cannot join
 * (damaged, from a removed device, after a gap) refuses the rest of that device's too.
 * @param {readonly unknown[]} incoming
 * @param {Vector} held what the log holds of each device
 * @param {Map<string, Operation>} known the log's operations by id; those accepted join it
 * @param {Vector} removed
 * @param {number} epoch
 * @returns {{accepted: Operation[], refused: Conflict[]}}
 */
export function admit(incoming, held, known, removed, epoch) {
  /** @type {Operation[]} */
  const accepted = [];
  /** @type {Conflict[]} */
  const refused = [];
  const damaged = incoming.filter((op) => !isOperation(op));
  if (damaged.length > 0) {
    refused.push(
      listed.malformed(
        "Alterações recebidas chegaram danificadas e não foram aplicadas.",
        damaged.map((op) => String(/** @type {any} */ (op)?.id ?? "")),
      ),
    );
  }
  const valid = /** @type {Operation[]} */ (incoming.filter(isOperation));
  const old = valid.filter((op) => op.epoch !== epoch);
  if (old.length > 0) refused.push(listed.oldEpoch(old.map((op) => op.id)));
  /** @type {Map<string, Operation[]>} */
  const byDevice = new Map();
  for (const op of valid) {
    if (op.epoch !== epoch) continue;
    const ops = byDevice.get(op.device);
    if (ops) ops.push(op);
    else byDevice.set(op.device, [op]);
  }
  for (const [device, ops] of [...byDevice].sort(([a], [b]) => (a < b ? -1 : 1))) {
    ops.sort((a, b) => a.seq - b.seq);
    let last = held[device] ?? 0;
    const previous = known.get(`${epoch}.${device}.${last}`);
    let lastStamp = previous ? stampOf(previous) : null;
    /** @type {Operation[]} */
    const blocked = [];
    let block = /** @type {'gap' | 'removed' | 'damaged' | null} */ (null);
    for (const op of ops) {
      const mine = known.get(op.id);
      if (op.seq <= last) {
        if (mine && JSON.stringify(mine) !== JSON.stringify(op)) {
          refused.push(
            listed.malformed("Uma alteração recebida difere da que este computador já tem e não foi aplicada.", [
              op.id,
            ]),
          );
        }
        continue;
      }
      if (block === null && Object.hasOwn(removed, device) && op.seq > removed[device]) block = "removed";
      if (block === null && op.seq !== last + 1) block = "gap";
      if (block === null && lastStamp !== null && compareStamps(stampOf(op), lastStamp) <= 0) block = "damaged";
      if (block !== null) {
        blocked.push(op);
        continue;
      }
      accepted.push(op);
      known.set(op.id, op);
      last = op.seq;
      lastStamp = stampOf(op);
    }
    const ids = blocked.map((op) => op.id);
    if (block === "removed") refused.push(listed.removedDevice(ids));
    else if (block === "gap") refused.push(listed.sequenceGap(ids));
    else if (block === "damaged")
      refused.push(listed.malformed("Alterações recebidas estão fora de ordem e não foram aplicadas.", ids));
  }
  return { accepted, refused };
}
