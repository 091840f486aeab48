// The screens of this module and the actions they serve, as the page controller reads them.

import { mergeActions } from "../actions.js";
import * as backup from "./backup.js";
import * as businesses from "./businesses.js";
import * as dashboard from "./dashboard.js";
import * as materials from "./materials.js";
import * as productEditor from "./product-editor.js";
import * as products from "./products.js";
import * as restock from "./restock.js";
import * as settings from "./settings.js";
import * as sales from "./sales.js";
import * as cashView from "./cash.js";
import * as customers from "./customers.js";
import * as customerAccount from "./customer-account.js";
import * as accountantSettings from "./accountant-settings.js";
import * as paymentReminder from "./payment-reminder.js";
import * as accountantExports from "./accountant-exports.js";
import * as revenueReport from "./revenue-report.js";
import * as archive from "./archive.js";
import * as customerSheets from "./customer-sheets.js";

export const screens = {
  dashboard,
  settings,
  materials,
  products,
  recipes: products.recipes,
  sales,
  cashView,
  customers,
};

export const actions = mergeActions(
  settings.actions,
  businesses.actions,
  backup.actions,
  materials.actions,
  products.actions,
  productEditor.actions,
  restock.actions,
  sales.actions,
  cashView.actions,
  customers.actions,
  customerAccount.actions,
  accountantSettings.actions,
  paymentReminder.actions,
  accountantExports.actions,
  revenueReport.actions,
  archive.actions,
  customerSheets.actions,
);

export const inputs = mergeActions(
  materials.inputs,
  products.inputs,
  productEditor.inputs,
  restock.inputs,
  archive.inputs,
  revenueReport.inputs,
);

export const changeActions = mergeActions(
  products.changeActions,
  productEditor.changeActions,
  restock.changeActions,
  revenueReport.changeActions,
  archive.changeActions,
);

export const changes = { ...sales.changes };

export const { renderBusinessIdentity } = businesses;
export const { onImportFile, reportSnapshotProblem } = backup;
