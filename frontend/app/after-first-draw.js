// Work the first screen does not wait for: run once the next frame is painted, or shortly
// after where no frame comes (a hidden window). A timer of zero alone would run before the
// paint, and the user would wait for it with nothing on screen.

/** How long to wait for a frame before running anyway. */
const FRAME_WAIT_MS = 250;

/**
 * @param {Window} window
 * @param {() => void} run
 */
export function afterFirstDraw(window, run) {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    run();
  };
  window.requestAnimationFrame(() => window.setTimeout(once, 0));
  window.setTimeout(once, FRAME_WAIT_MS);
}
