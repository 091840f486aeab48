// A business with four years of history, as a user who archived its oldest years once already
// would back it up: 25,000 sales from 2021 to 2024 (the dates the generator spreads over four
// years), of which those closed before the first cut-off sit in one archive record per year and
// the rest is live. The live lists stay under the bound of a list, yet near enough to it for the
// dashboard to offer archiving.

import { generateState } from '../../bench/state-generator.js';
import { planArchive } from '../../frontend/domain/archive-plan.js';
import { systemClock } from '../../frontend/domain/clock.js';

export const HISTORY_SALES = 25_000;
export const FIRST_CUTOFF = '2023-07-01';

/**
 * The whole history (checked without the bound of a live list), the backup of all businesses
 * that holds it archived before FIRST_CUTOFF, and a product a new sale can use.
 */
export function archivedBusiness(seed = 16) {
  const history = generateState(
    {
      materials: 40,
      products: 60,
      sales: HISTORY_SALES,
      cash: 1200,
      customers: 30,
      materialTrash: 3,
      archivedProducts: 4,
      saleTrash: 5,
      cashTrash: 3,
      customerTrash: 10,
      creditShare: 0.03,
      manualShare: 0.02,
      days: 1460,
      history: true,
    },
    seed,
  );
  history.settings.business = 'Padaria Quatro Anos';
  // The records are written by the real restore; the plan only cuts them, and its own
  // validation of the live state is the one the store applies.
  const plan = planArchive(history, FIRST_CUTOFF, () => null, systemClock);
  const backup = {
    kind: 'quintara-multi-backup',
    version: 1,
    exportedAt: '2025-01-02T09:00:00.000Z',
    activeId: 'primary',
    businesses: [
      {
        id: 'primary',
        state: plan.state,
        archives: plan.writes.map(({ entry, record }) => ({ id: entry.id, record })),
      },
    ],
  };
  const product = plan.state.products.find(
    (item) => !item.archived && item.type === 'direct' && item.price > 0 && item.stock >= 5,
  );
  return { history, live: plan.state, backup, product };
}
