import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { ValidationError, validateState } from '../../frontend/domain/state.js';
import { bookOrder, editSale, deleteSale, restoreLastSale, setPaymentMethod } from '../../frontend/domain/sales.js';
import {
  saveCustomer,
  deleteCustomer,
  restoreCustomer,
  receiveCredit,
  voidCreditPayment,
  creditSales,
  creditPayments,
  creditPaid,
  creditDue,
  customerBalance,
  creditSummary,
  messages,
} from '../../frontend/domain/credit.js';
import { receivablesValid } from '../../frontend/domain/receivables.js';
import { makeProduct, makeCustomer, makeOrder, makeState } from './domain-fixtures.js';

const TODAY = '2024-05-10';
const DAY1 = '2024-05-01';
const DAY2 = '2024-05-02';
const DAY3 = '2024-05-03';
// One clock for the file, so that ids never repeat between the states a test builds.
const clock = fixedClock(TODAY);

/** Bolo (direct, plenty of stock) and two customers, Ana and Bia. */
function shop() {
  return makeState({
    version: 2,
    products: [makeProduct({ id: 'p-bolo', name: 'Bolo', type: 'direct', price: 10, cost: 4, stock: 1000 })],
    customers: [makeCustomer({ id: 'c-ana', name: 'Ana' }), makeCustomer({ id: 'c-bia', name: 'Bia' })],
  });
}

function orderInput(fields = {}) {
  return { items: [{ productId: 'p-bolo', quantity: 1, origin: 'stock' }], date: DAY1, total: 10, ...fields };
}

/** Books a credit sale for Ana (or `customerId`). */
function credit(state, date, total, customerId = 'c-ana') {
  return bookOrder(state, orderInput({ date, total, isCredit: true, customerId }), clock);
}

function pay(state, date, amount, fields = {}) {
  return receiveCredit(state, { customerId: 'c-ana', date, amount, method: 'pix', ...fields }, clock);
}

const lastPayment = (state) => state.creditPayments.at(-1);
const customer = (state, id) => state.customers.find((c) => c.id === id);

/** The rule fails with exactly this sentence and leaves the state as it was. */
function assertRefused(state, run, message) {
  const before = structuredClone(state);
  assert.throws(run, (error) => error instanceof ValidationError && error.message === message);
  assert.deepEqual(state, before);
}

/** S1 (day 1, 30.00), S2 (day 1, 20.00, booked after S1), S3 (day 3, 50.00). */
function threeSales() {
  return credit(credit(credit(shop(), DAY1, 30), DAY1, 20), DAY3, 50);
}

describe('receiveCredit', () => {
  test('pays the oldest debts first, skipping sales dated after the payment', () => {
    const state = threeSales();
    const [s1, s2, s3] = state.sales.map((s) => s.id);
    const first = pay(state, DAY2, 40);
    assert.deepEqual(lastPayment(first).allocations, [{ saleId: s1, amount: 30 }, { saleId: s2, amount: 10 }]);
    assert.equal(customerBalance(first, 'c-ana'), 60);

    assertRefused(first, () => pay(first, DAY2, 60), messages.paymentTooEarly);
    const second = pay(first, DAY3, 60);
    assert.deepEqual(lastPayment(second).allocations, [{ saleId: s2, amount: 10 }, { saleId: s3, amount: 50 }]);
    assert.equal(customerBalance(second, 'c-ana'), 0);
  });

  test('stores the payment in field order', () => {
    const state = credit(shop(), DAY1, 10);
    const next = pay(state, DAY1, 4, { method: 'card', note: '  parcela  ' });
    const payment = lastPayment(next);
    assert.deepEqual(Object.keys(payment), ['id', 'customerId', 'date', 'amount', 'method', 'note', 'allocations']);
    assert.deepEqual([payment.customerId, payment.amount, payment.method, payment.note], ['c-ana', 4, 'card', 'parcela']);
    assert.match(payment.id, /^receipt-/);
    assert.equal(pay(state, DAY1, 4).creditPayments[0].note, '');
  });

  test('three sales of 0.10 paid by 0.30 leave exactly nothing due', () => {
    const state = credit(credit(credit(shop(), DAY1, 0.1), DAY1, 0.1), DAY1, 0.1);
    const next = pay(state, DAY1, 0.3);
    assert.equal(customerBalance(next, 'c-ana'), 0);
    assert.deepEqual(next.sales.map((sale) => creditDue(next, sale)), [0, 0, 0]);
    assert.deepEqual(lastPayment(next).allocations.map((a) => a.amount), [0.1, 0.1, 0.1]);
  });

  test('sales of one date are paid in list order; a restored sale goes last', () => {
    const state = credit(credit(shop(), DAY1, 10), DAY1, 10);
    const [first, second] = state.sales.map((s) => s.id);
    const moved = restoreLastSale(deleteSale(state, first));
    assert.deepEqual(lastPayment(pay(moved, DAY1, 10)).allocations, [{ saleId: second, amount: 10 }]);
  });

  const refusals = [
    ['an unknown customer', { customerId: 'x' }, messages.paymentCustomer],
    ['a bad date', { date: '2024-13-01' }, messages.paymentDate],
    ['a date later than today', { date: '2024-05-11' }, messages.paymentDate],
    ['an amount of 0', { amount: 0 }, messages.paymentAmount],
    ['an amount of three decimals', { amount: 10.005 }, messages.paymentAmount],
    ['an amount as text', { amount: '10' }, messages.paymentAmount],
    ['the empty method', { method: '' }, messages.paymentMethod],
    ['a note of 201', { note: 'a'.repeat(201) }, messages.paymentNote],
    ['a note that is not text', { note: 5 }, messages.paymentNote],
    ['more than the balance', { amount: 100.01 }, messages.paymentAboveBalance],
  ];
  for (const [name, fields, message] of refusals) {
    test(`refuses ${name}`, () => {
      const state = threeSales();
      assertRefused(state, () => pay(state, DAY3, 10, fields), message);
    });
  }

  test('an archived customer can still pay', () => {
    const state = deleteCustomer(shop(), 'c-bia');
    assertRefused(state, () => pay(state, DAY1, 1, { customerId: 'c-bia' }), messages.paymentAboveBalance);
  });
});

describe('voidCreditPayment', () => {
  test('voiding reopens the debt and brings an archived customer back; restoring pays again', () => {
    const paid = pay(credit(shop(), DAY1, 30), DAY2, 30);
    const archived = deleteCustomer(paid, 'c-ana');
    assert.deepEqual(archived.customerTrash, ['c-ana']);
    const id = lastPayment(archived).id;

    const voided = voidCreditPayment(archived, id);
    assert.equal(lastPayment(voided).voided, true);
    assert.equal(customerBalance(voided, 'c-ana'), 30);
    assert.equal(customer(voided, 'c-ana').archived, false);
    assert.deepEqual(voided.customerTrash, []);

    const restored = voidCreditPayment(voided, id, true);
    assert.equal(lastPayment(restored).voided, false);
    assert.equal(customerBalance(restored, 'c-ana'), 0);
  });

  test('refusals', () => {
    const state = pay(credit(shop(), DAY1, 30), DAY2, 10);
    const id = lastPayment(state).id;
    assertRefused(state, () => voidCreditPayment(state, 'nope'), messages.paymentNotFound);
    assertRefused(state, () => voidCreditPayment(state, id, true), messages.paymentActive);
    const voided = voidCreditPayment(state, id);
    assertRefused(voided, () => voidCreditPayment(voided, id), messages.paymentVoided);
  });

  test('a payment of a deleted sale cannot be restored', () => {
    const state = pay(credit(shop(), DAY1, 30), DAY2, 10);
    const [sale] = state.sales;
    const id = lastPayment(state).id;
    assertRefused(state, () => deleteSale(state, sale.id), messages.deletePaidSale);
    const deleted = deleteSale(voidCreditPayment(state, id), sale.id);
    assert.equal(deleted.saleTrash.length, 1);
    assertRefused(deleted, () => voidCreditPayment(deleted, id, true), messages.paymentRestore);
  });
});

describe('the credit step', () => {
  test('a credit sale takes the customer\'s name and loses its payment method', () => {
    const next = bookOrder(shop(), orderInput({ isCredit: true, customerId: 'c-ana', customerName: 'Aninha', paymentMethod: 'pix' }), clock);
    const sale = next.sales[0];
    assert.deepEqual([sale.isCredit, sale.customerId, sale.customerName, sale.paymentMethod], [true, 'c-ana', 'Ana', '']);
  });

  test('a sale paid at once may be linked to a customer; without one it carries no credit fields', () => {
    const linked = bookOrder(shop(), orderInput({ isCredit: false, customerId: 'c-bia' }), clock).sales[0];
    assert.deepEqual([linked.isCredit, linked.customerId, linked.customerName], [undefined, 'c-bia', 'Bia']);
    const plain = bookOrder(shop(), orderInput(), clock).sales[0];
    assert.equal('isCredit' in plain || 'customerId' in plain, false);
  });

  test('a version-1 state becomes version 2 with its first customer and stays 2', () => {
    const v1 = makeState({ products: [makeProduct({ id: 'p-bolo', type: 'direct', price: 10, cost: 4, stock: 5 })] });
    const v2 = saveCustomer(v1, { name: ' Caio ', phone: ' 9999 ' }, undefined, clock);
    assert.equal(v2.version, 2);
    assert.deepEqual(Object.values(v2.customers[0]).slice(1), ['Caio', '9999', '']);
    const deleted = deleteCustomer(v2, v2.customers[0].id);
    assert.equal(bookOrder(deleted, orderInput(), clock).version, 2);
  });

  const bookingRefusals = [
    ['isCredit not a boolean', { isCredit: 'sim', customerId: 'c-ana' }, messages.creditFlag],
    ['an unknown customer', { customerId: 'x' }, messages.creditCustomer],
    ['credit without a customer', { isCredit: true }, messages.creditCustomer],
  ];
  for (const [name, fields, message] of bookingRefusals) {
    test(`refuses a booking with ${name}`, () => {
      const state = shop();
      assertRefused(state, () => bookOrder(state, orderInput(fields), clock), message);
    });
  }

  test('a new credit sale for an archived customer is refused; an edit may keep it', () => {
    const state = deleteCustomer(shop(), 'c-bia');
    assertRefused(state, () => credit(state, DAY1, 10, 'c-bia'), messages.archivedCustomer);

    const owing = pay(credit(shop(), DAY1, 10), DAY1, 10);
    const archived = deleteCustomer(owing, 'c-ana');
    const edited = editSale(archived, archived.sales[0].id, orderInput({ total: 10, customerName: 'x' }), clock);
    assert.equal(edited.sales[0].customerId, 'c-ana');
    assert.equal(customer(edited, 'c-ana').archived, true);
  });

  test('raising the total of a paid sale reopens the debt, and an archived customer comes back', () => {
    const archived = deleteCustomer(pay(credit(shop(), DAY1, 10), DAY1, 10), 'c-ana');
    const next = editSale(archived, archived.sales[0].id, orderInput({ total: 15 }), clock);
    assert.equal(creditDue(next, next.sales[0]), 5);
    assert.equal(customer(next, 'c-ana').archived, false);
    assert.deepEqual(next.customerTrash, []);
  });

  const editRefusals = [
    ['a change of customer', { customerId: 'c-bia' }, messages.paidSaleChange],
    ['unticking credit', { isCredit: false }, messages.paidSaleChange],
    ['a total below the paid amount', { total: 3.99 }, messages.totalBelowPaid],
    ['a date after the payment', { date: DAY3 }, messages.dateAfterPayment],
  ];
  for (const [name, fields, message] of editRefusals) {
    test(`refuses on a paid sale ${name}`, () => {
      const state = pay(credit(shop(), DAY1, 10), DAY2, 4);
      const input = orderInput({ total: 10, ...fields });
      assertRefused(state, () => editSale(state, state.sales[0].id, input, clock), message);
    });
  }

  test('a voided payment no longer holds the sale', () => {
    const state = pay(credit(shop(), DAY1, 10), DAY2, 4);
    const voided = voidCreditPayment(state, lastPayment(state).id);
    const next = editSale(voided, voided.sales[0].id, orderInput({ total: 1, date: DAY3, isCredit: false }), clock);
    assert.equal(next.sales[0].isCredit, undefined);
  });

  test('the payment method of a credit sale is set through the customer\'s account', () => {
    const state = credit(shop(), DAY1, 10);
    const id = state.sales[0].id;
    assertRefused(state, () => setPaymentMethod(state, id, 'pix'), messages.creditPaymentMethod);
    const atOnce = editSale(state, id, orderInput({ isCredit: false }), clock);
    const next = setPaymentMethod(atOnce, id, 'pix');
    assert.deepEqual([next.sales[0].paymentMethod, next.sales[0].customerId], ['pix', 'c-ana']);
  });
});

describe('customers', () => {
  test('saveCustomer replaces in place and keeps the archived mark', () => {
    const state = deleteCustomer(shop(), 'c-bia');
    const next = saveCustomer(state, { name: 'Beatriz', note: 'vizinha' }, 'c-bia', clock);
    assert.deepEqual(next.customers[1], { id: 'c-bia', name: 'Beatriz', phone: '', note: 'vizinha', archived: true });
    const renamed = saveCustomer(shop(), { name: 'Aninha' }, 'c-ana', clock);
    assert.deepEqual(renamed.customers[0], { id: 'c-ana', name: 'Aninha', phone: '', note: '' });
  });

  const saveRefusals = [
    ['a blank name', { name: '   ' }, undefined, messages.customerFields],
    ['a name that is not text', { name: 5 }, undefined, messages.customerFields],
    ['a name of 101', { name: 'a'.repeat(101) }, undefined, messages.customerFields],
    ['a phone of 31', { name: 'Ana', phone: '1'.repeat(31) }, undefined, messages.customerFields],
    ['a note of 301', { name: 'Ana', note: 'a'.repeat(301) }, undefined, messages.customerFields],
    ['an unknown id', { name: 'Ana' }, 'nope', messages.customerNotFound],
  ];
  for (const [name, input, id, message] of saveRefusals) {
    test(`saveCustomer refuses ${name}`, () => assertRefused(shop(), () => saveCustomer(shop(), input, id, clock), message));
  }

  test('deleteCustomer archives only a customer who owes nothing', () => {
    const owing = credit(shop(), DAY1, 0.01);
    assertRefused(owing, () => deleteCustomer(owing, 'c-ana'), messages.customerOwes);
    const state = deleteCustomer(shop(), 'c-ana');
    assert.equal(customer(state, 'c-ana').archived, true);
    assertRefused(state, () => deleteCustomer(state, 'c-ana'), messages.customerGone);
    assertRefused(state, () => deleteCustomer(state, 'nope'), messages.customerGone);
  });

  test('restoreCustomer takes the last deleted, or the one named', () => {
    const state = deleteCustomer(deleteCustomer(shop(), 'c-ana'), 'c-bia');
    const last = restoreCustomer(state);
    assert.deepEqual([customer(last, 'c-bia').archived, last.customerTrash], [false, ['c-ana']]);
    const named = restoreCustomer(state, 'c-ana');
    assert.deepEqual([customer(named, 'c-ana').archived, named.customerTrash], [false, ['c-bia']]);
    assertRefused(shop(), () => restoreCustomer(shop()), messages.nothingToRestore);
    assertRefused(state, () => restoreCustomer(state, 'nope'), messages.nothingToRestore);
  });

  test('a full customer trash is refused with the sentence of that list', () => {
    const customers = Array.from({ length: 10001 }, (_, i) => makeCustomer({ id: `c-${i}`, archived: i > 0 }));
    const state = makeState({ version: 2, customers, customerTrash: customers.slice(1).map((c) => c.id) });
    assert.throws(() => deleteCustomer(state, 'c-0'), { message: 'A lixeira de clientes atingiu o limite de 10.000 itens.' });
  });
});

describe('credit queries', () => {
  test('answer from the sales and the payments that are not voided', () => {
    let state = credit(credit(threeSales(), DAY1, 7, 'c-bia'), DAY1, 5, 'c-bia');
    state = bookOrder(state, orderInput({ total: 9 }), clock);
    state = pay(state, DAY2, 40);
    state = pay(state, DAY3, 1);
    state = voidCreditPayment(state, lastPayment(state).id);
    const [s1, s2, , b1] = state.sales;

    assert.equal(creditSales(state).length, 5);
    assert.deepEqual(creditSales(state, 'c-bia').map((s) => s.total), [7, 5]);
    assert.equal(creditPayments(state).length, 1);
    assert.deepEqual([creditPaid(state, s1.id), creditPaid(state, s2.id), creditPaid(state, b1.id)], [30, 10, 0]);
    assert.deepEqual([creditDue(state, s1), creditDue(state, s2), creditDue(state, b1)], [0, 10, 7]);
    assert.deepEqual([customerBalance(state, 'c-ana'), customerBalance(state, 'c-bia'), customerBalance(state)], [60, 12, 72]);
    assert.deepEqual(creditSummary(state), { outstanding: 72, debtors: 2, received: 40 });
  });
});

describe('receivablesValid', () => {
  const base = () => pay(credit(shop(), DAY1, 10), DAY2, 4);
  const cases = [
    ['customers not a list', (s) => { s.customers = null; }],
    ['a customer without a name', (s) => { s.customers[1].name = ' '; }],
    ['a customer with a phone of 31', (s) => { s.customers[1].phone = '1'.repeat(31); }],
    ['two customers with one id', (s) => { s.customers[1].id = 'c-ana'; }],
    ['a trash id of an active customer', (s) => { s.customerTrash = ['c-bia']; }],
    ['a repeated trash id', (s) => { s.customers[1].archived = true; s.customerTrash = ['c-bia', 'c-bia']; }],
    ['a credit sale without a customer', (s) => { delete s.sales[0].customerId; }],
    ['a sale of an unknown customer', (s) => { s.sales[0].customerId = 'x'; }],
    ['isCredit as text', (s) => { s.sales[0].isCredit = 'true'; }],
    ['a payment method outside cash, pix and card', (s) => { s.creditPayments[0].method = ''; }],
    ['a payment of three decimals', (s) => { s.creditPayments[0].amount = 4.001; }],
    ['allocations that do not add up', (s) => { s.creditPayments[0].amount = 5; }],
    ['no allocations', (s) => { s.creditPayments[0].allocations = []; }],
    ['a payment before its sale', (s) => { s.creditPayments[0].date = '2024-04-30'; }],
    ['a payment of another customer', (s) => { s.creditPayments[0].customerId = 'c-bia'; }],
    ['an allocation to an unknown sale', (s) => { s.creditPayments[0].allocations[0].saleId = 'x'; }],
    ['an overpaid sale', (s) => { s.sales[0].total = 3.99; }],
    ['an archived customer who owes', (s) => { s.customers[0].archived = true; }],
    ['an allocation that is null', (s) => { s.creditPayments[0].allocations[0] = null; }],
    ['a payment that is a number', (s) => { s.creditPayments[0] = 7; }],
  ];
  for (const [name, change] of cases) {
    test(`refuses ${name}, without throwing`, () => {
      const state = structuredClone(base());
      change(state);
      assert.equal(receivablesValid(state), false);
    });
  }

  test('accepts the states the rules make, and a voided payment of a deleted sale', () => {
    const state = base();
    assert.equal(receivablesValid(state), true);
    const deleted = deleteSale(voidCreditPayment(state, lastPayment(state).id), state.sales[0].id);
    assert.equal(receivablesValid(deleted), true);
    assert.equal(validateState(deleted), deleted);
    for (const broken of [null, 5, 'x', [], { sales: null }, { sales: [null] }]) assert.equal(receivablesValid(broken), false);
    assert.equal(receivablesValid({ sales: [makeOrder({ customerId: '' })] }), true);
  });
});
