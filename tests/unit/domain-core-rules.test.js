import { test } from 'node:test';
import assert from 'node:assert/strict';
import { coreRules } from '../../frontend/domain/core-rules.js';

const MEMBERS = [
  'validNumber', 'validDate', 'today', 'dateAgo', 'periodRange', 'id', 'money', 'units', 'paymentMethods',
  'validBusinessLogo', 'saveBusiness', 'saveSettings', 'validateState', 'seed', 'unitLabel', 'materialBase', 'unitCost',
  'purchaseUnitCost', 'costOf', 'overhead', 'rates', 'suggested', 'margin', 'status', 'activeProducts',
  'inventorySummary', 'changeMaterial', 'materialUsage', 'deleteMaterial', 'restoreLastMaterial', 'deleteProduct',
  'restoreLastProduct', 'deleteRecipe', 'restoreLastRecipe', 'adjustInventory', 'listFill',
];

test('the core rules object holds exactly its members, frozen', () => {
  assert.deepEqual(Object.keys(coreRules).sort(), [...MEMBERS].sort());
  assert.ok(Object.isFrozen(coreRules));
});

test('the clock members read the real clock and ignore extra arguments', () => {
  const today = coreRules.today();
  assert.match(today, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(coreRules.dateAgo(0, { today: () => '2000-01-01' }), today);
  assert.equal(coreRules.periodRange('today', { today: () => '2000-01-01' }).start, today);
  assert.match(coreRules.id('cash', { id: () => 'fixed' }), /^cash-[0-9a-f-]{36}$/);
});
