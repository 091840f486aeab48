import { test } from 'node:test';
import assert from 'node:assert/strict';
import { displayName, isBlankName, isolated, isolatedParts } from '../../frontend/domain/names.js';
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
