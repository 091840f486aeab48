import { test } from 'node:test';
import assert from 'node:assert/strict';
import { REGISTRY_UNREADABLE } from '../../frontend/store/registry.js';
import { RECORD_MISSING, SAVE_CONFLICT } from '../../frontend/store/business-store.js';
import { seed } from '../../frontend/domain/state.js';
import {
  REGISTRY_KEY,
  ROOT,
  backupOf,
  entry,
  keyOf,
  makeStore,
  memoryStorage,
  named,
  registryText,
  storageWith,
} from './store-fixtures.js';

test('an empty storage opens the seed business as primary and writes nothing', () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  const opened = store.load();
  assert.deepEqual(opened, { state: seed(), key: ROOT, id: 'primary' });
  assert.deepEqual(store.list(), [{ id: 'primary', name: 'Meu negócio', active: true }]);
  assert.deepEqual(storage.snapshot(), {});
  assert.equal(store.currentId, 'primary');
  assert.equal(store.currentKey, ROOT);
});

test('currentId and currentKey cannot be assigned', () => {
  const store = makeStore();
  assert.throws(() => {
    store.currentId = 'other';
  }, TypeError);
  assert.equal(store.currentId, 'primary');
});

test('load opens the active business of the registry', () => {
  const store = makeStore(storageWith({ primary: 'Doceria', 'business-b': 'Brechó' }, 'business-b'));
  const opened = store.load();
  assert.equal(opened.id, 'business-b');
  assert.equal(opened.key, keyOf('business-b'));
  assert.equal(opened.state.settings.business, 'Brechó');
  assert.deepEqual(store.list(), [
    { id: 'primary', name: 'Doceria', active: false },
    { id: 'business-b', name: 'Brechó', active: true },
  ]);
});

const good = [entry('primary', 'Doceria'), entry('business-b', 'Brechó')];
const brokenRegistries = [
  ['a record that is a list', JSON.stringify([good])],
  ['another kind', JSON.stringify({ kind: 'other', version: 1, activeId: 'primary', entries: good })],
  ['version 2', JSON.stringify({ kind: 'quintara-businesses', version: 2, activeId: 'primary', entries: good })],
  ['version as text', JSON.stringify({ kind: 'quintara-businesses', version: '1', activeId: 'primary', entries: good })],
  ['no entries', registryText({ entries: [] })],
  ['entries not a list', JSON.stringify({ kind: 'quintara-businesses', version: 1, activeId: 'primary', entries: {} })],
  [
    '21 entries',
    registryText({
      entries: [good[0], ...Array.from({ length: 20 }, (_, n) => entry(`business-${n}`, `Loja ${n}`))],
    }),
  ],
  ['an entry that is null', registryText({ entries: [good[0], null] })],
  ['an activeId naming no entry', registryText({ activeId: 'business-x', entries: good })],
  ['no primary entry', registryText({ activeId: 'business-b', entries: [good[1]] })],
  ['primary keyed elsewhere', registryText({ entries: [{ ...good[0], key: keyOf('primary2') }, good[1]] })],
  ['two entries sharing an id', registryText({ entries: [good[0], good[1], { ...good[1], name: 'Outro' }] })],
  ['two entries sharing a key', registryText({ entries: [good[0], good[1], { ...good[1], id: 'business-c' }] })],
  ['a key naming another id', registryText({ entries: [good[0], { ...good[1], key: keyOf('business-c') }] })],
  ['an id with a colon', registryText({ entries: [good[0], entry('business:b', 'Brechó')] })],
  ['an id of 101 characters', registryText({ entries: [good[0], entry('b'.repeat(101), 'Brechó')] })],
  ['a blank name', registryText({ entries: [good[0], entry('business-b', '   ')] })],
  ['a name of 101 characters', registryText({ entries: [good[0], entry('business-b', 'x'.repeat(101))] })],
  ['a name that is not text', registryText({ entries: [good[0], entry('business-b', 7)] })],
];

test('every operation that reads a broken registry fails with the registry message and writes nothing', () => {
  for (const [label, text] of brokenRegistries) {
    const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' });
    storage.setItem(REGISTRY_KEY, text);
    const before = storage.snapshot();
    const store = makeStore(storage);
    const operations = {
      load: () => store.load(),
      list: () => store.list(),
      activate: () => store.activate('primary'),
      create: () => store.create('Nova'),
      exportAll: () => store.exportAll(),
    };
    for (const [name, run] of Object.entries(operations)) {
      assert.throws(run, { message: REGISTRY_UNREADABLE }, `${label}: ${name}`);
    }
    assert.deepEqual(storage.snapshot(), before, label);
  }
});

test('a registry entry of 100 characters in id and name, and extra fields, is accepted', () => {
  const long = entry('b'.repeat(100), 'x'.repeat(100));
  const storage = storageWith({ primary: 'Doceria' });
  storage.setItem(keyOf(long.id), JSON.stringify(named('Brechó')));
  storage.setItem(REGISTRY_KEY, registryText({ entries: [{ ...entry('primary', 'Doceria'), note: 1 }, long] }));
  assert.equal(makeStore(storage).list().length, 2);
});

test('a registry text that is not JSON fails with the JSON reader’s own error', () => {
  const storage = memoryStorage({ [REGISTRY_KEY]: '{kind' });
  assert.throws(() => makeStore(storage).load(), SyntaxError);
});

test('after a load failed on the registry, save is refused while R holds a record and a full restore still works', () => {
  const storage = storageWith({ primary: 'Doceria' });
  storage.setItem(REGISTRY_KEY, '{"kind":"quintara-businesses","version":2}');
  const store = makeStore(storage);
  assert.throws(() => store.load(), { message: REGISTRY_UNREADABLE });
  assert.equal(store.currentId, 'primary');
  assert.equal(store.currentKey, ROOT);
  assert.throws(() => store.save(named('Outra')), { message: SAVE_CONFLICT });

  storage.removeItem(ROOT);
  assert.equal(store.save(named('Outra')).settings.business, 'Outra');
  assert.equal(storage.getItem(ROOT), JSON.stringify(named('Outra')));

  const opened = store.restoreAll(backupOf({ primary: 'Doceria', 'business-b': 'Brechó' }, 'business-b'));
  assert.equal(opened.id, 'business-b');
  assert.equal(makeStore(storage).load().id, 'business-b');
});

test('a missing record fails for another business and gives the seed for primary', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' }, 'business-b');
  storage.removeItem(keyOf('business-b'));
  const store = makeStore(storage);
  assert.throws(() => store.load(), { message: RECORD_MISSING });
  assert.equal(store.currentId, 'business-b');
  assert.throws(() => store.activate('business-b'), { message: RECORD_MISSING });

  storage.removeItem(ROOT);
  assert.deepEqual(store.activate('primary'), { state: seed(), key: ROOT, id: 'primary' });
});

test('an unreadable active record fails load, and a valid save then replaces exactly that record', () => {
  for (const broken of ['{not json', JSON.stringify({ version: 9 })]) {
    const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó' }, 'business-b');
    storage.setItem(keyOf('business-b'), broken);
    const before = storage.snapshot();
    const store = makeStore(storage);
    assert.throws(() => store.load());
    assert.equal(store.currentKey, keyOf('business-b'));
    store.save(named('Brechó da Ana'));
    assert.deepEqual(storage.snapshot(), {
      ...before,
      [keyOf('business-b')]: JSON.stringify(named('Brechó da Ana')),
      [REGISTRY_KEY]: registryText({
        activeId: 'business-b',
        entries: [entry('primary', 'Doceria'), entry('business-b', 'Brechó da Ana')],
      }),
    });
  }
});

test('list shows the record’s own name over a stale cached one, and the cached one when the record is unreadable', () => {
  const storage = storageWith({ primary: 'Doceria', 'business-b': 'Brechó', 'business-c': 'Café' });
  storage.setItem(keyOf('business-b'), JSON.stringify(named('Brechó Novo')));
  storage.setItem(keyOf('business-c'), '{not json');
  storage.setItem(ROOT, JSON.stringify({ settings: { business: ' ' } }));
  assert.deepEqual(
    makeStore(storage)
      .list()
      .map((row) => row.name),
    ['Doceria', 'Brechó Novo', 'Café'],
  );
});
