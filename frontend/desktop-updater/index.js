// The update module, the page's last script: wires the controller to the native updater service,
// the desktop bridge and this page, and draws its menu, card and dialog.
import { channel } from '../../updates/channel.js';
import { startDesktopUpdater } from './dialog.js';
import { createUpdaterService } from './service.js';

if (globalThis.document) {
  globalThis.QuintaraUpdater = startDesktopUpdater({
    window: globalThis,
    service: createUpdaterService(),
    bridge: globalThis.QuintaraDesktop,
    enabled: channel.enabled,
  });
}
