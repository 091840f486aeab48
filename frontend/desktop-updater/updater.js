// The updater in the page: holds the installed version and the controller's state, and draws from
// them the application menu, the card in the Custos area's slot and the modal update dialog. One
// delegated listener serves every button they hold (`data-updater`).
import { draw, update } from "../app/draw.js";
import { CARD_AREA, CARD_ID, updateCard, updateCardContent } from "./card.js";
import { UpdateController } from "./controller.js";
import { updateDialog, updateDialogContent } from "./dialog.js";
import { accountMenu, accountMenuContent, accountToggle, menuMarks } from "./menu.js";
import { createDataSafety } from "./safety.js";
import { dialogTexts } from "./texts.js";
import { dialogFate } from "./view.js";

/**
 * @typedef {import("./view.js").UpdaterView} UpdaterView
 * @typedef {import("./controller.js").ControllerOptions} ControllerOptions
 * @typedef {Window & typeof globalThis & {QuintaraSlots?: import("../app/slots.js").Slots}} PageWindow
 */

const MENU_WIDTH = 344;
const MENU_GAP = 12;
// The lowest the menu starts: it keeps this much of the window's height to scroll inside.
const MENU_ROOM = 180;

/**
 * @param {{
 *   window: PageWindow,
 *   service: {check: ControllerOptions["api"]["check"], installedVersion: () => Promise<string>},
 *   bridge: {saveBackup: (content: string) => Promise<boolean>},
 *   enabled: boolean,
 *   safety?: ControllerOptions["safety"],
 *   slots?: import("../app/slots.js").Slots
 * }} options
 */
export function startDesktopUpdater({
  window,
  service,
  bridge,
  enabled,
  safety = createDataSafety(window),
  slots = window.QuintaraSlots,
}) {
  const document = window.document;
  /** @type {string} */
  let installed = dialogTexts.loading;
  let versionKnown = false;
  /** @type {Promise<void> | null} */
  let versionRequest = null;
  // Set when the dialog could not open; the next change of state replaces it.
  let cardNotice = "";
  /** @type {HTMLDialogElement | null} */
  let dialog = null;
  /** @type {HTMLElement | null} */
  let wrapper = null;
  /** @type {HTMLElement | null} */
  let panel = null;
  /** @type {HTMLButtonElement | null} */
  let toggle = null;

  const controller = UpdateController({
    api: { check: (options) => service.check(options), saveBackup: (content) => bridge.saveBackup(content) },
    safety,
    notify: () => {
      cardNotice = "";
      render();
    },
    enabled,
  });

  /** @returns {UpdaterView} */
  const view = () => ({
    state: controller.state,
    installed,
    versionKnown,
    blocked: controller.state.working || controller.pending,
    cardNotice,
  });

  /**
   * An element made from markup that holds exactly one.
   * @param {import("../app/markup.js").Markup} markup
   */
  function build(markup) {
    const holder = document.createElement("div");
    draw(holder, markup);
    return /** @type {HTMLElement} */ (holder.firstElementChild);
  }

  function requestVersion() {
    versionRequest ??= (async () => {
      try {
        const text = await service.installedVersion();
        versionKnown = typeof text === "string" && text !== "";
        installed = versionKnown ? text : dialogTexts.unavailable;
      } catch {
        versionKnown = false;
        installed = dialogTexts.unavailable;
      }
      versionRequest = null;
      render();
    })();
    return versionRequest;
  }

  // The application menu ----------------------------------------------------------------------

  const menuOpen = () => Boolean(panel && !panel.hidden);

  function placeMenu() {
    if (!panel || !toggle || panel.hidden) return;
    const width = Math.min(MENU_WIDTH, window.innerWidth - 2 * MENU_GAP);
    const box = toggle.getBoundingClientRect();
    const top = Math.min(box.bottom + MENU_GAP, Math.max(MENU_GAP, window.innerHeight - MENU_ROOM));
    const left = Math.max(MENU_GAP, Math.min(box.right - width, window.innerWidth - width - MENU_GAP));
    panel.style.width = `${width}px`;
    panel.style.top = `${top}px`;
    panel.style.left = `${left}px`;
    panel.style.maxHeight = `${Math.max(0, window.innerHeight - top - MENU_GAP)}px`;
  }

  /** @param {boolean} open @param {boolean} [refocus] */
  function setMenu(open, refocus = false) {
    if (!panel || !toggle) return;
    panel.hidden = !open;
    toggle.setAttribute("aria-expanded", String(open));
    if (open) {
      placeMenu();
      if (!versionKnown) void requestVersion();
    } else if (refocus) {
      toggle.focus();
    }
  }

  function mountAccountMenu() {
    const avatar = document.querySelector(".app-header .avatar, .header-actions .avatar");
    if (!avatar || document.getElementById("desktop-account")) return;
    wrapper = build(accountToggle());
    toggle = wrapper.querySelector("button");
    avatar.replaceWith(wrapper);
    panel = build(accountMenu(view()));
    document.body.append(panel);
  }

  /** @param {Node} target */
  const outsideMenu = (target) => !wrapper?.contains(target) && !panel?.contains(target);

  // The update dialog -------------------------------------------------------------------------

  /** @param {UpdaterView} current */
  function openDialog(current) {
    setMenu(false);
    const created = /** @type {HTMLDialogElement} */ (build(updateDialog(current)));
    created.addEventListener("cancel", (event) => {
      event.preventDefault();
      controller.cancel();
    });
    document.body.append(created);
    try {
      created.showModal();
    } catch (error) {
      created.remove();
      throw error;
    }
    dialog = created;
    /** @type {HTMLElement} */ (created.querySelector("#desktop-update-later")).focus();
  }

  function closeDialog() {
    if (!dialog) return;
    const closing = dialog;
    dialog = null;
    if (closing.open) closing.close();
    closing.remove();
  }

  /** @param {UpdaterView} current */
  function showDialog(current) {
    const fate = dialogFate(current.state.phase, dialog !== null);
    if (fate === "close") closeDialog();
    if (fate !== "show") return;
    if (dialog) {
      update(dialog, updateDialogContent(current));
      return;
    }
    try {
      openDialog(current);
    } catch {
      controller.cancel();
      cardNotice = dialogTexts.cannotOpen;
      drawCard(view());
    }
  }

  // Drawing -----------------------------------------------------------------------------------

  /** @param {UpdaterView} current */
  function drawCard(current) {
    const card = document.getElementById(CARD_ID);
    if (card) update(card, updateCardContent(current));
  }

  function render() {
    const current = view();
    if (panel) {
      const marks = menuMarks(current);
      panel.dataset.phase = marks.phase;
      panel.setAttribute("aria-busy", marks.busy);
      update(panel, accountMenuContent(current));
    }
    drawCard(current);
    showDialog(current);
  }

  // Listening ---------------------------------------------------------------------------------

  /** @type {Record<string, () => void>} */
  const actions = {
    menu: () => setMenu(!menuOpen()),
    check: () => void controller.check(),
    later: () => controller.cancel(),
    now: () => void (controller.state.phase === "ready" ? controller.install() : controller.download()),
  };

  /** @param {MouseEvent} event */
  function onClick(event) {
    const target = event.target instanceof window.Element ? event.target : null;
    const action = target?.closest("[data-updater]")?.getAttribute("data-updater") ?? "";
    if (Object.hasOwn(actions, action)) actions[action]();
    if (menuOpen() && target && outsideMenu(target)) setMenu(false);
  }

  document.addEventListener("click", onClick);
  document.addEventListener("focusin", (event) => {
    if (menuOpen() && outsideMenu(/** @type {Node} */ (event.target))) setMenu(false);
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && menuOpen()) {
      event.preventDefault();
      setMenu(false, true);
    }
  });
  window.addEventListener("resize", placeMenu);
  document.addEventListener("scroll", placeMenu, true);

  void requestVersion();
  mountAccountMenu();
  render();
  slots?.fill(CARD_AREA, "desktop-update", () => updateCard(view()));
  return Object.freeze({ controller, render });
}
