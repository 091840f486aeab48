// Writes a sentence for the user into an element (the toast, a form's error line, a question):
// as text, each name the sentence isolated (domain/names.js) in its own <bdi>, so the name keeps
// its direction and the sentence its order, and with the button of its remedy when the failure
// has one the user can act on.
import { isolatedParts } from "../domain/names.js";

export const RELOAD_DATA = "Recarregar dados";

/** @param {Element} element @param {string} text */
export function setIsolatedText(element, text) {
  const document = element.ownerDocument;
  const nodes = isolatedParts(text).map((part) => {
    if (!part.isolated) return document.createTextNode(part.text);
    const name = document.createElement("bdi");
    name.textContent = part.text;
    return name;
  });
  element.replaceChildren(...nodes);
}

/**
 * The sentence, followed by the remedy's button: "reload" (data changed by another window)
 * offers "Recarregar dados", which the page controller answers by loading the page again.
 * @param {Element} element @param {string} text @param {string} [remedy]
 */
export function writeMessage(element, text, remedy = "") {
  setIsolatedText(element, text);
  if (remedy !== "reload") return;
  const button = element.ownerDocument.createElement("button");
  button.type = "button";
  button.className = "text-button message-action";
  button.dataset.action = "reload-data";
  button.textContent = RELOAD_DATA;
  element.append(button);
}
