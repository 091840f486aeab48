// The screens of this module and the actions they serve, as the page controller reads them.

import { mergeActions } from "../actions.js";
import { createLaterScreens } from "../later-screens.js";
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
import * as archive from "./archive.js";

// The screens the first draw never shows, which arrive after it in their own document.
export const later = createLaterScreens();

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
  archive.actions,
  later.actions,
);

export const inputs = mergeActions(
  materials.inputs,
  products.inputs,
  productEditor.inputs,
  restock.inputs,
  archive.inputs,
  later.inputs,
);

export const changeActions = mergeActions(
  products.changeActions,
  productEditor.changeActions,
  restock.changeActions,
  later.changeActions,
  archive.changeActions,
);

export const changes = { ...sales.changes };

export const { renderBusinessIdentity } = businesses;
export const { onImportFile, reportSnapshotProblem } = backup;
