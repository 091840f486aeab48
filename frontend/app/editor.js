// The editor dialog: one modal dialog that every editor fills through `show`.
import { messageOf, remedyOf } from "./failure.js";
import { writeMessage } from "./message-line.js";

export const DEFAULT_KICKER = "CADASTRO";

export function createEditor(document) {
  const dialog = document.getElementById("editor");
  const body = document.getElementById("dialog-body");
  const title = document.getElementById("dialog-title");
  const kicker = document.getElementById("dialog-kicker");

  function show(titleText, html, kickerText = DEFAULT_KICKER) {
    // The restock editor widens the dialog after its own `show`; any other editor starts plain.
    dialog.classList.remove("restock-dialog");
    title.textContent = titleText;
    kicker.textContent = kickerText;
    body.innerHTML = html;
    if (!dialog.open) dialog.showModal();
    return dialog;
  }

  function closeDialog() {
    if (dialog.open) dialog.close();
  }

  /**
   * Binds the first form of the dialog body. The web view has already checked the fields'
   * constraint attributes; a failure of `handler` goes to the form's error line and keeps the
   * dialog open. The line is not cleared beforehand: a later failure replaces it.
   */
  function onSubmit(handler) {
    const form = body.querySelector("form");
    if (!form) return;
    form.addEventListener("submit", async (event) => {
      event.preventDefault();
      try {
        await handler(form);
      } catch (failure) {
        const line = body.querySelector("#form-error");
        if (line) writeMessage(line, messageOf(failure), remedyOf(failure));
      }
    });
  }

  return { dialog, show, closeDialog, onSubmit };
}
