// Finding a control again after a redraw replaced it: by its id, or by the data attributes
// that say what it does (action, record, place, step).

const KEYS = ["action", "id", "location", "delta", "input", "change"];

/**
 * What identifies a control across redraws, or null for one that cannot be found again.
 * @param {Element | null} element
 * @returns {{id: string, data: [string, string][]} | null}
 */
export function describeControl(element) {
  if (!element || !(element instanceof HTMLElement)) return null;
  const data = /** @type {[string, string][]} */ (
    KEYS.filter((key) => element.dataset[key] !== undefined).map((key) => [key, element.dataset[key]])
  );
  if (!element.id && data.length === 0) return null;
  return { id: element.id, data };
}

/**
 * The control of `root` that the description names, or null.
 * @param {ParentNode} root
 * @param {{id: string, data: [string, string][]} | null} description
 * @returns {HTMLElement | null}
 */
export function findControl(root, description) {
  if (!description) return null;
  if (description.id) return /** @type {HTMLElement | null} */ (root.querySelector(`#${CSS.escape(description.id)}`));
  const selector = description.data.map(([key, value]) => `[data-${key}="${CSS.escape(value)}"]`).join("");
  return /** @type {HTMLElement | null} */ (root.querySelector(selector));
}

/**
 * Focuses the control, scrolling only when it is out of sight; a disabled one hands the focus to the first enabled
 * button of its group (`data-focus-group`), as a stepper at its end does.
 * @param {HTMLElement | null} control
 * @returns {boolean} whether something took the focus
 */
export function focusControl(control) {
  if (!control) return false;
  /** @type {HTMLElement | null} */
  let target = control;
  if (/** @type {HTMLButtonElement} */ (control).disabled) {
    const group = control.closest("[data-focus-group]");
    target = /** @type {HTMLElement | null} */ (group?.querySelector("button:not(:disabled)") ?? null);
    if (!target) return false;
  }
  target.focus({ preventScroll: true });
  // Out of sight (the page moved while a dialog was open, or a redraw moved the control), it is
  // brought in by the least scroll, which the page's scroll padding keeps below the top bar.
  target.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  return true;
}
