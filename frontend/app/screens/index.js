// The screens of this module and the actions they serve, as the page controller reads them.

import { mergeActions } from "../actions.js";
import * as backup from "./backup.js";
import * as businesses from "./businesses.js";
import * as dashboard from "./dashboard.js";
import * as settings from "./settings.js";
import * as sales from "./sales.js";
import * as cashView from "./cash.js";
import * as customers from "./customers.js";
import * as customerAccount from "./customer-account.js";

export const screens = { dashboard, settings, sales, cashView, customers };

export const actions = mergeActions(
  settings.actions,
  businesses.actions,
  backup.actions,
  sales.actions,
  cashView.actions,
  customers.actions,
  customerAccount.actions,
);

export const changes = { ...sales.changes };

export const { renderBusinessIdentity } = businesses;
export const { onImportFile } = backup;
