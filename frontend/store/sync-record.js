// The record kept beside a business while sync is on: its operation log, and marks of the two
// texts of the business record it may stand next to. A change writes this record first, then
// the state; a crash between the two leaves a log one change ahead of the stored state, and the
// marks tell the next start which of three cases it finds:
//   the stored state is the log's `after`   nothing to repair;
//   it is the log's `before`                the last change reached the log only: replaying the
//                                           log gives the state that was being written;
//   it is neither                           something wrote the state without the log (a full
//                                           restore, a build without sync): the stored state
//                                           wins and starts a new epoch, so every device adopts
//                                           it rather than replaying older changes over it.

import { isSyncLog } from '../sync/log-shape.js';
import { stateText } from './state-text.js';

/** @typedef {import('../sync/operation-log.js').SyncLog} SyncLog */
/** @typedef {{before: string | null, after: string, log: SyncLog}} SyncRecord */

export const SYNC_UNREADABLE =
  'Não foi possível ler o registro de sincronização deste negócio. Restaure um backup ou desligue a sincronização.';

/**
 * A short mark of a stored text: its length and a 32-bit FNV-1a hash of its code units. Two
 * texts of one business that differ by a change almost never share it, and it costs one pass.
 * @param {string} text
 */
export function markOf(text) {
  let hash = 0x811c9dc5;
  for (let at = 0; at < text.length; at += 1) {
    hash ^= text.charCodeAt(at);
    hash = Math.imul(hash, 0x01000193);
  }
  return `${text.length}:${(hash >>> 0).toString(16)}`;
}

/**
 * The text of a sync record, as JSON.stringify writes it but for the order of the log's members
 * (its checkpoint first). The checkpoint's state is written by stateText, which keeps the text
 * of each frozen record: a change's save writes the unchanged checkpoint from what it kept.
 * @param {SyncRecord} record
 */
export function syncRecordText({ before, after, log }) {
  const { checkpoint, ...rest } = log;
  const { state, ...marks } = checkpoint;
  const checkpointText = leading('state', stateText(state), JSON.stringify(marks));
  const logText = leading('checkpoint', checkpointText, JSON.stringify(rest));
  return `{"before":${JSON.stringify(before)},"after":${JSON.stringify(after)},"log":${logText}}`;
}

/**
 * The text of an object whose first member is `name` with the text `value`, then the members of
 * the object written as `others`.
 * @param {string} name @param {string} value @param {string} others
 */
function leading(name, value, others) {
  return `{${JSON.stringify(name)}:${value}${others === '{}' ? '}' : `,${others.slice(1)}`}`;
}

/**
 * The state frozen with all it holds, as a log's checkpoint is kept (nothing changes it), so
 * that stateText keeps its records' texts.
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function frozen(value) {
  if (typeof value !== 'object' || value === null || Object.isFrozen(value)) return value;
  for (const member of Object.values(value)) frozen(member);
  return Object.freeze(value);
}

/**
 * @param {string} text
 * @returns {SyncRecord}
 */
export function parseSyncRecord(text) {
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    throw new Error(SYNC_UNREADABLE);
  }
  const marked = (/** @type {unknown} */ mark) => typeof mark === 'string';
  if (typeof record !== 'object' || record === null || !marked(record.after)) throw new Error(SYNC_UNREADABLE);
  if (record.before !== null && !marked(record.before)) throw new Error(SYNC_UNREADABLE);
  if (!isSyncLog(record.log)) throw new Error(SYNC_UNREADABLE);
  return record;
}

/**
 * Which case a stored state is in against its sync record (see the top of this file).
 * @param {SyncRecord} record
 * @param {string} mark the mark of the stored state's text
 * @returns {'current' | 'behind' | 'foreign'}
 */
export function standingOf(record, mark) {
  if (mark === record.after) return 'current';
  return mark === record.before ? 'behind' : 'foreign';
}
