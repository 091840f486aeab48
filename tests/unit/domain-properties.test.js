// For random valid states and random operations: an operation either refuses, with a
// sentence and its input unchanged, or gives a state that the validation accepts.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { generateState, seededRandom } from '../../bench/state-generator.js';
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
} from '../../frontend/domain/catalogue.js';
import { adjustInventory } from '../../frontend/domain/inventory.js';
import { ValidationError, saveBusiness, validateState } from '../../frontend/domain/state.js';

function operations(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const idOf = (list) => (list.length > 0 && random() < 0.85 ? pick(list).id : pick(['nope', '', null]));
  const unit = () => pick(['g', 'kg', 'ml', 'l', 'un', 'h', null, 'lb']);
  return [
    (state) => saveBusiness(state, { business: pick(['Nova', '  ', ' Loja ', 'x'.repeat(101)]), businessLogo: pick([undefined, '', 'bad', 'data:image/png;base64,AA==']) }),
    (state) => {
      const base = state.materials.length > 0 && random() < 0.7 ? pick(state.materials) : { id: `material-new-${random()}`, name: 'Novo' };
      const material = { ...base, unit: unit(), quantity: pick([1, 0.5, null, 0]), total: pick([10, null, -1]) };
      if (random() < 0.5) material.useUnit = pick(['g', 'ml', 'un', 'h', 'kg']);
      else delete material.useUnit;
      return changeMaterial(state, material);
    },
    (state) => deleteMaterial(state, idOf(state.materials)),
    (state) => restoreLastMaterial(state),
    (state) => deleteProduct(state, idOf(state.products)),
    (state) => deleteRecipe(state, idOf(state.products)),
    (state) => restoreLastProduct(state),
    (state) => restoreLastRecipe(state),
    (state) => adjustInventory(state, idOf(state.products), pick(['stock', 'shelf', 'attic']), pick([1, -1, 2])),
  ];
}

test('operations either refuse and leave their input as it was, or give a valid state', () => {
  const random = seededRandom(20240301);
  const int = (high) => Math.floor(random() * (high + 1));
  const outcomes = { refused: 0, changed: 0 };
  for (let round = 0; round < 60; round += 1) {
    const customers = int(3);
    let state = generateState(
      {
        materials: int(5),
        products: 1 + int(5),
        sales: int(6),
        cash: int(3),
        customers,
        materialTrash: int(2),
        archivedProducts: int(2),
        saleTrash: int(2),
        cashTrash: int(2),
        customerTrash: Math.min(customers, int(1)),
        creditShare: random(),
        manualShare: random() < 0.3 ? 0.2 : 0,
      },
      round + 1,
    );
    const available = operations(random);
    for (let step = 0; step < 25; step += 1) {
      const operation = available[Math.floor(random() * available.length)];
      const before = structuredClone(state);
      try {
        const next = operation(state);
        assert.equal(validateState(next), next);
        assert.ok(next.version >= state.version);
        outcomes.changed += 1;
        assert.deepEqual(state, before);
        state = next;
      } catch (error) {
        if (error instanceof assert.AssertionError) throw error;
        assert.ok(error instanceof ValidationError, String(error));
        assert.ok(error.message.length > 0);
        outcomes.refused += 1;
        assert.deepEqual(state, before);
      }
    }
  }
  assert.ok(outcomes.refused > 100 && outcomes.changed > 100, JSON.stringify(outcomes));
});
