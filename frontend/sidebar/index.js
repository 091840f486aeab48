// The sidebar's document: runs once, after the page controller's first render.
import { createStorageAdapter } from "../store/storage-adapter.js";
import { startSidebar } from "./sidebar.js";

startSidebar({
  document,
  window,
  storage: createStorageAdapter(globalThis),
  profile: /** @type {any} */ (globalThis).QuintaraProfile ?? null,
});
