// The modal update dialog: the offer with its notes, the backup and download's progress, and the
// buttons to go on or to stop.
import { html } from "../app/markup.js";
import { dialogTexts } from "./texts.js";
import { dialogMessage, versionLine } from "./view.js";

/** @typedef {import("./view.js").UpdaterView} UpdaterView */

/** @param {UpdaterView} view */
export function updateDialog(view) {
  return html`<dialog id="desktop-update-dialog" aria-labelledby="desktop-update-title">${updateDialogContent(view)}</dialog>`;
}

/** @param {UpdaterView} view */
export function updateDialogContent(view) {
  const { state } = view;
  const downloading = state.phase === "downloading";
  const ready = state.phase === "ready";
  const offered = state.phase === "available" || ready;
  const ending = state.phase === "installing" || state.phase === "installed";
  // Without a value the bar moves without telling how much, while the length is not known.
  const value = downloading && state.percent !== null && html` value="${state.percent}"`;
  const progress = html`<progress id="desktop-update-progress" max="100"${value}${!downloading && html` hidden`}></progress>`;
  const later = html`<button type="button" id="desktop-update-later" class="button" data-updater="later"${ending && html` disabled`}>${dialogTexts.later}</button>`;
  const now = html`<button type="button" id="desktop-update-now" class="button primary" data-updater="now"${!offered && html` hidden`}${state.working && html` disabled`}>${ready ? dialogTexts.install : dialogTexts.now}</button>`;
  return html`<h2 id="desktop-update-title">${dialogTexts.dialogTitle}</h2><p id="desktop-update-version">${versionLine(view)}</p><div id="desktop-update-notes">${state.notes}</div><p id="desktop-update-message" aria-live="polite">${dialogMessage(state)}</p>${progress}<div id="desktop-update-actions">${later}${now}</div>`;
}
