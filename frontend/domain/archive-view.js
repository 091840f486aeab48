// Reading archived years: an archive record checked against the manifest entry that names it,
// the read-only view of a period that joins the live state with the archive years the period
// touches, and the check of a whole archived business (its live state and every record its
// manifest names) that a backup must pass.

import { ARCHIVE_KIND, ARCHIVED_LISTS, validYear } from './archive-manifest.js';
import { validDate } from './money-and-dates.js';
import { dueCentavos, isCreditSaleOf, isRecord, paidCentavosBySale } from './receivables.js';
import { ValidationError, fail, validateJoinedState, validateState } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./archive-manifest.js').ArchiveEntry} ArchiveEntry */
/** @typedef {import('./archive-manifest.js').ArchiveRecord} ArchiveRecord */
/** @typedef {{record: ArchiveRecord, problem?: undefined} | {record?: undefined, problem: string}} ArchiveRead */

/** The mark of a row read from an archive record. */
export const ARCHIVED_MARK = 'Arquivado';

export const messages = Object.freeze({
  /** @param {number} year */
  missing: (year) =>
    `Os registros arquivados de ${year} não foram encontrados. Os relatórios mostram os demais períodos; ` +
    'restaure um backup completo para recuperá-los.',
  /** @param {number} year */
  damaged: (year) =>
    `Os registros arquivados de ${year} estão danificados. Os relatórios mostram os demais períodos; ` +
    'restaure um backup completo para recuperá-los.',
  archives: 'Os períodos arquivados deste backup estão ausentes, danificados ou não conferem com os dados do negócio.',
});

/**
 * The lists of a record: each a list of records dated in `year`, with ids distinct per list.
 * @param {Record<string, any>} record
 * @param {number} year
 */
function datedInYear(record, year) {
  for (const list of ARCHIVED_LISTS) {
    const items = record[list];
    if (!Array.isArray(items)) return false;
    const ids = new Set();
    for (const item of items) {
      if (!isRecord(item) || !validDate(item.date) || Number(item.date.slice(0, 4)) !== year) return false;
      if (ids.has(item.id)) return false;
      ids.add(item.id);
    }
  }
  return true;
}

/**
 * Whether a parsed record is the one the entry describes: its kind, year, counts and the
 * first and last dates of its records. The records themselves are judged with the whole history.
 * @param {unknown} record
 * @param {ArchiveEntry} entry
 * @returns {record is ArchiveRecord}
 */
export function archiveMatches(record, entry) {
  if (!isRecord(record) || record.kind !== ARCHIVE_KIND || !validYear(record.year)) return false;
  if (record.year !== entry.year || !datedInYear(record, entry.year)) return false;
  let first = '';
  let last = '';
  for (const list of ARCHIVED_LISTS) {
    if (record[list].length !== entry.counts[list]) return false;
    for (const { date } of record[list]) {
      if (first === '' || date < first) first = date;
      if (date > last) last = date;
    }
  }
  return first === entry.first && last === entry.last;
}

/**
 * Reads the stored text of an archive record for its manifest entry.
 * @param {ArchiveEntry} entry
 * @param {string | null | undefined} text null or undefined when nothing is stored under its key
 * @returns {ArchiveRead}
 */
export function readArchive(entry, text) {
  if (typeof text !== 'string') return { problem: messages.missing(entry.year) };
  if (text.length !== entry.size) return { problem: messages.damaged(entry.year) };
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return { problem: messages.damaged(entry.year) };
  }
  return archiveMatches(record, entry) ? { record } : { problem: messages.damaged(entry.year) };
}

/**
 * The live state with the records of archive years joined in front of its own: each archived
 * list holds the archived records, year by year, then the live ones.
 * @param {BusinessState} live
 * @param {ArchiveRecord[]} records ascending by year
 * @returns {BusinessState}
 */
export function joinArchives(live, records) {
  if (records.length === 0) return live;
  return {
    ...live,
    sales: [...records.flatMap((record) => record.sales), ...live.sales],
    cash: [...records.flatMap((record) => record.cash), ...live.cash],
    creditPayments: [...records.flatMap((record) => record.creditPayments), ...(live.creditPayments ?? [])],
  };
}

/**
 * The entries of the archive years that hold records dated within a period.
 * @param {BusinessState} live
 * @param {string} [start] first day included ('' leaves it open)
 * @param {string} [end] last day included ('' leaves it open)
 * @returns {ArchiveEntry[]}
 */
export function archivesOfPeriod(live, start = '', end = '') {
  return (live.archive?.years ?? []).filter((entry) => (!start || entry.last >= start) && (!end || entry.first <= end));
}

/**
 * @typedef {object} ArchiveView
 * @property {BusinessState} state the live state joined with the period's archive years, for reading only
 * @property {Set<string>} archivedIds ids of the sales, cash entries and payments read from archives
 * @property {string[]} problems one sentence per archive year that could not be read
 */

/**
 * The read-only view of a period: the live state joined with every archive year the period
 * touches. A year that cannot be read is named in `problems` and left out; the live records
 * are always there. Reports read the view; balances and every rule that changes data keep
 * using the live state.
 * @param {BusinessState} live
 * @param {(entry: ArchiveEntry) => ArchiveRead} readEntry a reading of the entry's record (see
 *        readArchive); records are never changed, so a reading may be kept for good by its id
 * @param {string} [start]
 * @param {string} [end]
 * @returns {ArchiveView}
 */
export function archiveView(live, readEntry, start = '', end = '') {
  /** @type {ArchiveRecord[]} */
  const records = [];
  /** @type {string[]} */
  const problems = [];
  for (const entry of archivesOfPeriod(live, start, end)) {
    const read = readEntry(entry);
    if (read.record) records.push(read.record);
    else problems.push(read.problem);
  }
  const archivedIds = new Set();
  for (const record of records) {
    for (const list of ARCHIVED_LISTS) for (const item of record[list]) archivedIds.add(item.id);
  }
  return { state: joinArchives(live, records), archivedIds, problems };
}

/**
 * Checks an archived business as a backup carries it: the live state valid, exactly the
 * records its manifest names, each matching its entry, and the whole history valid and closed
 * as archiving leaves it (no archived payment reaches a live sale, no archived credit sale is
 * still owed, no archived sale is also in the sale trash). Gives the whole history.
 * @param {unknown} live
 * @param {Map<string, string>} texts the stored text of each archive record by its id
 * @returns {BusinessState}
 */
export function checkArchivedBusiness(live, texts) {
  const state = validateState(live);
  const entries = state.archive?.years ?? [];
  if (texts.size !== entries.length || entries.some((entry) => !texts.has(entry.id))) fail(messages.archives);
  const records = entries.map((entry) => readArchive(entry, texts.get(entry.id)).record ?? fail(messages.archives));
  let whole;
  try {
    whole = validateJoinedState(joinArchives(state, records));
  } catch (error) {
    if (error instanceof ValidationError) fail(messages.archives);
    throw error;
  }
  if (!closedAsArchived(state, records, whole)) fail(messages.archives);
  return whole;
}

/**
 * @param {BusinessState} live
 * @param {ArchiveRecord[]} records
 * @param {BusinessState} whole
 */
function closedAsArchived(live, records, whole) {
  const archivedSales = new Set(records.flatMap((record) => record.sales.map((sale) => sale.id)));
  const trashed = new Set((live.saleTrash ?? []).map((sale) => sale.id));
  const paid = paidCentavosBySale(whole);
  for (const record of records) {
    for (const payment of record.creditPayments) {
      if (!payment.allocations.every((allocation) => archivedSales.has(allocation.saleId))) return false;
    }
    for (const sale of record.sales) {
      if (trashed.has(sale.id) || (isCreditSaleOf(sale) && dueCentavos(sale, paid) > 0)) return false;
    }
  }
  return true;
}
