// Documents the first screen does not need, loaded once it is on screen: the update module
// draws its menu and its card into slots the screens keep for it (slots.js), so it can arrive
// a moment after the page is shown; parsing and starting it before would hold the first draw.
//
// Usage: loadAfterFirstDraw(window, ["desktop-updater.js"]) appends each as a script, in order,
// after the next frame is painted (or shortly after, where no frame comes: a hidden window).

import { afterFirstDraw } from "./after-first-draw.js";

/**
 * @param {Window} window
 * @param {readonly string[]} sources  script documents of the page's own origin
 */
export function loadAfterFirstDraw(window, sources) {
  afterFirstDraw(window, () => {
    for (const source of sources) {
      const script = window.document.createElement("script");
      script.src = source;
      // Kept in order: the later ones may read what the earlier ones publish.
      script.async = false;
      window.document.body.append(script);
    }
  });
}
