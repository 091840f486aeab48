// Forms of the page are submitted to its own script only: every submit handler cancels the
// navigation. A submission of a form that checks its own fields (`novalidate`, as every editor
// does) started by a submit button (a click, or Enter in a field, which the engine turns into
// that click) is therefore sent as the submit event alone. The engine's own submission would
// first hand every field of the form to its form-filling helper, for a navigation that never
// happens: 3.2 ms for the sale editor in the engine of the Windows web view, a fifth of booking
// a sale. A form left to the engine's own checks is submitted by the engine, which runs them.

/**
 * Sends the submit event for a click on an enabled submit button of a form that checks its own
 * fields, instead of the engine's submission; answers whether it did.
 * @param {Event} event the click
 * @param {Element} origin the element clicked
 */
export function submitAsEvent(event, origin) {
  const button = /** @type {HTMLButtonElement | HTMLInputElement | null} */ (
    origin.closest("button, input[type=submit]")
  );
  const view = origin.ownerDocument.defaultView;
  if (!button || button.type !== "submit" || button.disabled || !button.form || !view) return false;
  if (!button.form.noValidate && !button.formNoValidate) return false;
  event.preventDefault();
  button.form.dispatchEvent(new view.SubmitEvent("submit", { bubbles: true, cancelable: true, submitter: button }));
  return true;
}
