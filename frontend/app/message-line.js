// A sentence for the user (the toast, a form's error line, a question): each name the sentence
// isolated (domain/names.js) goes in its own <bdi>, so the name keeps its direction and the
// sentence its order, followed by the button of its remedy when the failure has one the user can
// act on. The page draws it as markup; the desktop bridge's question, which draws nothing else,
// sets it as text.
import { isolatedParts } from "../domain/names.js";
import { html } from "./markup.js";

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
 * @param {string} text @param {string} [remedy]
 */
export function messageMarkup(text, remedy = "") {
  const parts = isolatedParts(text).map((part) => (part.isolated ? html`<bdi>${part.text}</bdi>` : part.text));
  const button =
    remedy === "reload" &&
    html`<button type="button" class="text-button message-action" data-action="reload-data">${RELOAD_DATA}</button>`;
  return html`${parts}${button}`;
}
