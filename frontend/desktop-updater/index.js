// The update module, loaded once the first screen is drawn: wires the controller to the native
// updater service, the desktop bridge and this page, and draws its menu, card and dialog.
import { channel } from "../../updates/channel.js";
import { createUpdaterService } from "./service.js";
import { startDesktopUpdater } from "./updater.js";

const page = /** @type {any} */ (globalThis);
if (page.document) {
  page.QuintaraUpdater = startDesktopUpdater({
    window: page,
    service: createUpdaterService(),
    bridge: page.QuintaraDesktop,
    enabled: channel.enabled,
  });
}
