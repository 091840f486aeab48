import { test } from 'node:test';
import assert from 'node:assert/strict';
import { displayName, isBlankName, isolated, isolatedParts, nameKey } from '../../frontend/domain/names.js';
import { fixedClock } from '../../frontend/domain/clock.js';
import { restockProducts, messages as purchaseMessages } from '../../frontend/domain/purchases.js';
import { NAME_TAKEN as MATERIAL_TAKEN, materialRecord } from '../../frontend/app/screens/materials.js';
import { NAME_TAKEN as BUSINESS_TAKEN } from '../../frontend/store/business-store.js';
import { rules } from './screens-fixtures.js';
import { makeProduct, makeState } from './domain-fixtures.js';
import { saveBusiness, seed, validateState } from '../../frontend/domain/state.js';
import { BAD_NAME } from '../../frontend/store/business-store.js';
import { makeStore } from './store-fixtures.js';

const FSI = '\u2068';
const PDI = '\u2069';
const RLO = '\u202e';

// Names that show nothing on screen: refused like an empty name.
const invisible = [
  ['empty', ''],
  ['spaces and a tab', '  \t '],
  ['a no-break space', '\u00a0'],
  ['zero-width space', '\u200b'],
  ['zero-width joiner and non-joiner', '\u200d\u200c'],
  ['word joiner and byte-order mark', '\u2060\ufeff'],
  ['direction marks', '\u200e\u200f\u061c'],
  ['a right-to-left override', RLO],
  ['isolates', '\u2066\u2067\u2068\u2069'],
  ['mixed with spaces', ' \u200b \u200f '],
];

test('a name of only invisible characters is blank; one visible character is enough', () => {
  for (const [label, text] of invisible) assert.equal(isBlankName(text), true, label);
  for (const text of ['a', '\u200bPadaria', 'مخبز', '.', '0']) assert.equal(isBlankName(text), false, text);
});

test('every place a name is chosen or read refuses an invisible one like an empty one', () => {
  for (const [label, text] of invisible) {
    const state = seed();
    state.settings.business = text;
    assert.throws(() => validateState(state), { message: 'O arquivo não é um backup válido desta versão do Quintara.' }, label);
    assert.throws(() => saveBusiness(seed(), { business: text }), { message: 'Informe um nome de até 100 caracteres para o negócio.' }, label);
    const store = makeStore();
    store.load();
    assert.throws(() => store.create(text), { message: BAD_NAME }, label);
  }
});

test('an isolated name keeps its own direction and cannot reach the sentence around it', () => {
  const cases = [
    ['Padaria', `${FSI}Padaria${PDI}`],
    [`abc${RLO}def`, `${FSI}abc${RLO}def${PDI}`],
    // A stray closing isolate would end the isolation early: it is dropped.
    [`x${PDI}${RLO}y`, `${FSI}x${RLO}y${PDI}`],
    // An isolate the name opens is closed before the name's own isolation ends.
    [`\u2067z`, `${FSI}\u2067z${PDI}${PDI}`],
  ];
  for (const [name, expected] of cases) assert.equal(isolated(name), expected, JSON.stringify(name));
  assert.equal(displayName(`x${PDI}y`), 'xy');
});

test('a sentence splits back into its plain text and its isolated names', () => {
  const sentence = `Restaurar ${isolated(`a${RLO}b`)} e ${isolated('\u2067c')}?`;
  assert.deepEqual(isolatedParts(sentence), [
    { text: 'Restaurar ', isolated: false },
    { text: `a${RLO}b`, isolated: true },
    { text: ' e ', isolated: false },
    { text: `\u2067c${PDI}`, isolated: true },
    { text: '?', isolated: false },
  ]);
  assert.deepEqual(isolatedParts('Sem nomes.'), [{ text: 'Sem nomes.', isolated: false }]);
});

// Names that look like "Bolo" on screen: invisible characters inside, around or in its spaces.
const lookalikes = [
  ['a zero-width space inside', 'Bo\u200Blo'],
  ['a word joiner and a soft hyphen', 'B\u2060o\u00ADlo'],
  ['direction marks around', '\u200EBolo\u200F'],
  ['a byte-order mark and a joiner', '\uFEFFBol\u200Do'],
  ['another case', 'BOLO'],
];

test('names are told apart without their invisible characters, so a look-alike is taken', () => {
  for (const [label, text] of lookalikes) assert.equal(nameKey(text), 'bolo', label);
  assert.equal(nameKey('Bolo  de\u00a0cenoura '), nameKey('bolo de cenoura'), 'runs of white space count as one');
  assert.notEqual(nameKey('Bolo'), nameKey('Bolos'));
  assert.notEqual(nameKey('Bolo de cenoura'), nameKey('Bolodecenoura'), 'a visible space still parts two words');

  const material = { name: 'Bolo', quantity: '1', unit: 'un', total: '5' };
  const withMaterial = makeState({ materials: [materialRecord(rules, makeState(), null, material)] });
  const store = makeStore();
  store.load();
  store.create('Bolo');
  const shop = makeState({ products: [makeProduct({ id: 'p-bolo', name: 'Bolo', type: 'direct', price: 6, cost: 3 })] });
  for (const [label, text] of lookalikes) {
    assert.throws(() => materialRecord(rules, withMaterial, null, { ...material, name: text }), { message: MATERIAL_TAKEN }, label);
    assert.throws(() => store.create(text), { message: BUSINESS_TAKEN }, label);
    assert.throws(
      () => restockProducts(shop, [{ name: text, quantity: 1, total: 1, price: 2 }], null, fixedClock('2024-05-10')),
      { message: 'Item 1: ' + purchaseMessages.nameTaken },
      label,
    );
  }
});
