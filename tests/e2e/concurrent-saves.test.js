// Two instances of the application saving the same business in a tight loop: every save either
// lands or is refused with the conflict message, and no landed save is overwritten by the other.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from './harness.js';
import { launchLoaded } from './page-actions.js';
import { SAVE_CONFLICT as CONFLICT } from '../../frontend/store/business-store.js';

const e2e = useApp();

// Each round reads the business afresh, adds one to its revenue and saves: the stored revenue
// must end as the number of saves that landed in both windows together.
const savingLoop = `
  const [rounds, conflict] = [arguments[0], arguments[1]];
  const done = arguments[arguments.length - 1];
  const store = Quintara.createBusinessStore(quintaraStorage, QuintaraProfile.key, QuintaraProfile.seed);
  let landed = 0;
  let refused = 0;
  try {
    for (let round = 0; round < rounds; round += 1) {
      const state = store.load().state;
      state.settings.revenue += 1;
      try {
        store.save(state);
        landed += 1;
      } catch (failure) {
        if (failure.message !== conflict) throw failure;
        refused += 1;
      }
    }
    done({ landed, refused });
  } catch (failure) {
    done({ failure: String(failure) });
  }`;

test('two instances saving one business in a tight loop never lose a change silently', async () => {
  const dataHome = e2e.tempFolder();
  const first = await launchLoaded(e2e, { dataHome });
  const second = await launchLoaded(e2e, { dataHome });
  for (const app of [first, second]) await app.session.setTimeouts({ script: 120_000 });
  const [a, b] = await Promise.all(
    [first, second].map((app) => app.session.executeAsyncScript(savingLoop, [300, CONFLICT])),
  );
  assert.equal(a.failure, undefined);
  assert.equal(b.failure, undefined);
  const stored = await first.session.executeScript(
    'return JSON.parse(quintaraStorage.getItem(QuintaraProfile.key)).settings.revenue;',
  );
  assert.equal(stored, a.landed + b.landed);
  assert.equal(a.landed + a.refused + b.landed + b.refused, 600);
});
