// The rules object of the page: every business rule, then the business store.
import { coreRules } from "./domain/core-rules.js";
import { receivableRules } from "./domain/receivable-rules.js";
import { storeMembers } from "./store/index.js";
import { accountingRules } from "./domain/accounting-rules.js";
import { archiveRules } from "./domain/archive-rules.js";
import { catalogueRules } from "./domain/catalogue-rules.js";
import { syncRules } from "./sync/sync-rules.js";

globalThis.Quintara = Object.freeze({ ...coreRules, ...receivableRules, ...storeMembers, ...accountingRules, ...archiveRules, ...catalogueRules, ...syncRules });
