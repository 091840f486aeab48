// The one toast of the page: a polite status that hides itself five seconds after it was
// last set, so a new message replaces the shown one and restarts the count.
export const TOAST_MS = 5000;

export function createToast(element, timers) {
  let pending = null;
  return function toast(message, isError = false) {
    element.textContent = String(message ?? "");
    element.className = isError ? "error" : "";
    element.hidden = false;
    if (pending !== null) timers.clearTimeout(pending);
    pending = timers.setTimeout(() => {
      pending = null;
      element.hidden = true;
    }, TOAST_MS);
  };
}
