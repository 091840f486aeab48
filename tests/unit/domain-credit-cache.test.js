// The credit queries answer from maps built once per state; these tests hold them to the
// answers of a walk over every payment, on states before and after each kind of change.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fixedClock } from '../../frontend/domain/clock.js';
import { fromCentavos } from '../../frontend/domain/money-and-dates.js';
import {
  creditDue,
  creditPaid,
  creditSummary,
  customerBalance,
  receiveCredit,
  voidCreditPayment,
} from '../../frontend/domain/credit.js';
import { balanceCentavos, dueCentavos, paidCentavosBySale } from '../../frontend/domain/receivables.js';
import { generateState } from '../../bench/state-generator.js';

const clock = fixedClock('2024-12-31');

/** Every answer of the credit queries for the state, next to the answers walked afresh. */
function answers(state) {
  const cached = [];
  const walked = [];
  for (const sale of state.sales.filter((candidate) => candidate.isCredit === true)) {
    cached.push([sale.id, creditDue(state, sale), creditPaid(state, sale.id)]);
    const paid = paidCentavosBySale(state);
    walked.push([sale.id, fromCentavos(dueCentavos(sale, paid)), fromCentavos(paid.get(sale.id) ?? 0)]);
  }
  for (const customer of state.customers) {
    cached.push([customer.id, customerBalance(state, customer.id)]);
    walked.push([customer.id, fromCentavos(balanceCentavos(state, customer.id))]);
  }
  cached.push(['all', customerBalance(state)]);
  walked.push(['all', fromCentavos(balanceCentavos(state))]);
  return { cached, walked };
}

const start = generateState({ materials: 2, products: 6, sales: 60, cash: 2, customers: 4, creditShare: 0.6 }, 7);
const debtor = start.customers.find((customer) => customerBalance(start, customer.id) > 1);
const received = receiveCredit(start, { customerId: debtor.id, date: '2024-12-31', amount: 1, method: 'pix' }, clock);
const voided = voidCreditPayment(received, received.creditPayments.at(-1).id);

for (const [name, state] of [
  ['a generated state', start],
  ['after a payment', received],
  ['after voiding it', voided],
  ['after restoring it', voidCreditPayment(voided, received.creditPayments.at(-1).id, true)],
]) {
  test(`the queries answer as a fresh walk over the payments: ${name}`, () => {
    const { cached, walked } = answers(state);
    assert.deepEqual(cached, walked);
  });
}

test('asking the state before a payment again still gives its own answers', () => {
  const before = customerBalance(start, debtor.id);
  assert.equal(customerBalance(received, debtor.id), fromCentavos(Math.round(before * 100) - 100));
  assert.equal(customerBalance(start, debtor.id), before);
  assert.equal(creditSummary(start).outstanding, customerBalance(start));
});

test('a payment list appended to in place is read again', () => {
  const state = structuredClone(received);
  const payment = state.creditPayments.pop();
  const { saleId, amount } = payment.allocations[0];
  const without = creditPaid(state, saleId);
  state.creditPayments.push(payment);
  assert.equal(creditPaid(state, saleId), fromCentavos(Math.round((without + amount) * 100)));
});
