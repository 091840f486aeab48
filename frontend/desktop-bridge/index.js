// The page's first script: publishes the desktop bridge as the frozen global QuintaraDesktop.
import { createDesktopBridge } from './desktop-bridge.js';

Object.defineProperty(globalThis, 'QuintaraDesktop', {
  value: createDesktopBridge(),
  enumerable: true,
  writable: false,
  configurable: false,
});
