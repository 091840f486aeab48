// Opening the editor dialog for the selling screens so that it works from the keyboard alone:
// the focus goes to the first field when it opens and back to the button that opened it when
// it closes (Escape closes it, as every modal dialog). The opening button is found again by its
// action and id, since a commit while the dialog is open redraws the screen behind it.

const FIELDS = "input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])";
const FOCUSABLE = `${FIELDS}, button:not([disabled]), [href]`;

/** The opener as a way to find it again: its action and id, and the element itself. */
function openerOf(document, element) {
  const origin = element ?? document.activeElement;
  if (!origin || origin === document.body) return null;
  return { element: origin, action: origin.dataset?.action, id: origin.dataset?.id };
}

function focusBack(document, opener) {
  if (!opener) return;
  let target = opener.element;
  if (!target.isConnected && opener.action) {
    const id = opener.id === undefined ? "" : `[data-id="${CSS.escape(opener.id)}"]`;
    target = document.querySelector(`#main [data-action="${CSS.escape(opener.action)}"]${id}`);
  }
  target?.focus?.();
}

/**
 * Fills and opens the dialog through the page's own `show`, then puts the focus in its first
 * field. `opener` is the element the user pressed; when the dialog is already open (one
 * dialog replacing another), the first opener is kept.
 * @returns {HTMLDialogElement}
 */
export function openDialog(ctx, title, html, kicker, opener) {
  const { document } = ctx;
  const wasOpen = document.getElementById("editor")?.open === true;
  const dialog = ctx.show(title, html, kicker);
  if (!wasOpen) {
    const from = openerOf(document, opener);
    dialog.addEventListener("close", () => focusBack(document, from), { once: true });
  }
  const body = document.getElementById("dialog-body");
  const first = body.querySelector(FIELDS) ?? body.querySelector(FOCUSABLE);
  first?.focus();
  return dialog;
}
