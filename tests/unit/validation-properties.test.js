// Damaged states and backups, made by a machine: valid ones with members of the wrong type,
// removed or duplicated, numbers out of range, references to nothing, huge and odd texts. The
// validation answers with one of its own sentences or accepts, never with another exception;
// a refused restore leaves every stored key as it was.
//
// Seeded: PROPERTY_SEED=<n> repeats a run; the seed of each run is printed.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { generateState } from '../../bench/state-generator.js';
import { messages, validateState } from '../../frontend/domain/state.js';
import { INVALID_BACKUP, validateBusinessBackup } from '../../frontend/store/backup.js';
import { emptyBusiness } from '../../frontend/store/business-store.js';
import { NOT_A_BACKUP, restorePlan } from '../../frontend/app/screens/backup.js';
import { coreRules } from '../../frontend/domain/core-rules.js';
import { hostileTexts } from '../fixtures/hostile-texts.js';
import { ROOT, keyOf, makeStore, memoryStorage } from './store-fixtures.js';

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));
const runs = Number(process.env.PROPERTY_RUNS ?? 200);
const settings = { seed, numRuns: runs };

const pageRules = { ...coreRules, validateBusinessBackup };

const stateMessages = new Set([messages.version, messages.data, messages.receivables]);
const backupMessages = new Set([...stateMessages, INVALID_BACKUP]);
// A damage that takes away both the backup's kind and a numeric version leaves no business shape.
const planMessages = new Set([...backupMessages, NOT_A_BACKUP]);

/** A small state with every list filled, customers on credit and sales without products. */
function richState(variant) {
  return generateState(
    {
      materials: 3,
      products: 4,
      sales: 8,
      cash: 3,
      customers: 3,
      materialTrash: 1,
      archivedProducts: 1,
      saleTrash: 1,
      cashTrash: 1,
      customerTrash: 1,
      creditShare: 0.4,
      manualShare: 0.2,
      maxPayments: 2,
      days: 20,
    },
    variant,
  );
}

/** Every place in a value where a member sits: [holder, key], in a fixed order. */
function places(value, found = []) {
  if (value === null || typeof value !== 'object') return found;
  for (const key of Object.keys(value)) {
    found.push([value, key]);
    places(value[key], found);
  }
  return found;
}

/** Every text and number in the value that looks like an id, to point references elsewhere. */
function ids(value) {
  return places(value)
    .map(([holder, key]) => holder[key])
    .filter((item) => typeof item === 'string' && /-/.test(item));
}

const oddValue = fc.oneof(
  fc.constantFrom(
    null,
    undefined,
    true,
    0,
    -0,
    -1,
    0.001,
    1e21,
    -1e308,
    Number.MAX_SAFE_INTEGER + 2,
    Number.NaN,
    Number.POSITIVE_INFINITY,
    '',
    '1',
    'x'.repeat(100_001),
    '2024-02-30',
    [],
    {},
    { id: 'x' },
    [null],
    Object.create(null),
  ),
  fc.constantFrom(...hostileTexts.map((entry) => entry.text)),
  fc.string({ unit: 'binary', maxLength: 40 }),
  fc.double(),
  fc.integer(),
  fc.anything({ maxDepth: 2 }),
);

/** One change to a value: [what to do, which place, a value to use]. */
const change = fc.tuple(fc.constantFrom('replace', 'remove', 'duplicate', 'reference', 'scale'), fc.nat(), oddValue);

function damage(value, changes) {
  for (const [kind, at, odd] of changes) {
    const all = places(value);
    if (all.length === 0) return value;
    const [holder, key] = all[at % all.length];
    const current = holder[key];
    if (kind === 'replace') holder[key] = odd;
    else if (kind === 'remove') {
      if (Array.isArray(holder)) holder.splice(Number(key), 1);
      else delete holder[key];
    } else if (kind === 'duplicate') {
      if (Array.isArray(holder)) holder.push(structuredClone(current));
      else if (Array.isArray(current) && current.length > 0) current.push(structuredClone(current[0]));
      else holder[key + 'Copia'] = current;
    } else if (kind === 'reference') {
      const known = ids(value);
      holder[key] = known.length > 0 && at % 3 !== 0 ? known[at % known.length] : 'id-inexistente';
    } else if (typeof current === 'number') {
      holder[key] = current * [-1, 1e6, 1e-9, 100.001][at % 4];
    } else holder[key] = odd;
  }
  return value;
}

/** Runs `work`; a refusal must be one of `allowed`, anything else fails the property. */
function verdict(work, allowed) {
  try {
    work();
    return 'accepted';
  } catch (error) {
    assert.ok(error instanceof Error, `threw a non-error: ${String(error)}`);
    assert.ok(allowed.has(error.message), `unexpected failure: ${error.name}: ${error.message}`);
    return 'refused';
  }
}

test('validateState answers a damaged state with its own sentence or accepts it', (t) => {
  t.diagnostic(`PROPERTY_SEED=${seed}`);
  fc.assert(
    fc.property(fc.nat(50), fc.array(change, { minLength: 1, maxLength: 4 }), (variant, changes) => {
      const state = damage(structuredClone(richState(variant)), changes);
      verdict(() => assert.equal(validateState(state), state), stateMessages);
    }),
    settings,
  );
});

test('an accepted damaged state survives the trip through JSON and is accepted again', (t) => {
  t.diagnostic(`PROPERTY_SEED=${seed}`);
  fc.assert(
    fc.property(fc.nat(50), fc.array(change, { minLength: 1, maxLength: 2 }), (variant, changes) => {
      const state = damage(structuredClone(richState(variant)), changes);
      if (verdict(() => validateState(state), stateMessages) === 'accepted') {
        validateState(JSON.parse(JSON.stringify(state)));
      }
    }),
    settings,
  );
});

function backupOf(variant) {
  return {
    kind: 'quintara-multi-backup',
    version: 1,
    exportedAt: '2024-12-31T12:00:00.000Z',
    activeId: 'business-2',
    businesses: [
      { id: 'primary', state: richState(variant) },
      { id: 'business-2', state: emptyBusiness('Filial') },
    ],
  };
}

test('validateBusinessBackup and the restore plan answer a damaged backup with their own sentences', (t) => {
  t.diagnostic(`PROPERTY_SEED=${seed}`);
  fc.assert(
    fc.property(fc.nat(50), fc.array(change, { minLength: 1, maxLength: 4 }), (variant, changes) => {
      const backup = damage(backupOf(variant), changes);
      verdict(() => validateBusinessBackup(backup), backupMessages);
      verdict(() => restorePlan(pageRules, backup, emptyBusiness('Atual')), planMessages);
    }),
    settings,
  );
});

test('a refused restore leaves every stored key as it was; an accepted one stores the backup', (t) => {
  t.diagnostic(`PROPERTY_SEED=${seed}`);
  fc.assert(
    fc.property(fc.nat(50), fc.array(change, { minLength: 0, maxLength: 3 }), (variant, changes) => {
      const storage = memoryStorage();
      const store = makeStore(storage);
      store.load();
      store.save(richState(variant + 1));
      store.create('Segunda loja');
      const before = storage.snapshot();
      const backup = damage(backupOf(variant), changes);
      const text = JSON.stringify(backup);
      if (verdict(() => store.restoreAll(backup), backupMessages) === 'refused') {
        assert.deepEqual(storage.snapshot(), before);
      } else {
        const stored = JSON.parse(text);
        for (const { id, state } of stored.businesses) {
          assert.deepEqual(JSON.parse(storage.getItem(keyOf(id))), state);
        }
        assert.ok(storage.getItem(ROOT) !== null);
      }
    }),
    settings,
  );
});
