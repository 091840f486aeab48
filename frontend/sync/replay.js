// The replay of operations, in their order, through the same rules every device runs, from a
// checkpoint. It runs a slice at a time (replaySome) so the page can give the window back
// between slices. A refusal never stops it: the operation leaves the state as it was and is
// listed, except where the merge can keep what both devices did (a sale short of units gets a
// listed stock correction). Every device that replays the same operations from the same
// checkpoint reaches the same state and the same list.

import { messages as creditMessages } from "../domain/credit.js";
import { conflicts as listed, describeEdit } from "./conflicts.js";
import { hadSeen } from "./operation-log.js";
import { SETTLE, replayRule } from "./rule-registry.js";
import { WHOLE, archivedBy, demandOf, editOf, isGone } from "./rule-effects.js";
import { corrected, shortages } from "./stock-correction.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('./operation-log.js').Operation} Operation */
/** @typedef {import('./conflicts.js').Conflict} Conflict */

/**
 * Where a replay stands. The cursor owns its lists and maps; a slice adds to them.
 * @typedef {object} Replay
 * @property {BusinessState} state the state after the operations done
 * @property {readonly Operation[]} operations all of them, in replay order
 * @property {number} position how many are done
 * @property {Conflict[]} conflicts
 * @property {Map<string, Map<string, Operation>>} edits by record, by field: the last operation that replaced it
 * @property {Map<string, Operation>} archived by record: the operation that archived or deleted it
 * @property {number} keepAt the position whose state is kept (for folding)
 * @property {BusinessState | null} kept
 * @property {Map<Conflict, string>} owners the operation each listing was made at
 * @property {Set<string>} settled the operations the user has settled: listed no more
 */

const PENDING = new Set(/** @type {string[]} */ ([creditMessages.paymentAboveBalance, creditMessages.paymentTooEarly]));

/**
 * A replay of `operations` from `state`, not started.
 * @param {BusinessState} state
 * @param {readonly Operation[]} operations
 * @param {number} [keepAt] the position whose state is kept as well (-1: none)
 * @returns {Replay}
 */
export function startReplay(state, operations, keepAt = -1) {
  return {
    state,
    operations,
    position: 0,
    conflicts: [],
    edits: new Map(),
    archived: new Map(),
    keepAt,
    kept: keepAt === 0 ? state : null,
    owners: new Map(),
    settled: new Set(),
  };
}

/** Whether every operation is done. @param {Replay} replay */
export const replayDone = (replay) => replay.position >= replay.operations.length;

/**
 * Replays up to `count` more operations; answers the cursor.
 * @param {Replay} replay
 * @param {number} [count]
 * @returns {Replay}
 */
export function replaySome(replay, count = Infinity) {
  const end = Math.min(replay.operations.length, replay.position + count);
  while (replay.position < end) {
    replay.state = replayOne(replay, replay.operations[replay.position]);
    replay.position += 1;
    if (replay.position === replay.keepAt) replay.kept = replay.state;
  }
  return replay;
}

/**
 * Replays every operation at once.
 * @param {BusinessState} state @param {readonly Operation[]} operations @param {number} [keepAt]
 */
export function replayAll(state, operations, keepAt = -1) {
  return replaySome(startReplay(state, operations, keepAt));
}

/**
 * Lists a conflict found at the operation's replay.
 * @param {Replay} replay @param {Operation} operation @param {Conflict} conflict
 */
function list(replay, operation, conflict) {
  replay.conflicts.push(conflict);
  replay.owners.set(conflict, operation.id);
}

/**
 * The replay's listings less those of the operations the user settled.
 * @param {Replay} replay
 */
export function standing(replay) {
  return replay.conflicts.filter((conflict) => !conflict.operations.some((id) => replay.settled.has(id)));
}

/**
 * @param {Replay} replay @param {Operation} operation
 * @returns {BusinessState} the state after it
 */
function replayOne(replay, operation) {
  const { state } = replay;
  const edit = editOf(operation.rule, operation.input);
  const archiver = edit ? replay.archived.get(edit.record) : undefined;
  if (
    edit &&
    archiver &&
    archiver.device !== operation.device &&
    !hadSeen(operation, archiver) &&
    isGone(state, edit.record)
  ) {
    list(replay, operation, listed.archivedChanged([operation.id, archiver.id]));
    return state;
  }
  let applied = replayRule(operation, state);
  if (applied.refused !== undefined && applied.why === "rule") {
    const missing = shortages(state, demandOf(operation.rule, operation.input, state));
    const retried = missing.length > 0 ? replayRule(operation, corrected(state, missing)) : applied;
    if (retried.state) {
      applied = retried;
      for (const { name, added, origin } of missing)
        list(replay, operation, listed.stockCorrection(name, added, origin, [operation.id]));
    }
  }
  if (applied.refused !== undefined) {
    list(replay, operation, refusal(state, operation, applied.refused, applied.why));
    return state;
  }
  if (operation.rule === SETTLE) replay.settled.add(String(operation.input[0]));
  if (edit) noteEdit(replay, operation, edit.record, edit.fields, applied.state);
  const archives = archivedBy(operation.rule, operation.input);
  if (archives) replay.archived.set(archives, operation);
  return applied.state;
}

/**
 * The listing of an operation the replay could not apply.
 * @param {BusinessState} state @param {Operation} operation @param {string} reason
 * @param {'rule' | 'unknown' | 'shape' | 'ids'} why
 */
function refusal(state, operation, reason, why) {
  const ids = [operation.id];
  if (why === "unknown") return listed.unknownRule(reason, ids);
  if (why !== "rule") return listed.malformed(reason, ids);
  if (operation.rule === "receiveCredit" && PENDING.has(reason)) {
    const input = /** @type {Record<string, any>} */ (operation.input[0]);
    const customer = (state.customers ?? []).find((candidate) => candidate.id === input.customerId);
    return listed.paymentPending(input.amount, customer?.name ?? "", input.date, ids);
  }
  if (operation.rule === "deleteSale" && reason === creditMessages.deletePaidSale) return listed.voidedAndPaid(ids);
  return listed.refused(reason, ids);
}

/**
 * Remembers which operation last replaced each field, and lists an earlier replacement of the
 * same field that the operation's device had not seen: the later one won.
 * @param {Replay} replay @param {Operation} operation @param {string} record @param {string[]} fields
 * @param {BusinessState} state
 */
function noteEdit(replay, operation, record, fields, state) {
  let byField = replay.edits.get(record);
  if (!byField) replay.edits.set(record, (byField = new Map()));
  /** @type {Map<Operation, string[]>} */
  const replaced = new Map();
  const touched = fields.includes(WHOLE) ? [...byField.keys(), WHOLE] : [...fields, WHOLE];
  for (const field of touched) {
    const earlier = byField.get(field);
    if (!earlier || earlier.device === operation.device || hadSeen(operation, earlier)) continue;
    replaced.set(earlier, [...(replaced.get(earlier) ?? []), field]);
  }
  for (const [earlier, lost] of replaced) {
    const shown = lost.includes(WHOLE) ? (fields.includes(WHOLE) ? [WHOLE] : fields) : lost;
    list(
      replay,
      operation,
      listed.replaced(describeEdit(record, shown, nameOf(state, record)), [earlier.id, operation.id]),
    );
  }
  for (const field of fields) byField.set(field, operation);
}

/** @param {BusinessState} state @param {string} record */
function nameOf(state, record) {
  const [kind, id] = [record.slice(0, record.indexOf(":")), record.slice(record.indexOf(":") + 1)];
  /** @type {Record<string, readonly any[] | undefined>} */
  const lists = { customer: state.customers, product: state.products, material: state.materials };
  const found = (lists[kind] ?? []).find((candidate) => candidate.id === id);
  return typeof found?.name === "string" ? found.name : "";
}
