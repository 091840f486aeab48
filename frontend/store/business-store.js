// The businesses of this installation in the key-value storage: one record per
// business plus a registry. The store knows nothing of the screen; it fails with
// one sentence meant for the user.

import { deepCopy, isSealed, sealState, validateState, validateStoredState } from '../domain/state.js';
import { systemClock } from '../domain/clock.js';
import { isBlankName, nameKey } from '../domain/names.js';
import { planArchive } from '../domain/archive-plan.js';
import { readArchive as readArchiveText } from '../domain/archive-view.js';
import { validArchiveId } from '../domain/archive-manifest.js';
import { stateText } from './state-text.js';
import { frozen, markOf, parseSyncRecord, standingOf, syncRecordText } from './sync-record.js';
import { newLog } from '../sync/operation-log.js';
import { startEpoch } from '../sync/epochs.js';
import { replayAll } from '../sync/replay.js';
import {
  BACKUP_KIND,
  INVALID_BACKUP,
  makeBackup,
  storedTexts,
  validateBackupStructure,
  validateBusinessBackup,
  writeAllOrNothing,
} from './backup.js';
import { defaultAccounting, validateAccounting, messages as accountingMessages } from '../domain/accounting.js';
import {
  MAX_BUSINESSES,
  NAME_LIMIT,
  isRecord,
  PRIMARY_ID,
  REGISTRY_KIND,
  accountingKeyOf,
  archiveKeyOf,
  businessKeyOf,
  defaultRegistry,
  parseRegistry,
  readRevised,
  readText,
  registryKeyOf,
  syncKeyOf,
  validBusinessName,
} from './registry.js';

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {import('../domain/accounting.js').Accounting} Accounting */
/** @typedef {import('../domain/archive-manifest.js').ArchiveEntry} ArchiveEntry */
/** @typedef {import('./registry.js').KeyValueStorage} KeyValueStorage */
/** @typedef {import('./registry.js').RegistryEntry} RegistryEntry */
/** @typedef {import('../sync/operation-log.js').SyncLog} SyncLog */
/**
 * A business record as read or about to be written: its state, where it is stored, and the text
 * and guard a save must find there (see guardOf).
 * @typedef {{state: BusinessState, key: string, id: string, text: string | null, guard?: Guard}} Opened
 */

export const RECORD_MISSING =
  'Os dados deste negócio não foram encontrados. Restaure o backup desse negócio; os outros cadastros foram preservados.';
export const SAVE_CONFLICT =
  'Este negócio foi alterado em outra janela do Quintara. Recarregue os dados antes de salvar para não sobrescrever as alterações mais recentes.';
export const NOT_FOUND = 'Negócio não encontrado.';
export const BAD_NAME = 'Informe um nome de até 100 caracteres.';
export const TOO_MANY = 'Você pode cadastrar até 20 negócios neste aplicativo.';
export const NAME_TAKEN = 'Já existe um negócio com esse nome. Use um nome diferente.';
export const NOTHING_OPENED = 'Abra o negócio atual antes de cadastrar outro.';
export const KEY_IN_USE = 'Não foi possível criar o cadastro. Tente novamente.';
/** @param {number} year */
export const exportArchiveUnreadable = (year) =>
  `Os registros arquivados de ${year} de um dos negócios não puderam ser lidos, e o backup completo precisa deles. ` +
  'Restaure um backup completo que os contenha.';
export const ARCHIVE_KEY_IN_USE = 'Não foi possível arquivar os períodos. Tente novamente.';
export const ARCHIVE_WHILE_SYNCING =
  'Não é possível arquivar períodos enquanto este negócio sincroniza com outro computador. Desligue a sincronização para arquivar.';
export const BAD_DEVICE = 'Não foi possível identificar este computador para sincronizar.';
export const EXPORT_RECORD_MISSING =
  'Os dados de um dos negócios não foram encontrados. Recupere esse cadastro antes de exportar o backup completo.';

/**
 * Writes `text` only while the key still holds `expected` (null: absent); answers whether it
 * wrote. Two windows share one storage, so the comparison and the write must be one step: the
 * page storage does both in one transaction. A storage without that step (a map in memory,
 * served by one script thread) is compared and written in the same turn.
 * @param {KeyValueStorage} storage
 * @param {string} key
 * @param {string | null} expected
 * @param {string} text
 */
function writeIfUnchanged(storage, key, expected, text) {
  if (typeof storage.compareAndSet === 'function') return storage.compareAndSet(key, expected, text) === true;
  if (readText(storage, key) !== expected) return false;
  storage.setItem(key, text);
  return true;
}

/**
 * What a save of a record must find there to write over it: the revision it was read or written
 * with, where the storage keeps revisions, or else its text (null: absent).
 * @typedef {{revision?: number, text?: string | null}} Guard
 * @param {{text: string | null, revision: number | null}} reading
 * @returns {Guard}
 */
function guardOf({ text, revision }) {
  return typeof revision === 'number' ? { revision } : { text };
}

/** @param {Guard} guard */
const holdsNothing = (guard) => guard.revision === 0 || guard.text === null;

/**
 * Writes `text` only while the key still has what `guard` names; answers the guard of the text
 * written, or null when another writer came first. A revision is compared by the storage in the
 * same step as the write, so the save never sends or compares the old text. A record guarded by
 * its text (a storage without revisions, a record written before they existed, or one written
 * whole by a restore) is compared once here and then by the revision the storage gives it.
 * @param {KeyValueStorage} storage
 * @param {string} key
 * @param {Guard} guard
 * @param {string} text
 * @returns {Guard | null}
 */
function writeGuarded(storage, key, guard, text) {
  let { revision } = guard;
  if (revision === undefined) {
    const now = readRevised(storage, key);
    if (now.text !== guard.text) return null;
    if (typeof now.revision !== 'number') return writeIfUnchanged(storage, key, guard.text, text) ? { text } : null;
    revision = now.revision;
  }
  const next = storage.compareAndSet(key, revision, text);
  return typeof next === 'number' ? { revision: next } : null;
}

const sameName = new Intl.Collator('pt-BR', { sensitivity: 'base' });

/** The rules' clock gives ids; an export also needs the moment it was made, in milliseconds. */
export const storeClock = Object.freeze({ ...systemClock, now: () => Date.now() });

/**
 * The state of a newly added business: empty, with no logo, named as the user typed it.
 * @param {string} name
 */
export function emptyBusiness(name) {
  return validateState({
    version: 1,
    settings: {
      business: name,
      businessLogo: '',
      fees: 0,
      goal: 0,
      revenue: 0,
      expenses: [],
      deliveryFee: 0,
    },
    materials: [],
    products: [],
    sales: [],
    cash: [],
  });
}

/**
 * @param storage getItem, setItem, removeItem over text keys and values
 * @param root the root key; the first business is stored under it
 * @param seed returns the state of a first business that was never stored
 * @param clock gives new ids (`id(prefix)`) and the moment of an export (`now()`, milliseconds)
 * @param {KeyValueStorage} storage getItem, setItem, removeItem over text keys and values
 * @param {string} root the root key; the first business is stored under it
 * @param {() => BusinessState} seed returns the state of a first business that was never stored
 */
export function createBusinessStore(storage, root, seed, clock = storeClock) {
  const registryKey = registryKeyOf(root);

  let currentId = PRIMARY_ID;
  let currentKey = root;
  // What this store last read from or wrote to currentKey (see guardOf): a save writes only
  // over that.
  /** @type {Guard} */
  let currentGuard = { text: null };
  // The current state is kept as it is once sealed: frozen, it can never differ from what was
  // stored, and the texts a save keeps of its records (state-text.js) would be a second copy
  // beside a held text. Before it is sealed it is kept as the text it was stored as, and as a
  // copy only while it was never stored; a stored text parses to the same deep copy.
  /** @type {BusinessState | null} */
  let heldSealed = null;
  /** @type {string | null} */
  let heldText = null;
  /** @type {BusinessState | null} */
  let heldCopy = null;
  // The text of the current business's accounting record as last read or written (null: absent);
  // undefined until it is read, so a save never overwrites what another window wrote unseen.
  /** @type {string | null | undefined} */
  let accountingRaw;
  // Archive records of the current business read this session, by their id: a record is never
  // changed once written, so one reading serves until another business is opened or restored.
  const archiveReadings = new Map();
  // While the current business syncs: its log, the text of its sync record as last read or
  // written (sync-record.js) and that record's guard, and the mark of the state text stored
  // under currentKey. A business that does not sync has no log and no record.
  /** @type {SyncLog | null} */
  let currentLog = null;
  /** @type {string | null} */
  let syncText = null;
  /** @type {Guard} */
  let syncGuard = { text: null };
  /** @type {string | null} */
  let storedMark = null;
  const holdsState = () => heldSealed !== null || heldText !== null || heldCopy !== null;

  function currentState() {
    if (heldSealed !== null) return deepCopy(heldSealed);
    return heldText !== null ? JSON.parse(heldText) : deepCopy(heldCopy);
  }

  function forget() {
    heldSealed = null;
    heldText = null;
    heldCopy = null;
  }

  /**
   * @param {BusinessState} state
   * @param {string | null} text
   */
  function hold(state, text) {
    forget();
    if (isSealed(state)) heldSealed = state;
    else if (text !== null) heldText = text;
    else heldCopy = deepCopy(state);
  }

  function registry() {
    const text = readText(storage, registryKey);
    if (text === null) return defaultRegistry(root, seed().settings.business);
    return parseRegistry(text, root);
  }

  /**
   * @param {RegistryEntry} entry
   * @param {string | null} text
   * @param {Guard} guard
   * @returns {Opened}
   */
  function openText(entry, text, guard) {
    if (text === null) {
      if (entry.id !== PRIMARY_ID) throw new Error(RECORD_MISSING);
      return { state: seed(), key: entry.key, id: entry.id, text, guard };
    }
    return { state: validateStoredState(JSON.parse(text)), key: entry.key, id: entry.id, text, guard };
  }

  /** @param {RegistryEntry} entry */
  function read(entry) {
    const reading = readRevised(storage, entry.key);
    return openText(entry, reading.text, guardOf(reading));
  }

  /** @param {Opened} opened */
  function accept({ state, key, id, text, guard = { text } }) {
    accountingRaw = undefined;
    archiveReadings.clear();
    currentId = id;
    currentKey = key;
    currentGuard = guard;
    hold(state, text);
    return { state: openSync(state, text), key, id };
  }

  /**
   * Reads the sync record of the business just opened and brings the state and the log
   * together (see sync-record.js): answers the state to show.
   * @param {BusinessState} state
   * @param {string | null} text the stored text of the state (null: never stored)
   */
  function openSync(state, text) {
    currentLog = null;
    storedMark = null;
    const reading = readRevised(storage, syncKeyOf(root, currentId));
    syncText = reading.text;
    syncGuard = guardOf(reading);
    if (reading.text === null) return state;
    const record = parseSyncRecord(reading.text);
    frozen(record.log.checkpoint.state);
    storedMark = markOf(text ?? stateText(state));
    const standing = standingOf(record, storedMark);
    currentLog = record.log;
    if (standing === 'current') return state;
    if (standing === 'foreign') {
      currentLog = startEpoch(record.log, state, clock.now());
      writeSyncQuietly({ before: null, after: storedMark, log: currentLog });
      return state;
    }
    // The last change reached the log and not the state: the log replayed is that state.
    const replayed = validateState(replayAll(record.log.checkpoint.state, record.log.operations).state);
    try {
      return save(replayed, record.log);
    } catch {
      // Not written now (a folder that cannot be written): held, and written by the next save.
      hold(replayed, null);
      return replayed;
    }
  }

  /** @param {import('./sync-record.js').SyncRecord} record */
  function writeSyncQuietly(record) {
    const text = syncRecordText(record);
    try {
      const written = writeGuarded(storage, syncKeyOf(root, currentId), syncGuard, text);
      if (written !== null) {
        syncGuard = written;
        syncText = text;
      }
    } catch {
      // The record stays as it was; the next start finds the same and decides the same again.
    }
  }

  function load() {
    const { entries, activeId } = registry();
    const entry = /** @type {RegistryEntry} */ (entries.find((candidate) => candidate.id === activeId));
    // Point at the business before reading it: when its record is unreadable, a later
    // save replaces exactly that record and nothing else. A state held for the business
    // served before must not outlive the move, or create would store it under this key.
    currentId = entry.id;
    currentKey = entry.key;
    accountingRaw = undefined;
    archiveReadings.clear();
    const reading = readRevised(storage, entry.key);
    currentGuard = guardOf(reading);
    forget();
    return accept(openText(entry, reading.text, currentGuard));
  }

  function list() {
    const { entries } = registry();
    return entries.map((entry) => ({
      id: entry.id,
      name: storedName(entry.key) ?? entry.name,
      active: entry.id === currentId,
    }));
  }

  // The record is the authority on the name; the registry's copy only stands in for it.
  /** @param {string} key */
  function storedName(key) {
    try {
      const text = readText(storage, key);
      if (!text) return null;
      const name = JSON.parse(text)?.settings?.business;
      return validBusinessName(name) ? name : null;
    } catch {
      return null;
    }
  }

  /**
   * Writes the state of the current business. While it syncs, `log` is its log with the
   * operations that made this state; a state written without one (a restored backup) starts a
   * new epoch from it, so no device replays older changes over it.
   * @param {BusinessState} state
   * @param {SyncLog} [log]
   */
  function save(state, log) {
    sealState(state);
    const text = stateText(state);
    if (currentLog !== null) return saveSyncing(state, text, log ?? startEpoch(currentLog, state, clock.now()));
    // Another window of the application changed the record since this one read it (checked in
    // the same step as the write). The failure names its remedy, so the page can offer to load
    // the data again.
    const written = writeGuarded(storage, currentKey, currentGuard, text);
    if (written === null) throw Object.assign(new Error(SAVE_CONFLICT), { remedy: 'reload' });
    currentGuard = written;
    hold(state, text);
    refreshName(state.settings.business);
    return state;
  }

  /**
   * The sync record first, then the state (see sync-record.js). A state write that fails puts
   * the record back; if that fails too, the record is one change ahead and the next start
   * replays it.
   * @param {BusinessState} state @param {string} text @param {SyncLog} log
   */
  function saveSyncing(state, text, log) {
    const mark = markOf(text);
    const key = syncKeyOf(root, currentId);
    const recordText = syncRecordText({ before: storedMark, after: mark, log });
    const logWritten = writeGuarded(storage, key, syncGuard, recordText);
    if (logWritten === null) throw Object.assign(new Error(SAVE_CONFLICT), { remedy: 'reload' });
    syncGuard = logWritten;
    let written = null;
    try {
      written = writeGuarded(storage, currentKey, currentGuard, text);
    } finally {
      if (written === null) putBack(key, logWritten);
    }
    if (written === null) throw Object.assign(new Error(SAVE_CONFLICT), { remedy: 'reload' });
    currentGuard = written;
    currentLog = log;
    syncText = recordText;
    storedMark = mark;
    hold(state, text);
    refreshName(state.settings.business);
    return state;
  }

  /**
   * Puts back the sync record a failed save wrote over.
   * @param {string} key @param {Guard} guard the guard of what the failed save wrote
   */
  function putBack(key, guard) {
    try {
      const restored = writeGuarded(storage, key, guard, /** @type {string} */ (syncText));
      if (restored !== null) syncGuard = restored;
    } catch {
      // See saveSyncing: the next start replays the record.
    }
  }

  /**
   * Turns sync on for the current business on this device: its log starts from the state now
   * stored. Answers the log (the one it has, when it already syncs).
   * @param {string} device this device's id
   */
  function startSync(device) {
    if (!holdsState()) throw new Error(NOTHING_OPENED);
    if (typeof device !== 'string' || device === '') throw new Error(BAD_DEVICE);
    if (currentLog !== null) return currentLog;
    // A first business still in its seed state exists only in memory; store it first.
    if (holdsNothing(currentGuard)) save(currentState());
    const mark = markOf(heldSealed !== null ? stateText(heldSealed) : /** @type {string} */ (heldText));
    const log = newLog(device, frozen(currentState()));
    const text = syncRecordText({ before: null, after: mark, log });
    const written = writeGuarded(storage, syncKeyOf(root, currentId), syncGuard, text);
    if (written === null) throw Object.assign(new Error(SAVE_CONFLICT), { remedy: 'reload' });
    syncGuard = written;
    syncText = text;
    storedMark = mark;
    currentLog = log;
    return log;
  }

  /** Turns sync off for the current business: its log is dropped. */
  function stopSync() {
    storage.removeItem(syncKeyOf(root, currentId));
    currentLog = null;
    syncText = null;
    syncGuard = { text: null };
    storedMark = null;
  }

  // The record is already written and is what counts; a registry that cannot be
  // updated keeps a stale name, which list() corrects from the record.
  /** @param {string} name */
  function refreshName(name) {
    try {
      const text = readText(storage, registryKey);
      if (!text) return;
      const stored = parseRegistry(text, root);
      const entry = stored.entries.find((candidate) => candidate.id === currentId);
      if (!entry || entry.name === name) return;
      entry.name = name;
      storage.setItem(registryKey, JSON.stringify(stored));
    } catch {
      // Ignored on purpose: see above.
    }
  }

  /**
   * Moves the closed records before `cutoff` into archive records and saves the live state that
   * names them. The records are written first, each under a key that must still be free, and
   * the live state last, through the same guarded write as save: until that write, the stored
   * live state (and every figure read from it) is the old one. When it fails or another window
   * saved first, the records just written are removed and the failure reaches the caller. The
   * records of years archived again are removed only once the new live state is stored.
   * @param {string} cutoff records dated before this day move
   * @returns the new live state
   */
  function archive(cutoff) {
    if (!holdsState()) throw new Error(NOTHING_OPENED);
    // Archiving rewrites the live state whole, outside the rules other devices replay.
    if (currentLog !== null) throw new Error(ARCHIVE_WHILE_SYNCING);
    /** @param {ArchiveEntry} entry */
    const archiveKey = (entry) => archiveKeyOf(root, currentId, entry.id);
    const plan = planArchive(currentState(), cutoff, (entry) => readText(storage, archiveKey(entry)), clock);
    const written = [];
    try {
      for (const { entry, text } of plan.writes) {
        const key = archiveKey(entry);
        if (!writeIfUnchanged(storage, key, null, text)) throw new Error(ARCHIVE_KEY_IN_USE);
        written.push(key);
      }
      save(plan.state);
    } catch (failure) {
      removeQuietly(written);
      throw failure;
    }
    removeQuietly(plan.replaced.map(archiveKey));
    for (const entry of plan.replaced) archiveReadings.delete(entry.id);
    return plan.state;
  }

  // Records left behind when a removal fails are named by no manifest and never read; the
  // failure that matters is the one already on its way to the user.
  /** @param {string[]} keys */
  function removeQuietly(keys) {
    for (const key of keys) {
      try {
        storage.removeItem(key);
      } catch {
        // See above.
      }
    }
  }

  /**
   * The reading of one archive record of the current business named by its manifest: `{record}`
   * or `{problem}`, a sentence naming the year. Successful readings are kept for the session;
   * the record is shared between readers and must be treated as read-only.
   * @param {ArchiveEntry} entry
   */
  function readArchive(entry) {
    const kept = archiveReadings.get(entry.id);
    if (kept !== undefined) return { record: kept };
    const reading = readArchiveText(entry, readText(storage, archiveKeyOf(root, currentId, entry.id)));
    if (reading.record) archiveReadings.set(entry.id, reading.record);
    return reading;
  }

  /** @param {string} id */
  function activate(id) {
    const stored = registry();
    const entry = stored.entries.find((candidate) => candidate.id === id);
    if (!entry) throw new Error(NOT_FOUND);
    const opened = read(entry);
    stored.activeId = id;
    storage.setItem(registryKey, JSON.stringify(stored));
    return accept(opened);
  }

  /** @param {unknown} name */
  function create(name) {
    const trimmed = typeof name === 'string' ? name.trim() : '';
    if (isBlankName(trimmed) || trimmed.length > NAME_LIMIT) throw new Error(BAD_NAME);
    const stored = registry();
    if (stored.entries.length >= MAX_BUSINESSES) throw new Error(TOO_MANY);
    if (list().some((row) => sameName.compare(nameKey(row.name), nameKey(trimmed)) === 0)) throw new Error(NAME_TAKEN);
    if (!holdsState()) throw new Error(NOTHING_OPENED);
    // A first business still in its seed state exists only in memory; store it before
    // moving away from it.
    if (holdsNothing(currentGuard)) save(currentState());

    const id = clock.id('business');
    const key = businessKeyOf(root, id);
    const state = emptyBusiness(trimmed);
    const text = JSON.stringify(state);
    if (readText(storage, key) !== null) throw new Error(KEY_IN_USE);
    storage.setItem(key, text);
    stored.entries.push({ id, key, name: trimmed });
    stored.activeId = id;
    try {
      storage.setItem(registryKey, JSON.stringify(stored));
    } catch (failure) {
      try {
        storage.removeItem(key);
      } catch {
        // The registry write's failure is the one the user must see.
      }
      throw failure;
    }
    return accept({ state, key, id, text });
  }

  function exportAll() {
    const { entries } = registry();
    const businesses = entries.map((entry) =>
      withArchives(withAccounting({ id: entry.id, state: exportedState(entry) })),
    );
    return makeBackup(businesses, currentId, new Date(clock.now()).toISOString());
  }

  /**
   * The text of exportAll indented by two spaces, exactly as JSON.stringify(exportAll(), null, 2)
   * makes it, given in pieces one business at a time: a large installation's backup is never
   * held whole, as a value or as a text.
   * @returns {Generator<string>}
   */
  function* exportPieces() {
    const { entries } = registry();
    const outline = {
      kind: BACKUP_KIND,
      version: 1,
      exportedAt: new Date(clock.now()).toISOString(),
      activeId: currentId,
    };
    validateBackupStructure({ ...outline, businesses: entries.map(({ id }) => ({ id })) });
    const opening = JSON.stringify({ ...outline, businesses: [] }, null, 2);
    yield `${opening.slice(0, -'[]\n}'.length)}[\n    `;
    for (const [index, entry] of entries.entries()) {
      // A business sits two levels in: every line of its own text moves right by four spaces
      // (a text inside JSON never holds a bare line break).
      const business = withAccounting({ id: entry.id, state: exportedState(entry) });
      const text = JSON.stringify(business, null, 2);
      const years = business.state.archive?.years ?? [];
      if (years.length === 0) {
        yield (index === 0 ? '' : ',\n    ') + text.replaceAll('\n', '\n    ');
        continue;
      }
      // Its archive records close the business's text, one piece each: the text of withArchives.
      const opening = `${text.slice(0, -'\n}'.length)},\n  "archives": [\n    `;
      yield (index === 0 ? '' : ',\n    ') + opening.replaceAll('\n', '\n    ');
      for (const [at, year] of years.entries()) {
        const archive = JSON.stringify({ id: year.id, record: archivedRecord(entry.id, year) }, null, 2);
        yield (at === 0 ? '' : ',\n        ') + archive.replaceAll('\n', '\n        ');
      }
      yield '\n      ]\n    }';
    }
    yield '\n  ]\n}';
  }

  /** @param {RegistryEntry} entry */
  function exportedState(entry) {
    const text = readText(storage, entry.key);
    if (text !== null) return validateState(JSON.parse(text));
    if (entry.id !== PRIMARY_ID) throw new Error(EXPORT_RECORD_MISSING);
    return currentId === PRIMARY_ID && holdsState() ? currentState() : seed();
  }

  /**
   * @template {{id: string}} B
   * @param {B} business
   * @returns {B | B & {accounting: Accounting}}
   */
  function withAccounting(business) {
    const text = readText(storage, accountingKeyOf(root, business.id));
    return text === null ? business : { ...business, accounting: parseAccounting(text) };
  }

  /**
   * The business with the records its manifest names, in its order, as a backup carries them.
   * @template {{id: string, state: BusinessState}} B
   * @param {B} business
   */
  function withArchives(business) {
    const years = business.state.archive?.years;
    if (years === undefined) return business;
    return { ...business, archives: years.map((year) => ({ id: year.id, record: archivedRecord(business.id, year) })) };
  }

  /**
   * @param {string} businessId
   * @param {ArchiveEntry} year
   */
  function archivedRecord(businessId, year) {
    const reading = readArchiveText(year, readText(storage, archiveKeyOf(root, businessId, year.id)));
    if (reading.problem !== undefined) throw new Error(exportArchiveUnreadable(year.year));
    return reading.record;
  }

  /** @param {{activeId: string, businesses: any[]}} backup a backup of every business, checked here first */
  function restoreAll(backup) {
    validateBusinessBackup(backup);
    const { businesses } = backup;
    const outline = {
      ...backup,
      businesses: businesses.map(({ id, state, ...rest }) => ({
        id,
        name: state.settings.business,
        ...('accounting' in rest ? { accounting: rest.accounting } : {}),
        ...('archives' in rest ? { archives: rest.archives.map((/** @type {any} */ archive) => archive.id) } : {}),
      })),
    };
    return restoreEach(outline, (index) => storedTexts(businesses[index]));
  }

  /**
   * The restore of a backup read one business at a time (a file too large to hold parsed
   * whole): `outline` is the backup with each business as its id, name and accounting record
   * (when it has one), and `textAt(index)` gives that business's state as the JSON text to
   * store, when its turn to be written comes. Every state must have been validated before, as
   * restoreAll does: the write does not parse them again. Any failure puts everything back, as
   * restoreAll does.
   *
   * A business with archive records lists their ids in the outline (`archives`), and its
   * `textAt` gives `{state, archives: [{id, text}]}`: every archive record is written before any
   * live state, so that no stored state names a record not yet there.
   * @param {{activeId: string, businesses: {id: string, name: string, accounting?: unknown, archives?: string[]}[]}} outline
   * @param {(index: number) => unknown} textAt
   */
  function restoreEach(outline, textAt) {
    validateBackupStructure(outline);
    const records = outline.businesses.map(({ id, name }) => ({ id, name, key: businessKeyOf(root, id) }));
    // Written with the states, all or nothing; a business restored without one loses the
    // record it had, since the backup is the whole truth about it.
    const accountingRecords = outline.businesses
      .filter((business) => 'accounting' in business)
      .map(({ id, accounting }) => ({
        key: accountingKeyOf(root, id),
        text: JSON.stringify(validateAccounting(accounting)),
      }));
    const next = {
      kind: REGISTRY_KIND,
      version: 1,
      activeId: outline.activeId,
      entries: records.map(({ id, key, name }) => ({ id, key, name })),
    };
    const activeIndex = records.findIndex((record) => record.id === outline.activeId);
    let activeText = '';
    const archives = archivesOf(outline.businesses, textAt);
    /** @param {number} index */
    const written = (index) => {
      const text = archives.stateAt(index);
      if (index === activeIndex) activeText = text;
      return text;
    };
    const replaced = [...listedKeys(), ...storedArchiveKeys()];
    const keys = [...archives.records, ...records, ...accountingRecords].map((record) => record.key);
    const first = archives.records.length;
    /** @param {number} index */
    const businessText = (index) =>
      index < records.length ? written(index) : accountingRecords[index - records.length].text;
    writeAllOrNothing(
      storage,
      keys,
      (index) => (index < first ? archives.textAt(index) : businessText(index - first)),
      registryKey,
      JSON.stringify(next),
    );
    removeUnlisted(replaced, new Set(keys));
    const active = records[activeIndex];
    return accept({ state: validateState(JSON.parse(activeText)), key: active.key, id: active.id, text: activeText });
  }

  /**
   * The archive records of a restore's businesses, each under its key, and the texts `textAt`
   * gives, taken one business at a time: a business's texts are asked for when its first record
   * is written (or its state, when it has none), and each text is let go once written.
   * @param {any[]} businesses
   * @param {(index: number) => unknown} textAt
   */
  function archivesOf(businesses, textAt) {
    const records = businesses.flatMap(({ id, archives = [] }, index) => {
      if (!Array.isArray(archives) || !archives.every(validArchiveId)) throw new Error(INVALID_BACKUP);
      return archives.map((archiveId) => ({ index, archiveId, key: archiveKeyOf(root, id, archiveId) }));
    });
    const held = new Map();
    /** @param {number} index */
    const partsOf = (index) => {
      if (!held.has(index)) held.set(index, texts(textAt(index), businesses[index].archives ?? []));
      return held.get(index);
    };
    return {
      records,
      /** @param {number} at */
      textAt(at) {
        const { index, archiveId } = records[at];
        const parts = partsOf(index);
        const text = parts.archives.get(archiveId);
        parts.archives.delete(archiveId);
        return text;
      },
      /** @param {number} index */
      stateAt(index) {
        const { state } = partsOf(index);
        held.delete(index);
        return state;
      },
    };
  }

  // The texts of one business as its `textAt` gives them, checked against the ids its outline names.
  /**
   * @param {unknown} given
   * @param {string[]} named
   * @returns {{state: string, archives: Map<unknown, unknown>}}
   */
  function texts(given, named) {
    if (typeof given === 'string' && named.length === 0) return { state: given, archives: new Map() };
    if (!isRecord(given) || typeof given.state !== 'string' || !Array.isArray(given.archives)) {
      throw new Error(INVALID_BACKUP);
    }
    const archives = new Map(given.archives.map((archive) => [archive?.id, archive?.text]));
    const complete = archives.size === named.length && named.every((id) => typeof archives.get(id) === 'string');
    if (!complete) throw new Error(INVALID_BACKUP);
    return { state: given.state, archives };
  }

  // Every archive record stored under this installation's root, named by a manifest or left
  // behind by an archiving that stopped; none where the storage cannot list its keys.
  function storedArchiveKeys() {
    try {
      if (typeof storage.keys !== 'function') return [];
      return [...storage.keys()].filter((key) => key.startsWith(`${root}:archive:`));
    } catch {
      return [];
    }
  }

  // The keys the registry lists now; none when it cannot be read (nothing is then removed).
  function listedKeys() {
    try {
      const accountingKeys = registry()
        .entries.map((entry) => accountingKeyOf(root, entry.id))
        .filter((key) => readText(storage, key) !== null);
      return [...registry().entries.map((entry) => entry.key), ...accountingKeys];
    } catch {
      return [];
    }
  }

  /** @param {string} text */
  function parseAccounting(text) {
    try {
      return validateAccounting(JSON.parse(text));
    } catch {
      throw new Error(accountingMessages.unreadable);
    }
  }

  /** The current business's accounting record; the defaults while it has none. */
  function readAccounting() {
    const text = readText(storage, accountingKeyOf(root, currentId));
    accountingRaw = text;
    return text === null ? defaultAccounting() : parseAccounting(text);
  }

  /** @param {Accounting} record */
  function saveAccounting(record) {
    const text = JSON.stringify(validateAccounting(record));
    const key = accountingKeyOf(root, currentId);
    const expected = accountingRaw === undefined ? readText(storage, key) : accountingRaw;
    if (!writeIfUnchanged(storage, key, expected, text)) {
      throw Object.assign(new Error(SAVE_CONFLICT), { remedy: 'reload' });
    }
    accountingRaw = text;
    return record;
  }

  // After a full restore has committed, the records of businesses it replaced and no longer
  // lists would only take up storage that nobody can reach. A removal that fails leaves such a
  // record behind, unlisted, which loses nothing.
  /**
   * @param {string[]} keys
   * @param {Set<string>} kept
   */
  function removeUnlisted(keys, kept) {
    removeQuietly(keys.filter((key) => !kept.has(key)));
  }

  /**
   * Seals a state read from storage (validated, then frozen with all it holds), so that the
   * rules share with it what they do not change. The page does it once the state is drawn.
   * @param {BusinessState} state
   */
  function seal(state) {
    return sealState(state);
  }

  /** Bytes all stored businesses take on disk, or null when the storage cannot tell. */
  function storedBytes() {
    try {
      return typeof storage.usedBytes === 'function' ? storage.usedBytes() : null;
    } catch {
      return null;
    }
  }

  return Object.freeze({
    load,
    list,
    save,
    archive,
    readArchive,
    activate,
    create,
    exportAll,
    exportPieces,
    restoreAll,
    restoreEach,
    storedBytes,
    seal,
    readAccounting,
    saveAccounting,
    startSync,
    stopSync,
    /** The current business's log while it syncs, else null. */
    syncLog: () => currentLog,
    get currentId() {
      return currentId;
    },
    get currentKey() {
      return currentKey;
    },
  });
}
