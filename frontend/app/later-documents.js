// Documents the first screen does not need, loaded once it is on screen: the update module
// draws its menu and its card into slots the screens keep for it (slots.js), so it can arrive
// a moment after the page is shown; parsing and starting it before would hold the first draw.
//
// Usage: loadAfterFirstDraw(window, ["desktop-updater.js"]) appends each as a script, in order,
// after the next frame is painted (or shortly after, where no frame comes: a hidden window).

/** How long to wait for a frame before loading anyway. */
const FRAME_WAIT_MS = 250;

/**
 * @param {Window} window
 * @param {readonly string[]} sources  script documents of the page's own origin
 */
export function loadAfterFirstDraw(window, sources) {
  let loaded = false;
  const load = () => {
    if (loaded) return;
    loaded = true;
    for (const source of sources) {
      const script = window.document.createElement("script");
      script.src = source;
      // Kept in order: the later ones may read what the earlier ones publish.
      script.async = false;
      window.document.body.append(script);
    }
  };
  window.requestAnimationFrame(() => window.setTimeout(load, 0));
  window.setTimeout(load, FRAME_WAIT_MS);
}
