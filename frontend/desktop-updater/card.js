// The update card, a panel in the slot of the Custos area: drawn by the page's redraw, and
// updated in place by the updater when its state changes.
import { html } from "../app/markup.js";
import { dialogTexts } from "./texts.js";
import { statusText } from "./view.js";

/** @typedef {import("./view.js").UpdaterView} UpdaterView */

export const CARD_AREA = "settings";
export const CARD_ID = "desktop-update-card";

/** @param {UpdaterView} view */
export function updateCard(view) {
  return html`<section id="${CARD_ID}" class="panel desktop-update-card">${updateCardContent(view)}</section>`;
}

/** @param {UpdaterView} view */
export function updateCardContent(view) {
  const version = html`<p>Versão instalada: <strong id="desktop-installed-version">${view.installed}</strong></p>`;
  const status = html`<p id="desktop-update-status" class="desktop-status" aria-live="polite">${view.cardNotice || statusText(view)}</p>`;
  const check = html`<button type="button" id="desktop-update-check" class="button primary" data-updater="check"${view.blocked && html` disabled`}>${dialogTexts.check}</button>`;
  return html`<h2>${dialogTexts.cardTitle}</h2>${version}${status}${check}<p class="desktop-update-tip">${dialogTexts.cardTip}</p>`;
}
