// A state is validated once: the result of an operation is sealed (validated, then frozen), and
// the commit and the save that follow do not look at it again. A state changed after its
// validation is another object and is validated in full.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  messages,
  saveBusiness,
  sealState,
  validateResult,
  validateState,
  validateStoredState,
} from '../../frontend/domain/state.js';
import { deleteCustomer, receiveCredit } from '../../frontend/domain/credit.js';
import { balanceCentavos } from '../../frontend/domain/receivables.js';
import { fixedClock } from '../../frontend/domain/clock.js';
import { generateState } from '../../bench/state-generator.js';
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

test('a payment changed after its state was sealed is checked against the balances it moves', () => {
  // An archived customer who paid everything: the checks of its sales are kept from the seal,
  // and a payment of it voided by hand must still be refused, since it reopens a debt.
  const clock = fixedClock('2024-12-31');
  let state = sealState(generateState({ products: 4, sales: 40, customers: 3, creditShare: 0.8, days: 30 }, 3));
  const debtor = state.customers.find((customer) => balanceCentavos(state, customer.id) > 0);
  const owed = balanceCentavos(state, debtor.id) / 100;
  state = receiveCredit(state, { customerId: debtor.id, date: '2024-12-31', amount: owed, method: 'pix' }, clock);
  state = deleteCustomer(state, debtor.id);
  const index = state.creditPayments.findIndex((payment) => payment.customerId === debtor.id);
  const payments = state.creditPayments.slice();
  payments[index] = { ...payments[index], voided: true };
  const voided = { ...state, creditPayments: payments };
  assert.throws(() => validateResult(voided, state), { message: messages.receivables });
  assert.throws(() => validateState(structuredClone(voided)), { message: messages.receivables });
  // The same payment kept as it was passes both ways.
  const kept = { ...state, creditPayments: state.creditPayments.slice() };
  assert.equal(validateResult(kept, state), kept);
});

test('a customer changed after its state was sealed is checked against the sales that name it', () => {
  const state = sealState(generateState({ products: 4, sales: 40, customers: 3, creditShare: 0.8, days: 30 }, 5));
  const debtor = state.customers.findIndex((customer) => balanceCentavos(state, customer.id) > 0);
  const changed = (fields) => {
    const customers = state.customers.slice();
    customers[debtor] = { ...customers[debtor], ...fields };
    return { ...state, customers };
  };
  const cases = [
    ['renamed', changed({ name: 'Outro nome' }), null],
    ['its id changed under its credit sales', changed({ id: 'customer-outro' }), messages.receivables],
    ['archived while it owes', changed({ archived: true }), messages.receivables],
  ];
  for (const [name, next, refusal] of cases) {
    if (refusal === null) {
      assert.equal(validateResult(next, state), next, name);
    } else {
      assert.throws(() => validateResult(next, state), { message: refusal }, name);
      assert.throws(() => validateState(structuredClone(next)), { message: refusal }, name);
    }
  }
});
