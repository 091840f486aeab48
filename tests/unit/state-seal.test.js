// A state is validated once: the result of an operation is sealed (validated, then frozen), and
// the commit and the save that follow do not look at it again. A state changed after its
// validation is another object and is validated in full.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { messages, saveBusiness, sealState, validateState, validateStoredState } from '../../frontend/domain/state.js';
import { makeShopState } from './domain-fixtures.js';
import { makeStore, memoryStorage } from './store-fixtures.js';

/** A valid state whose sales list counts how often the validation reads it. */
function watchedState() {
  const reads = { count: 0 };
  const state = makeShopState();
  state.sales = new Proxy(state.sales, {
    get(target, key, receiver) {
      reads.count += 1;
      return Reflect.get(target, key, receiver);
    },
  });
  return { state, reads };
}

test('a sealed state is frozen through and through and is not validated again, not even by the save', () => {
  const { state, reads } = watchedState();
  sealState(state);
  assert.ok(reads.count > 0);
  assert.ok(Object.isFrozen(state) && Object.isFrozen(state.settings) && Object.isFrozen(state.sales[0].items[0]));
  reads.count = 0;
  validateState(state);
  sealState(state);
  assert.equal(reads.count, 0);
  // The save reads the state once, to write it as text.
  JSON.stringify(state);
  const writing = reads.count;
  reads.count = 0;
  const store = makeStore();
  store.load();
  store.save(state);
  assert.equal(reads.count, writing);
});

test('a state read from storage is checked once: its seal freezes it and keeps the first verdict', () => {
  const { state, reads } = watchedState();
  validateStoredState(state);
  const checking = reads.count;
  reads.count = 0;
  sealState(state);
  assert.ok(Object.isFrozen(state) && Object.isFrozen(state.sales[0].items[0]));
  // Only the freeze walks the list, once; the checks read it many times.
  assert.ok(reads.count < checking / 2, `${reads.count} reads against ${checking}`);
  const next = saveBusiness(state, { business: 'Padaria' });
  assert.equal(next.sales, state.sales);
  assert.throws(() => validateStoredState({ ...state, cash: [null] }), { message: messages.data });
});

test('the result of an operation comes sealed', () => {
  const next = saveBusiness(makeShopState(), { business: 'Padaria' });
  assert.ok(Object.isFrozen(next.settings));
  assert.throws(() => {
    next.settings.business = '';
  }, TypeError);
});

test('a state changed after its validation is validated again', () => {
  const { state, reads } = watchedState();
  sealState(state);
  const broken = [
    ['a changed copy', () => Object.assign(structuredClone(makeShopState()), { version: 9 }), messages.version],
    ['a spread with a broken member', () => ({ ...state, settings: { ...state.settings, fees: -1 } }), messages.data],
    ['a spread with a broken list', () => ({ ...state, cash: [null] }), messages.data],
  ];
  for (const [name, make, message] of broken) {
    assert.throws(() => validateState(make()), { message }, name);
  }
  // A copy that only looks the same is validated too: it reads the shared sales list again.
  reads.count = 0;
  validateState({ ...state });
  assert.ok(reads.count > 0);
});

test('the save of a state it has not seen validates it, and a later changed copy again', () => {
  const storage = memoryStorage();
  const store = makeStore(storage);
  store.load();
  const first = makeShopState();
  store.save(first);
  assert.ok(Object.isFrozen(first));
  const changed = structuredClone(first);
  changed.products[0].stock = -5;
  assert.throws(() => store.save(changed), { message: messages.data });
  assert.deepEqual(JSON.parse(storage.getItem('quintara-comercial-v1')), first);
});
