// A rule that starts from a sealed state checks only what changed; from any other state it checks
// the whole. Random sequences of the real rules, mixed with damages made through the same
// copy-on-write steps the rules use, run both ways after every step: the verdict (the result,
// or the sentence of the refusal) must be the same, including for states the full validation
// refuses.
//
// Seeded: PROPERTY_SEED=<n> repeats a run; the seed of each run is printed on failure.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { ValidationError, draft, finish, isSealed, sealState } from '../../frontend/domain/state.js';
import { planArchive } from '../../frontend/domain/archive-plan.js';
import { stateText } from '../../frontend/store/state-text.js';
import { JOURNEY_STEPS, nth, numbersArbitrary, richState } from './journey-steps.js';

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));
const runs = Number(process.env.PROPERTY_RUNS ?? 100);

/** A clock whose ids depend only on the step, so that both runs of a step make the same ids. */
function clockAt(step) {
  let count = 0;
  return { today: () => '2024-12-31', id: (prefix) => `${prefix}-${step}-${(count += 1)}` };
}

// Every changing rule of the business, each with its arguments drawn from the numbers `n`.
/** @type {[string, (state: any, n: number[], clock: any) => any][]} */
const RULES = [
  ...JOURNEY_STEPS.map(({ label, rule, args }) => [label, (s, n, clock) => rule(s, ...args(s, n), clock)]),
  ['planArchive', (s, n, clock) => planArchive(s, ['2024-03-01', '2024-09-01'][n[0] % 2], () => null, clock).state],
];

const LISTS = ['materials', 'products', 'sales', 'cash', 'customers', 'creditPayments', 'materialTrash', 'productTrash', 'recipeTrash', 'saleTrash', 'cashTrash', 'customerTrash'];
const BAD = [-1, 0, 1e13, '', '   ', '\u200b', 'x'.repeat(301), null, true, '2024-02-30', 'product-0', 'material-0', 'customer-0', 'order-0', 'outro-id', [], {}, undefined];

/** Every place inside a value, as the path of keys to it. */
function paths(value, prefix = [], found = []) {
  if (value === null || typeof value !== 'object') return found;
  for (const key of Object.keys(value)) {
    found.push([...prefix, key]);
    paths(value[key], [...prefix, key], found);
  }
  return found;
}

/**
 * Sets (or, for undefined, removes) the member at `path` of a draft, copying every frozen
 * list and record on the way, as a rule does.
 */
function setAt(next, path, value) {
  let holder = next;
  for (let i = 0; i < path.length - 1; i += 1) {
    const child = holder[path[i]];
    const own = Object.isFrozen(child) ? (Array.isArray(child) ? child.slice() : { ...child }) : child;
    holder[path[i]] = own;
    holder = own;
  }
  const last = path[path.length - 1];
  if (value === undefined && !Array.isArray(holder)) delete holder[last];
  else holder[last] = value;
}

/** A damage: one member of the state set to a bad value, or a record repeated in its list. */
function damage(s, n) {
  const next = draft(s);
  const field = n[0] % 4 === 0 ? 'settings' : n[0] % 4 === 1 ? 'sales' : nth(LISTS, n[1]);
  const places = paths(next[field]);
  if (places.length === 0 || n[2] % 5 === 0) {
    const list = next[field];
    if (Array.isArray(list) && list.length > 0) next[field] = [...list, nth(list, n[3])];
    else next[field] = nth(BAD, n[3]);
  } else if (n[2] % 5 === 1 && Array.isArray(next[field]) && typeof next[field][0] === 'object') {
    // A record's id or the customer it names changed: whatever named it now names nothing, or
    // it names what is not there.
    const [key, values] = nth(
      [
        ['id', ['outro-id', 'product-0', 'customer-1']],
        ['customerId', ['outro-id', 'customer-0', '', undefined]],
        ['isCredit', [true, false, undefined]],
      ],
      n[5],
    );
    setAt(next, [field, String(n[3] % next[field].length), key], nth(values, n[4]));
  } else {
    setAt(next, [field, ...nth(places, n[3])], nth(BAD, n[4]));
  }
  return finish(next, s);
}

/** The outcome of a step: the result as text, or the sentence of the refusal. */
function outcome(step, state, n, at) {
  try {
    const result = step(state, n, clockAt(at));
    assert.ok(isSealed(result), 'a rule gives a sealed state');
    return { result, text: JSON.stringify(result) };
  } catch (error) {
    if (!(error instanceof ValidationError)) throw error;
    return { refused: error.message };
  }
}

const stepArbitrary = fc.record({
  damage: fc.nat(2).map((k) => k === 0),
  rule: fc.nat(RULES.length - 1),
  n: numbersArbitrary,
});

/** Runs `walk(state, steps)` over random journeys from a sealed state; a failure names its seed. */
function overJourneys(walk) {
  try {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 10_000 }), fc.array(stepArbitrary, { minLength: 1, maxLength: 12 }), (variant, steps) =>
        walk(sealState(richState(variant)), steps),
      ),
      { seed, numRuns: runs },
    );
  } catch (error) {
    throw new Error(`PROPERTY_SEED=${seed}: ${error.message}`, { cause: error });
  }
}

test('after every step, the check of what changed gives the verdict of the full check', () => {
  overJourneys((start, steps) => {
    let state = start;
    steps.forEach(({ damage: damaging, rule, n }, at) => {
      const [name, step] = damaging ? ['damage', damage] : RULES[rule];
      const incremental = outcome(step, state, n, at);
      const whole = outcome(step, structuredClone(state), n, at);
      assert.deepEqual(
        { refused: incremental.refused, text: incremental.text },
        { refused: whole.refused, text: whole.text },
        `step ${at + 1}, ${name}`,
      );
      if (incremental.result) state = incremental.result;
    });
  });
});

// The store writes a sealed state from the texts it kept of its unchanged records; after every
// step of a journey (damaged states too, as the save may be offered one) that text is the one
// JSON.stringify writes.
test('after every step, the text the store writes is the text of the whole state', () => {
  overJourneys((start, steps) => {
    let state = start;
    assert.equal(stateText(state), JSON.stringify(state), 'the starting state');
    steps.forEach(({ damage: damaging, rule, n }, at) => {
      const [name, step] = damaging ? ['damage', damage] : RULES[rule];
      const { result, text } = outcome(step, state, n, at);
      if (!result) return;
      assert.equal(stateText(result), text, `step ${at + 1}, ${name}`);
      state = result;
    });
  });
});
