// Keeps the keyboard inside an open dialog that is not modal to the engine: Tab and Shift+Tab
// go round its controls, Escape closes it, and focus that lands on the page behind (a script,
// a screen reader's jump) comes back to it. Other dialogs and popovers opened above it (the
// updater, the desktop's questions, the toast) keep their own focus.

const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

/** @param {HTMLElement} dialog */
function tabbables(dialog) {
  return /** @type {HTMLElement[]} */ ([...dialog.querySelectorAll(TABBABLE)]).filter(
    (element) => element.getClientRects().length > 0 && !element.closest("[inert]"),
  );
}

/**
 * @param {HTMLDialogElement} dialog
 * @param {() => void} close what Escape does
 */
export function holdFocus(dialog, close) {
  // On the document: the focus may have left with a control the dialog removed (a row taken
  // out), and Escape still closes it, as it closes a modal dialog.
  dialog.ownerDocument.addEventListener("keydown", (event) => {
    if (!dialog.open || event.defaultPrevented || event.isComposing) return;
    const target = /** @type {Element} */ (event.target);
    if (!dialog.contains(target) && target.closest("dialog, [popover]")) return;
    if (event.key === "Escape") {
      event.preventDefault();
      close();
      return;
    }
    if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey) return;
    const controls = tabbables(dialog);
    if (controls.length === 0) return;
    const first = controls[0];
    const last = /** @type {HTMLElement} */ (controls.at(-1));
    const active = dialog.ownerDocument.activeElement;
    if (event.shiftKey && (active === first || active === dialog)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  });
  dialog.ownerDocument.addEventListener("focusin", (event) => {
    const target = /** @type {Element} */ (event.target);
    if (!dialog.open || dialog.contains(target) || target.closest("dialog, [popover]")) return;
    (tabbables(dialog)[0] ?? dialog).focus();
  });
}
