// Opening the editor dialog with markup the screen built itself (an account, a day of the cash
// book, the sale editor), for dialogs that are not a plain form of `openEditor`. The page's
// editor gives the focus back to the opener on closing and closes on Escape; here the focus
// goes into the dialog's first field, or its first control when it has no field.

const FIELDS = "input:not([type=hidden]):not(:disabled), select:not(:disabled), textarea:not(:disabled)";
const CONTROLS = "button:not(:disabled), [href]";

/**
 * @param {import("../context.js").ScreenContext} ctx
 * @param {string} title
 * @param {import("../markup.js").Markup} markup
 * @param {string} kicker
 * @returns {HTMLDialogElement}
 */
export function openDialog(ctx, title, markup, kicker) {
  const dialog = ctx.show(title, markup, kicker);
  const body = /** @type {HTMLElement} */ (ctx.document.getElementById("dialog-body"));
  const first = /** @type {HTMLElement | null} */ (body.querySelector(FIELDS) ?? body.querySelector(CONTROLS));
  first?.focus();
  return dialog;
}
