// The page controller's document: wires the page's globals into the controller.
// The rules, the profile and the storage come from the documents loaded before this one.
import { createStorageAdapter } from "../store/storage-adapter.js";
import * as screens from "./screens/index.js";
import { startPage } from "./controller.js";
import { loadAfterFirstDraw } from "./later-documents.js";
import { createSlots } from "./slots.js";

// Published for the documents loaded after this one, which add their panels to an area.
const slots = createSlots();
globalThis.QuintaraSlots = slots;

const ctx = startPage({
  document,
  window,
  storage: createStorageAdapter(globalThis),
  rules: globalThis.Quintara,
  profile: globalThis.QuintaraProfile ?? null,
  screens,
  slots,
});

// The later screens' document hands its tables over here.
globalThis.QuintaraLater = Object.freeze({ arrive: screens.later.arrive });
loadAfterFirstDraw(window, ["app-later.js", "desktop-updater.js"]);

// The host takes its start-up snapshot while the page opens; a failure shows as a quiet line.
window.setTimeout(() => screens.reportSnapshotProblem(ctx), 4000);
