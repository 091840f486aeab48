// What the menu, the card and the dialog show, worked out from one view record: the controller's
// state, the installed version and whether a check may start. Pure functions, no document.
import { dialogTexts } from "./texts.js";

/**
 * @typedef {import("./controller.js").UpdateState} UpdateState
 * @typedef {object} UpdaterView
 * @property {UpdateState} state
 * @property {string} installed     the installed version, or the sentence that stands for it
 * @property {boolean} versionKnown  the host told the installed version
 * @property {boolean} blocked       a check cannot start now (one is running, or an offer waits)
 * @property {string} cardNotice     a sentence the card shows instead of the status until the next change
 */

/** @param {UpdaterView} view */
export const statusText = (view) => view.state.message || dialogTexts.idleStatus;

/**
 * The badge beside the menu's title: the version, an ellipsis while asking, a dash when unknown.
 * @param {UpdaterView} view
 */
export function badgeText(view) {
  if (view.versionKnown) return `v${view.installed}`;
  return view.installed === dialogTexts.loading ? "…" : "—";
}

/** @param {UpdaterView} view */
export function versionLine(view) {
  const installed = `Versão instalada: ${view.installed}`;
  return view.state.version ? `${installed} · Nova versão: ${view.state.version}` : installed;
}

/**
 * The dialog's message; while downloading it ends with the amount received so far.
 * @param {UpdateState} state
 */
export function dialogMessage(state) {
  if (state.phase !== "downloading") return state.message;
  const amount = state.percent === null ? `${Math.round(state.downloaded / 1024)} KB recebidos` : `${state.percent}%`;
  return `${state.message || dialogTexts.downloadingFallback} ${amount}`;
}

/**
 * What a phase does to the dialog: "show" it (opening it if needed), "close" it, or "leave" it
 * as it is. A check in progress leaves an open dialog alone; a failure is told in the dialog only
 * when one is open (otherwise the menu's and the card's status tell it).
 * @param {string} phase
 * @param {boolean} open
 * @returns {"show" | "close" | "leave"}
 */
export function dialogFate(phase, open) {
  if (phase === "checking" || phase === "idle") return "leave";
  if (phase === "cancelled" || phase === "current" || phase === "disabled") return "close";
  if (phase === "error" && !open) return "leave";
  return "show";
}
