import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MAX,
  dateAgo,
  fromCentavos,
  id,
  money,
  normalizeName,
  paymentMethods,
  periodRange,
  toCentavos,
  today,
  units,
  validDate,
  validNumber,
} from '../../frontend/domain/money-and-dates.js';
import { fixedClock, systemClock } from '../../frontend/domain/clock.js';

test('money rounds to centavos, halves and near-halves upwards', () => {
  const table = [
    [1.005, 1.01],
    [0.1 + 0.2, 0.3],
    [2.5, 2.5],
    [5.555, 5.56],
    [0.004, 0],
    [10, 10],
    [-1.234, -1.23],
  ];
  for (const [value, expected] of table) assert.equal(money(value), expected, String(value));
});

test('the plain centavo rounding differs from money only near half a centavo', () => {
  assert.equal(toCentavos(1.005), 100);
  assert.equal(toCentavos(0.1 + 0.2), 30);
  assert.equal(toCentavos(2.555), 256);
  assert.equal(fromCentavos(1999), 19.99);
});

test('validNumber takes finite numbers within the bounds', () => {
  const table = [
    [[0], true],
    [[MAX], true],
    [[MAX + 1], false],
    [[-0.01], false],
    [[5, 5, 5], true],
    [[0.01, 0.01], true],
    [[0, 0.01], false],
    [['1'], false],
    [[true], false],
    [[NaN], false],
    [[Infinity, 0, Infinity], false],
    [[null], false],
  ];
  for (const [args, expected] of table) assert.equal(validNumber(...args), expected, JSON.stringify(args));
});

test('validDate takes real Gregorian days written YYYY-MM-DD', () => {
  const table = [
    ['2024-02-29', true],
    ['2000-02-29', true],
    ['0000-01-01', true],
    ['9999-12-31', true],
    ['2024-04-30', true],
    ['2023-02-29', false],
    ['1900-02-29', false],
    ['2024-04-31', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-01-00', false],
    ['2023-2-01', false],
    ['2024-03-01T10:00', false],
    ['2024-03-01\n', false],
    [' 2024-03-01', false],
    ['２０２４-03-01', false],
    [20240301, false],
    [null, false],
  ];
  for (const [value, expected] of table) assert.equal(validDate(value), expected, JSON.stringify(value));
});

test('dateAgo steps back calendar days from the injected today', () => {
  const table = [
    ['2024-03-01', 1, '2024-02-29'],
    ['2023-03-01', 1, '2023-02-28'],
    ['2024-01-01', 1, '2023-12-31'],
    ['2024-03-31', 6, '2024-03-25'],
    ['2024-10-27', 1, '2024-10-26'],
    ['2024-03-10', 0, '2024-03-10'],
    ['2024-03-10', 366, '2023-03-10'],
  ];
  for (const [day, days, expected] of table) assert.equal(dateAgo(days, fixedClock(day)), expected);
});

test('periodRange gives the presets, with the last seven days for any other mode', () => {
  const clock = fixedClock('2024-03-01');
  assert.deepEqual(periodRange('today', clock), { mode: 'today', start: '2024-03-01', end: '2024-03-01' });
  assert.deepEqual(periodRange('month', clock), { mode: 'month', start: '2024-03-01', end: '2024-03-01' });
  assert.deepEqual(periodRange('month', fixedClock('2024-03-15')), { mode: 'month', start: '2024-03-01', end: '2024-03-15' });
  assert.deepEqual(periodRange('all', clock), { mode: 'all', start: '', end: '' });
  for (const mode of ['week', 'custom', undefined]) {
    assert.deepEqual(periodRange(mode, clock), { mode: 'week', start: '2024-02-24', end: '2024-03-01' });
  }
});

test('the system clock gives the local day and prefixed version-4 UUIDs', () => {
  assert.ok(validDate(today()));
  assert.equal(today(), systemClock.today());
  const made = id('material');
  assert.match(made, /^material-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.notEqual(id('material'), made);
});

test('a fixed clock counts its identifiers', () => {
  const clock = fixedClock('2024-03-01');
  assert.equal(today(clock), '2024-03-01');
  assert.equal(id('sale', clock), 'sale-00000000-0000-4000-8000-000000000001');
  assert.equal(clock.id('cash'), 'cash-00000000-0000-4000-8000-000000000002');
});

test('names compare trimmed and lower-cased by Brazilian rules, accents kept', () => {
  assert.equal(normalizeName('  Bolo '), normalizeName('bolo'));
  assert.equal(normalizeName('AÇÚCAR'), normalizeName('Açúcar'));
  assert.notEqual(normalizeName('Acucar'), normalizeName('Açúcar'));
});

test('the unit and payment tables are fixed', () => {
  assert.deepEqual(units.kg, { base: 'g', factor: 1000 });
  assert.deepEqual(units.l, { base: 'ml', factor: 1000 });
  assert.deepEqual(Object.keys(units), ['g', 'kg', 'ml', 'l', 'un', 'h']);
  assert.deepEqual(paymentMethods, { '': 'Não informado', cash: 'Dinheiro', pix: 'Pix', card: 'Cartão' });
  assert.ok(Object.isFrozen(units) && Object.isFrozen(units.g) && Object.isFrozen(paymentMethods));
});
