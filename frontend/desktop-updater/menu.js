// The application menu: the button that takes the place of the header's avatar, and the panel it
// opens with the installed version and the check for updates.
import { html } from "../app/markup.js";
import { icon } from "./icons.js";
import { dialogTexts } from "./texts.js";
import { badgeText, statusText } from "./view.js";

/** @typedef {import("./view.js").UpdaterView} UpdaterView */

export function accountToggle() {
  return html`<div id="desktop-account"><button type="button" id="desktop-account-toggle" class="avatar" aria-label="${dialogTexts.menuLabel}" title="${dialogTexts.menuName}" aria-expanded="false" aria-controls="desktop-account-menu" data-updater="menu">QU</button></div>`;
}

/**
 * The panel, closed. Its phase and busy marks change with the state; see `menuMarks`.
 * @param {UpdaterView} view
 */
export function accountMenu(view) {
  return html`<section id="desktop-account-menu" role="region" aria-label="${dialogTexts.menuName}" hidden>${accountMenuContent(view)}</section>`;
}

/** @param {UpdaterView} view */
export function menuMarks(view) {
  return { phase: view.state.phase, busy: String(view.state.phase === "checking") };
}

/** @param {UpdaterView} view */
export function accountMenuContent(view) {
  const head = html`<div class="desktop-account-head"><div><p class="desktop-account-title">Quintara Desktop</p><p>Informações do aplicativo</p></div><span id="desktop-account-version-badge" class="desktop-badge" aria-hidden="true">${badgeText(view)}</span></div>`;
  const version = html`<p class="desktop-account-version-row">${icon("check-circle")}<span>Versão instalada: <strong id="desktop-account-version">${view.installed}</strong></span></p>`;
  const label = view.state.phase === "checking" ? dialogTexts.checking : dialogTexts.check;
  const check = html`<button type="button" id="desktop-account-update-check" class="desktop-check" data-updater="check"${view.blocked && html` disabled`}>${icon("refresh")}<span id="desktop-account-check-label">${label}</span></button>`;
  return html`${head}${version}<h2 class="desktop-account-heading">${icon("refresh")}Atualizações</h2><p>Consulte novas versões e melhorias. Você decide quando instalar.</p>${check}<p id="desktop-account-update-status" class="desktop-status" aria-live="polite">${statusText(view)}</p>`;
}
