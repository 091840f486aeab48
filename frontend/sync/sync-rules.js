// What the page reads of the sync core through the published rules object, so that it runs on
// the same copy of the rules as every other change: a second copy bundled into the page would
// keep its own record of which states are sealed, and check every synced change in full.

import { recordChanges } from "./record.js";
import { isRuleName } from "./rule-registry.js";

export const syncRules = Object.freeze({ recordChanges, isRuleName });
