// The screens of this module and the actions they serve, as the page controller reads them.

import * as backup from "./backup.js";
import * as businesses from "./businesses.js";
import * as dashboard from "./dashboard.js";
import * as settings from "./settings.js";

export const screens = { dashboard, settings };

export const actions = { ...settings.actions, ...businesses.actions, ...backup.actions };

export const { renderBusinessIdentity } = businesses;
export const { onImportFile, reportSnapshotProblem } = backup;
