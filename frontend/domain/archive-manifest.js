// The manifest of an archived business: the cut-off and, per archived year, the one record that
// holds that year's closed sales, cash entries and credit payments. The live state carries it;
// a business carrying it is of version 4, which older versions refuse instead of reading the
// live records alone as if they were the whole history.

import { MAX, validDate, validInteger } from './money-and-dates.js';

/** The version of a business whose closed periods live in archive records. */
export const ARCHIVED_VERSION = 4;

/** The refusal of a business this program cannot take whole: one of a newer version. */
export const NEWER_VERSION = 'Este backup exige a versão atualizada do Quintara.';

/** The lists whose closed records move into archive records. */
export const ARCHIVED_LISTS = Object.freeze(/** @type {const} */ (['sales', 'cash', 'creditPayments']));

/** The `kind` of an archive record. */
export const ARCHIVE_KIND = 'quintara-archive';

/** Identifiers of archive records: the prefix of the clock's ids, hyphen, letters, digits and hyphens. */
const ARCHIVE_ID = /^archive-[A-Za-z0-9-]{1,80}$/;

/**
 * @typedef {object} ArchiveCounts
 * @property {number} sales
 * @property {number} cash
 * @property {number} creditPayments
 */

/**
 * One archived year as the live state names it.
 * @typedef {object} ArchiveEntry
 * @property {string} id the record's identifier, prefix `archive`; part of its storage key
 * @property {number} year
 * @property {string} first the earliest date of its records
 * @property {string} last the latest date of its records
 * @property {ArchiveCounts} counts
 * @property {number} size characters of the record's stored text
 */

/**
 * @typedef {object} ArchiveManifest
 * @property {string} cutoff records dated before this day may have been archived
 * @property {ArchiveEntry[]} years ascending by year, one entry per year
 */

/**
 * The closed records of one year, written once and never changed.
 * @typedef {object} ArchiveRecord
 * @property {typeof ARCHIVE_KIND} kind
 * @property {number} year
 * @property {import('./types.js').Sale[]} sales
 * @property {import('./types.js').CashEntry[]} cash
 * @property {import('./types.js').CreditPayment[]} creditPayments
 */

/** @param {unknown} value @returns {value is Record<string, any>} */
function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** @param {unknown} value @returns {value is number} */
export function validYear(value) {
  return validInteger(value, 1, 9999);
}

/** @param {unknown} value */
export function validArchiveId(value) {
  return typeof value === 'string' && ARCHIVE_ID.test(value);
}

/** @param {unknown} entry @returns {entry is ArchiveEntry} */
function validEntry(entry) {
  if (!isRecord(entry) || !validArchiveId(entry.id) || !validYear(entry.year)) return false;
  const { first, last, counts, size } = entry;
  if (!validDate(first) || !validDate(last) || first > last) return false;
  if (Number(first.slice(0, 4)) !== entry.year || Number(last.slice(0, 4)) !== entry.year) return false;
  if (!isRecord(counts) || !validInteger(size, 1, MAX)) return false;
  let total = 0;
  for (const list of ARCHIVED_LISTS) {
    if (!validInteger(counts[list], 0, MAX)) return false;
    total += counts[list];
  }
  return total > 0;
}

/**
 * The shape of a manifest: a valid cut-off, and entries ascending by year, each year and id
 * once, every date before the cut-off. Whether the records match it is judged when they are read.
 * @param {unknown} manifest
 * @returns {manifest is ArchiveManifest}
 */
export function validManifest(manifest) {
  if (!isRecord(manifest) || !validDate(manifest.cutoff)) return false;
  if (!Array.isArray(manifest.years) || manifest.years.length === 0) return false;
  const ids = new Set();
  let previousYear = 0;
  for (const entry of manifest.years) {
    if (!validEntry(entry) || entry.year <= previousYear || ids.has(entry.id)) return false;
    if (entry.last >= manifest.cutoff) return false;
    ids.add(entry.id);
    previousYear = entry.year;
  }
  return true;
}
