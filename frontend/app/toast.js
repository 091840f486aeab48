// The one toast of the page: a polite status that hides itself five seconds after it was
// last set, so a new message replaces the shown one and restarts the count.
//
// The toast is a manual popover so that it shows in the top layer, above an open modal editor:
// an action started inside a dialog (opening a business from the list, say) reports its failure
// there. Raising it again on every message keeps it above a dialog opened meanwhile.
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
 * @param {HTMLElement} element
 * @param {Pick<Window, "setTimeout" | "clearTimeout">} timers
 * @returns {(message: unknown, isError?: boolean, remedy?: string) => void}
 */
export function createToast(element, timers) {
  /** @type {number | null} */
  let pending = null;
  return function toast(message, isError = false, remedy = "") {
    draw(element, messageMarkup(String(message ?? ""), remedy));
    element.className = isError ? "error" : "";
    element.hidden = false;
    raise(element);
    if (pending !== null) timers.clearTimeout(pending);
    pending = null;
    if (remedy) return;
    pending = timers.setTimeout(() => {
      pending = null;
      lower(element);
      element.hidden = true;
    }, TOAST_MS);
  };
}
