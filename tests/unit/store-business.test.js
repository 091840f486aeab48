import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BAD_NAME,
  KEY_IN_USE,
  NAME_TAKEN,
  NOTHING_OPENED,
  NOT_FOUND,
  RECORD_MISSING,
  SAVE_CONFLICT,
  TOO_MANY,
  emptyBusiness,
} from '../../frontend/store/business-store.js';
import { seed } from '../../frontend/domain/state.js';
import {
  REGISTRY_KEY,
  ROOT,
  StorageRefused,
  entry,
  failingStorage,
  keyOf,
  makeStore,
  memoryStorage,
  named,
  registryText,
  storageWith,
  testClock,
} from './store-fixtures.js';

const FIRST_NEW_ID = testClock().id('business');

test('emptyBusiness is a valid version-1 state with no logo and the given name', () => {
  assert.deepEqual(emptyBusiness('Ateliê'), {
    version: 1,
    settings: { business: 'Ateliê', businessLogo: '', fees: 0, goal: 0, revenue: 0, expenses: [], deliveryFee: 0 },
    materials: [],
    products: [],
    sales: [],
    cash: [],
  });
  assert.throws(() => emptyBusiness('  '), { message: 'O arquivo não é um backup válido desta versão do Quintara.' });
});

test('save stores the state as compact JSON and returns it', () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  const state = named('Doceria da Lu');
  assert.equal(store.save(state), state);
  assert.deepEqual(storage.snapshot(), { [ROOT]: JSON.stringify(state) });
});

test('save refuses an invalid state with the validation message and changes nothing', () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  assert.throws(() => store.save({ version: 5 }), { message: 'Este backup exige a versão atualizada do Quintara.' });
  assert.deepEqual(storage.snapshot(), {});
});

test('save is refused after another window saved the same business, and its text stays', () => {
  const storage = storageWith({ primary: 'Doceria' });
  const mine = makeStore(storage);
  const theirs = makeStore(storage);
  mine.load();
  theirs.load();
  theirs.save(named('Doceria Nova'));
  const stored = storage.getItem(ROOT);
  assert.throws(() => mine.save(named('Doceria Minha')), { message: SAVE_CONFLICT });
  assert.equal(storage.getItem(ROOT), stored);
});

test('a save that another window slips in before is refused by the storage’s one-step comparison', () => {
  // The other window writes between this window's last read and its write: only a comparison
  // made in the same step as the write can see it.
  const inner = storageWith({ primary: 'Doceria' });
  const storage = {
    ...inner,
    compareAndSet(key, expected, text) {
      inner.setItem(key, JSON.stringify(named('Doceria da Outra Janela')));
      if (inner.getItem(key) !== expected) return false;
      inner.setItem(key, text);
      return true;
    },
  };
  const store = makeStore(storage);
  store.load();
  assert.throws(() => store.save(named('Doceria Minha')), { message: SAVE_CONFLICT });
  assert.equal(inner.getItem(ROOT), JSON.stringify(named('Doceria da Outra Janela')));
});

test('save is refused when the record appeared or vanished since it was read', () => {
  const appeared = memoryStorage();
  const first = makeStore(appeared);
  first.load();
  appeared.setItem(ROOT, JSON.stringify(seed()));
  assert.throws(() => first.save(seed()), { message: SAVE_CONFLICT });

  const vanished = storageWith({ primary: 'Doceria' });
  const second = makeStore(vanished);
  second.load();
  vanished.removeItem(ROOT);
  assert.throws(() => second.save(seed()), { message: SAVE_CONFLICT });
  assert.equal(vanished.getItem(ROOT), null);
});

test('save succeeds after another window only switched businesses', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
  const mine = makeStore(storage);
  const theirs = makeStore(storage);
  mine.load();
  theirs.load();
  theirs.activate('business-b');
  mine.save(named('Doceria'));
  mine.save(named('Doceria'));
  assert.equal(storage.getItem(ROOT), JSON.stringify(named('Doceria')));
  assert.equal(JSON.parse(storage.getItem(REGISTRY_KEY)).activeId, 'business-b');
});

test('save refreshes the registry’s name, keeping unknown fields, and only when a registry is stored', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
  const registry = JSON.parse(storage.getItem(REGISTRY_KEY));
  registry.note = 'kept';
  registry.entries[0].color = 'blue';
  storage.setItem(REGISTRY_KEY, JSON.stringify(registry));
  const store = makeStore(storage);
  store.load();
  store.save(named('Doceria Central'));
  const refreshed = JSON.parse(storage.getItem(REGISTRY_KEY));
  assert.equal(refreshed.note, 'kept');
  assert.deepEqual(refreshed.entries[0], { ...entry('primary', 'Doceria Central'), color: 'blue' });

  const bare = memoryStorage();
  const first = makeStore(bare);
  first.load();
  first.save(named('Doceria'));
  assert.deepEqual(Object.keys(bare.snapshot()), [ROOT]);
});

test('a failure of the name refresh does not fail the save', () => {
  const broken = storageWith({ primary: 'Doceria' });
  broken.setItem(REGISTRY_KEY, '{broken');
  const store = makeStore(broken);
  assert.throws(() => store.load());
  broken.removeItem(ROOT);
  store.save(named('Doceria Nova'));
  assert.equal(broken.getItem(REGISTRY_KEY), '{broken');

  const storage = failingStorage(storageWith({ primary: 'Doceria' }), { failOn: 2 });
  const refused = makeStore(storage);
  refused.load();
  storage.arm();
  refused.save(named('Doceria Nova'));
  assert.equal(storage.getItem(ROOT), JSON.stringify(named('Doceria Nova')));
  assert.equal(JSON.parse(storage.getItem(REGISTRY_KEY)).entries[0].name, 'Doceria');
});

test('a refused write fails the save with the storage’s error and keeps the old record and memory', () => {
  const storage = failingStorage(storageWith({ primary: 'Doceria' }), { failOn: 1 });
  const store = makeStore(storage);
  store.load();
  const before = storage.snapshot();
  storage.arm();
  assert.throws(() => store.save(named('Doceria Nova')), StorageRefused);
  assert.deepEqual(storage.snapshot(), before);
  store.save(named('Doceria Nova'));
  assert.equal(storage.getItem(ROOT), JSON.stringify(named('Doceria Nova')));
});

test('activate opens a business, makes it active and keeps the registry’s unknown fields', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
  const registry = JSON.parse(storage.getItem(REGISTRY_KEY));
  storage.setItem(REGISTRY_KEY, JSON.stringify({ ...registry, note: 'kept' }));
  const store = makeStore(storage);
  store.load();
  const opened = store.activate('business-b');
  assert.deepEqual(opened, { state: named('Brechó'), key: keyOf('business-b'), id: 'business-b' });
  assert.deepEqual(JSON.parse(storage.getItem(REGISTRY_KEY)), { ...registry, activeId: 'business-b', note: 'kept' });
  assert.equal(store.currentKey, keyOf('business-b'));
  store.save(named('Brechó 2'));
  assert.equal(storage.getItem(keyOf('business-b')), JSON.stringify(named('Brechó 2')));
  assert.equal(makeStore(storage).load().id, 'business-b');
});

test('activate of an unknown id fails and changes nothing', () => {
  const storage = storageWith({ primary: 'Doceria' });
  const before = storage.snapshot();
  assert.throws(() => makeStore(storage).activate('business-x'), { message: NOT_FOUND });
  assert.deepEqual(storage.snapshot(), before);
});

test('activate whose registry write is refused keeps the old registry and the business served', () => {
  const storage = failingStorage(storageWith({ primary: 'Doceria', 'business-b': 'Brechó' }), { failOn: 1 });
  const store = makeStore(storage);
  store.load();
  const before = storage.snapshot();
  storage.arm();
  assert.throws(() => store.activate('business-b'), StorageRefused);
  assert.deepEqual(storage.snapshot(), before);
  assert.equal(store.currentId, 'primary');
  store.save(named('Doceria 2'));
  assert.equal(storage.getItem(ROOT), JSON.stringify(named('Doceria 2')));
});

test('create on a never-saved first business stores it, then the new record, then a registry of two', () => {
  const written = [];
  const inner = memoryStorage();
  const storage = { ...inner, setItem: (key, value) => (written.push(key), inner.setItem(key, value)) };
  const store = makeStore(storage);
  store.load();
  const opened = store.create('  Ateliê da Rua  ');
  const key = keyOf(FIRST_NEW_ID);
  assert.deepEqual(written, [ROOT, key, REGISTRY_KEY]);
  assert.deepEqual(opened, { state: emptyBusiness('Ateliê da Rua'), key, id: FIRST_NEW_ID });
  assert.deepEqual(inner.snapshot(), {
    [ROOT]: JSON.stringify(seed()),
    [key]: JSON.stringify(emptyBusiness('Ateliê da Rua')),
    [REGISTRY_KEY]: registryText({
      activeId: FIRST_NEW_ID,
      entries: [entry('primary', 'Meu negócio'), entry(FIRST_NEW_ID, 'Ateliê da Rua')],
    }),
  });
  assert.equal(JSON.parse(inner.getItem(key)).settings.businessLogo, '');
  assert.equal(store.currentId, FIRST_NEW_ID);
  store.save(named('Ateliê'));
  assert.equal(inner.getItem(key), JSON.stringify(named('Ateliê')));
});

test('create checks the name: trimmed, not empty, at most 100 characters', () => {
  const cases = [
    ['', BAD_NAME],
    ['   ', BAD_NAME],
    [null, BAD_NAME],
    [42, BAD_NAME],
    [` ${'a'.repeat(101)} `, BAD_NAME],
    [` ${'a'.repeat(100)} `, null],
  ];
  for (const [name, message] of cases) {
    const store = makeStore();
    store.load();
    if (message) assert.throws(() => store.create(name), { message }, String(name));
    else assert.equal(store.create(name).state.settings.business, 'a'.repeat(100));
  }
});

test('create refuses a name taken, ignoring case and accents, including the record’s own name', () => {
  const installed = () => {
    const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
    storage.setItem(keyOf('business-b'), JSON.stringify(named('Café Central')));
    return storage;
  };
  const cases = [
    ['the seed’s name in capitals without its accent', memoryStorage, 'MEU NEGOCIO'],
    ['a stored name in lower case', installed, 'doceria'],
    ['a record’s own name without accent, with spaces', installed, ' CAFE central '],
  ];
  for (const [label, install, name] of cases) {
    const storage = install();
    const store = makeStore(storage);
    store.load();
    const before = storage.snapshot();
    assert.throws(() => store.create(name), { message: NAME_TAKEN }, label);
    assert.deepEqual(storage.snapshot(), before, label);
  }
  const store = makeStore(installed());
  store.load();
  assert.equal(store.create('Brechó').state.settings.business, 'Brechó', 'the stale cached name is free');
});

test('a 21st business is refused and the registry keeps 20 entries', () => {
  const store = makeStore();
  store.load();
  for (let n = 1; n < 20; n += 1) store.create(`Loja ${n}`);
  assert.equal(store.list().length, 20);
  assert.throws(() => store.create('Loja 21'), { message: TOO_MANY });
  assert.equal(store.list().length, 20);
});

test('create before any business was opened is refused', () => {
  const storage = memoryStorage();
  assert.throws(() => makeStore(storage).create('Nova'), { message: NOTHING_OPENED });
  assert.deepEqual(storage.snapshot(), {});
});

test('create refuses a key already in use and leaves that text alone', () => {
  const storage = storageWith({ primary: 'Doceria' });
  storage.setItem(keyOf(FIRST_NEW_ID), 'older text');
  const before = storage.snapshot();
  const store = makeStore(storage);
  store.load();
  assert.throws(() => store.create('Nova'), { message: KEY_IN_USE });
  assert.deepEqual(storage.snapshot(), before);
  assert.equal(store.currentId, 'primary');
});

test('a create whose k-th write is refused leaves the storage as it was and the store on its business', () => {
  for (const k of [1, 2]) {
    const storage = failingStorage(storageWith({ primary: 'Doceria' }), { failOn: k });
    const store = makeStore(storage);
    store.load();
    const before = storage.snapshot();
    storage.arm();
    assert.throws(() => store.create('Nova'), StorageRefused, `write ${k}`);
    assert.deepEqual(storage.snapshot(), before, `write ${k}`);
    assert.equal(store.currentId, 'primary');
  }
});

test('a create whose new record cannot be removed again still fails with the registry write’s error', () => {
  const storage = failingStorage(storageWith({ primary: 'Doceria' }), { failFrom: 2 });
  const store = makeStore(storage);
  store.load();
  const before = storage.snapshot();
  storage.arm();
  assert.throws(() => store.create('Nova'), StorageRefused);
  assert.deepEqual(storage.snapshot(), { ...before, [keyOf(FIRST_NEW_ID)]: JSON.stringify(named('Nova')) });
  assert.deepEqual(store.list(), [{ id: 'primary', name: 'Doceria', active: true }]);
});

test('a create on a never-saved first business that fails after storing it keeps only that first record', () => {
  for (const k of [1, 2, 3]) {
    const storage = failingStorage(memoryStorage(), { failOn: k });
    const store = makeStore(storage);
    store.load();
    storage.arm();
    assert.throws(() => store.create('Nova'), StorageRefused);
    const expected = k === 1 ? {} : { [ROOT]: JSON.stringify(seed()) };
    assert.deepEqual(storage.snapshot(), expected, `write ${k}`);
    assert.equal(store.currentId, 'primary');
    store.save(named('Doceria'));
  }
});

test('a load that fails after another business was open forgets that business’s state', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
  const store = makeStore(storage);
  store.load();
  const other = makeStore(storage);
  other.activate('business-b');
  storage.removeItem(keyOf('business-b'));
  assert.throws(() => store.load(), { message: RECORD_MISSING });
  assert.throws(() => store.create('Nova'), { message: NOTHING_OPENED });
  assert.equal(storage.getItem(keyOf('business-b')), null);
});
