// Archiving closed periods: which sales, cash entries and credit payments leave the live state
// for a cut-off, the archive records of their years, the cut-off proposed to the user and the
// preview of what moves.
//
// A sale and every payment allocated to it, voided ones too, move together or not at all: they
// form one group with the other sales those payments reach. A group moves when every member is
// dated before the cut-off, none of its sales is still owed anything and none is tied to the
// sale trash, which stays live so that the restore of the last deleted sale works as before.
// What stays live therefore gives every balance, and every allocation of a new payment, exactly
// as the whole history did.

import { ARCHIVE_KIND, ARCHIVED_LISTS } from './archive-manifest.js';
import { readArchive } from './archive-view.js';
import { systemClock } from './clock.js';
import { LIST_LIMIT } from './limits.js';
import { validDate } from './money-and-dates.js';
import { dueCentavos, isCreditSaleOf, paidCentavosOf } from './receivables.js';
import { draft, fail, finish } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./archive-manifest.js').ArchiveEntry} ArchiveEntry */
/** @typedef {import('./archive-manifest.js').ArchiveRecord} ArchiveRecord */
/** @typedef {import('./clock.js').Clock} Clock */
/** @typedef {'sales' | 'cash' | 'creditPayments'} ArchivedList */

export const messages = Object.freeze({
  cutoff: 'Informe uma data de corte válida, até hoje.',
  cutoffBefore: 'A data de corte não pode ser anterior à do último arquivamento.',
  nothingToArchive: 'Não há vendas, lançamentos ou recebimentos encerrados antes dessa data para arquivar.',
  /** @param {number} year */
  unreadableYear: (year) =>
    `Os registros arquivados de ${year} não puderam ser lidos. Restaure um backup completo antes de arquivar este período.`,
});

/**
 * For each record of the archived lists, in list order: the latest date of the group it moves
 * with, or null when it can never move. A record moves for a cut-off later than that date.
 * @param {BusinessState} state
 * @returns {Record<ArchivedList, (string | null)[]>}
 */
export function closingDates(state) {
  const sales = state.sales;
  const payments = state.creditPayments ?? [];
  const trashed = new Set((state.saleTrash ?? []).map((sale) => sale.id));
  const saleIndex = new Map(sales.map((sale, i) => [sale.id, i]));
  const paid = paidCentavosOf(state);

  // Sales are nodes 0..n-1, payments n..n+m-1. A group's root gathers its latest date as
  // groups join, and in the end whether any member keeps it live.
  const parent = Array.from({ length: sales.length + payments.length }, (_, i) => i);
  const root = (/** @type {number} */ node) => {
    while (parent[node] !== node) node = parent[node] = parent[parent[node]];
    return node;
  };
  const latest = [...sales.map((sale) => sale.date), ...payments.map((payment) => payment.date)];
  const held = sales.map((sale) => trashed.has(sale.id) || (isCreditSaleOf(sale) && dueCentavos(sale, paid) > 0));
  for (let p = 0; p < payments.length; p += 1) {
    const node = sales.length + p;
    held[node] = false;
    for (const { saleId } of payments[p].allocations) {
      const sale = saleIndex.get(saleId);
      if (sale === undefined) held[node] = true;
      else join(node, sale);
    }
  }
  function join(/** @type {number} */ a, /** @type {number} */ b) {
    const [x, y] = [root(a), root(b)];
    if (x === y) return;
    parent[y] = x;
    if (latest[y] > latest[x]) latest[x] = latest[y];
  }
  for (let node = 0; node < parent.length; node += 1) {
    if (held[node]) held[root(node)] = true;
  }
  const closing = (/** @type {number} */ node) => (held[root(node)] ? null : latest[root(node)]);
  return {
    sales: sales.map((_, i) => closing(i)),
    cash: state.cash.map((entry) => entry.date),
    creditPayments: payments.map((_, p) => closing(sales.length + p)),
  };
}

/** @param {string | null} closing @param {string} cutoff */
function moves(closing, cutoff) {
  return closing !== null && closing < cutoff;
}

/**
 * How many records move and stay for a cut-off, in total and per year of the moving ones, and
 * how many credit sales before it stay live because they are still owed.
 * @param {BusinessState} state
 * @param {string} cutoff records dated before this day may move
 */
export function archivePreview(state, cutoff) {
  const closing = closingDates(state);
  const paid = paidCentavosOf(state);
  /** @type {Record<ArchivedList, number>} */
  const moving = { sales: 0, cash: 0, creditPayments: 0 };
  /** @type {Record<ArchivedList, number>} */
  const staying = { sales: 0, cash: 0, creditPayments: 0 };
  /** @type {Map<number, Record<ArchivedList, number>>} */
  const years = new Map();
  for (const list of ARCHIVED_LISTS) {
    const records = state[list] ?? [];
    closing[list].forEach((date, i) => {
      if (!moves(date, cutoff)) {
        staying[list] += 1;
        return;
      }
      moving[list] += 1;
      const year = yearOf(records[i].date);
      if (!years.has(year)) years.set(year, { sales: 0, cash: 0, creditPayments: 0 });
      /** @type {Record<ArchivedList, number>} */ (years.get(year))[list] += 1;
    });
  }
  const openCredit = state.sales.filter(
    (sale) => sale.date < cutoff && isCreditSaleOf(sale) && dueCentavos(sale, paid) > 0,
  ).length;
  const byYear = [...years].sort(([a], [b]) => a - b).map(([year, counts]) => ({ year, ...counts }));
  return { moving, staying, openCredit, byYear };
}

/** @param {string} date */
function yearOf(date) {
  return Number(date.slice(0, 4));
}

/**
 * The cut-off offered to the user: 1 January of this year, or else the first day of the
 * earliest month of this year that leaves every archived list under half its limit (the current
 * month's when none does). Never before the last cut-off.
 * @param {BusinessState} state
 * @param {string} today
 */
export function proposeCutoff(state, today) {
  const closing = closingDates(state);
  const previous = state.archive?.cutoff ?? '';
  const fits = (/** @type {string} */ cutoff) =>
    ARCHIVED_LISTS.every((list) => closing[list].filter((date) => !moves(date, cutoff)).length < LIST_LIMIT / 2);
  const month = Number(today.slice(5, 7));
  const candidates = Array.from({ length: month }, (_, i) => `${today.slice(0, 5)}${String(i + 1).padStart(2, '0')}-01`);
  const allowed = candidates.filter((cutoff) => cutoff >= previous);
  if (allowed.length === 0) return previous;
  return allowed.find(fits) ?? allowed[allowed.length - 1];
}

/**
 * @typedef {object} ArchiveWrite
 * @property {ArchiveEntry} entry the manifest entry naming it
 * @property {ArchiveRecord} record
 * @property {string} text the record as stored, `entry.size` characters
 */

/**
 * @typedef {object} ArchivePlan
 * @property {BusinessState} state the new live state, with its manifest
 * @property {ArchiveWrite[]} writes the records to write before the live state is saved
 * @property {ArchiveEntry[]} replaced entries of years that got a new record; their records are
 *           removed only once the new live state is saved
 */

/**
 * Moves the closed records before `cutoff` into one record per year. A year archived before
 * gets a new record holding its earlier records and the new ones, so that no record is ever
 * changed once written.
 * @param {BusinessState} state the live state
 * @param {string} cutoff
 * @param {(entry: ArchiveEntry) => string | null} loadText the stored text of an archive record
 *        already named by the manifest, or null when it is missing; asked only for years that
 *        receive records
 * @param {Clock} [clock]
 * @returns {ArchivePlan}
 */
export function planArchive(state, cutoff, loadText, clock = systemClock) {
  if (!validDate(cutoff) || cutoff > clock.today()) fail(messages.cutoff);
  const manifest = state.archive;
  if (manifest && cutoff < manifest.cutoff) fail(messages.cutoffBefore);

  const closing = closingDates(state);
  const next = draft(state);
  /** @type {Map<number, Record<ArchivedList, any[]>>} */
  const moved = new Map();
  for (const list of ARCHIVED_LISTS) {
    const records = state[list] ?? [];
    const kept = [];
    for (let i = 0; i < records.length; i += 1) {
      if (!moves(closing[list][i], cutoff)) {
        kept.push(next[list]?.[i]);
        continue;
      }
      const year = yearOf(records[i].date);
      if (!moved.has(year)) moved.set(year, { sales: [], cash: [], creditPayments: [] });
      /** @type {Record<ArchivedList, any[]>} */ (moved.get(year))[list].push(records[i]);
    }
    if (next[list] !== undefined) /** @type {Record<string, any>} */ (next)[list] = kept;
  }
  if (moved.size === 0) fail(messages.nothingToArchive);

  const earlier = manifest?.years ?? [];
  /** @type {ArchiveWrite[]} */
  const writes = [];
  /** @type {ArchiveEntry[]} */
  const replaced = [];
  for (const [year, records] of [...moved].sort(([a], [b]) => a - b)) {
    const prior = earlier.find((entry) => entry.year === year);
    const base = prior ? priorRecord(prior, loadText) : undefined;
    if (prior) replaced.push(prior);
    writes.push(archiveWrite(year, base, records, clock));
  }
  const years = [...earlier.filter((entry) => !replaced.includes(entry)), ...writes.map((write) => write.entry)];
  years.sort((a, b) => a.year - b.year);
  next.archive = { cutoff, years };
  return { state: finish(next, state), writes, replaced };
}

/**
 * The record of a year already archived, checked against its entry.
 * @param {ArchiveEntry} entry
 * @param {(entry: ArchiveEntry) => string | null} loadText
 */
function priorRecord(entry, loadText) {
  const read = readArchive(entry, loadText(entry));
  return read.record ?? fail(messages.unreadableYear(entry.year));
}

/**
 * @param {number} year
 * @param {ArchiveRecord | undefined} base the year's earlier record
 * @param {Record<ArchivedList, any[]>} records the records moving now
 * @param {Clock} clock
 * @returns {ArchiveWrite}
 */
function archiveWrite(year, base, records, clock) {
  /** @type {ArchiveRecord} */
  const record = {
    kind: ARCHIVE_KIND,
    year,
    sales: [...(base?.sales ?? []), ...records.sales],
    cash: [...(base?.cash ?? []), ...records.cash],
    creditPayments: [...(base?.creditPayments ?? []), ...records.creditPayments],
  };
  const text = JSON.stringify(record);
  const dates = ARCHIVED_LISTS.flatMap((list) => record[list].map((item) => item.date)).sort();
  const entry = {
    id: clock.id('archive'),
    year,
    first: dates[0],
    last: dates[dates.length - 1],
    counts: { sales: record.sales.length, cash: record.cash.length, creditPayments: record.creditPayments.length },
    size: text.length,
  };
  return { entry, record, text };
}
