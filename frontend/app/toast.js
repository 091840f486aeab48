// The one toast of the page: a polite status that hides itself five seconds after it was
// last set, so a new message replaces the shown one and restarts the count.
//
// The toast is a manual popover so that it shows in the top layer, above the open editor and
// any modal dialog: an action started inside a dialog (opening a business from the list, say)
// reports its failure there. Raising it again on every message keeps it above a dialog opened
// meanwhile. A message shown before the editor opens is taken down as it opens (see dismiss).
//
// A message with a remedy (a button the user can act on) stays until the next message: five
// seconds is too short to read a sentence and decide.
import { draw } from "./draw.js";
import { messageMarkup } from "./message-line.js";

export const TOAST_MS = 5000;

/** @param {HTMLElement} element */
function raise(element) {
  if (typeof element.showPopover !== "function") return;
  if (element.matches(":popover-open")) element.hidePopover();
  element.showPopover();
}

/** @param {HTMLElement} element */
function lower(element) {
  if (typeof element.hidePopover === "function" && element.matches(":popover-open")) element.hidePopover();
}

/**
 * @typedef {((message: unknown, isError?: boolean, remedy?: string) => void) & {dismiss: () => void}} Toast
 *   dismiss: takes down a message shown without a remedy, before its time (a dialog opening
 *   over the page would otherwise have it cover the dialog's buttons); one with a remedy stays.
 */

/**
 * @param {HTMLElement} element
 * @param {Pick<Window, "setTimeout" | "clearTimeout">} timers
 * @returns {Toast}
 */
export function createToast(element, timers) {
  /** @type {number | null} */
  let pending = null;
  const takeDown = () => {
    pending = null;
    lower(element);
    element.hidden = true;
  };
  const dismiss = () => {
    if (pending === null) return;
    timers.clearTimeout(pending);
    takeDown();
  };
  /** @param {unknown} message @param {boolean} [isError] @param {string} [remedy] */
  function toast(message, isError = false, remedy = "") {
    draw(element, messageMarkup(String(message ?? ""), remedy));
    element.className = isError ? "error" : "";
    element.hidden = false;
    raise(element);
    if (pending !== null) timers.clearTimeout(pending);
    pending = null;
    if (remedy) return;
    pending = timers.setTimeout(takeDown, TOAST_MS);
  }
  return Object.assign(toast, { dismiss });
}
