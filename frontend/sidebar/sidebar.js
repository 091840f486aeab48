// The sidebar turns the skeleton (navigation under a header) into the final layout: a fixed bar
// on the left holding the brand and the navigation, a light top bar with the toggle. On a wide
// window the bar collapses to a rail of icons (remembered); on a narrow one it slides in as a
// menu. Presentation only: it changes no data and no area. The links themselves, with their
// labels and which one is current, are drawn by the page controller with every redraw.

export const NARROW_QUERY = "(max-width: 1100px)";
const SVG = "http://www.w3.org/2000/svg";

/**
 * @typedef {{getItem: (key: string) => string | null, setItem: (key: string, value: string) => void}} PreferenceStorage
 * @typedef {{key?: string} | null} Profile
 */

/**
 * The storage key of the collapsed choice, under the business store's prefix.
 * @param {Profile} profile
 */
export function preferenceKey(profile) {
  return `${profile?.key ?? "quintara"}:sidebar-collapsed`;
}

/**
 * Only the exact text "true" collapses; anything else, or a storage that refuses, does not.
 * @param {Pick<PreferenceStorage, "getItem">} storage
 * @param {string} key
 */
export function readCollapsed(storage, key) {
  try {
    return storage.getItem(key) === "true";
  } catch {
    return false;
  }
}

/**
 * The toggle's accessible name for the window's width and the bar's state.
 * @param {{narrow: boolean, opened: boolean, collapsed: boolean}} situation
 */
export function toggleLabel({ narrow, opened, collapsed }) {
  if (narrow) return opened ? "Fechar menu" : "Abrir menu";
  return collapsed ? "Expandir menu" : "Recolher menu";
}

/**
 * @param {Document} document
 * @param {string} tag
 * @param {Record<string, string>} [attributes]
 * @param {string} [text]
 */
function element(document, tag, attributes = {}, text = "") {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text) node.textContent = text;
  return node;
}

/** @param {Document} document */
function menuIcon(document) {
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  svg.setAttribute("focusable", "false");
  const path = document.createElementNS(SVG, "path");
  path.setAttribute("d", "M4 7h16M4 12h16M4 17h16");
  svg.append(path);
  return svg;
}

/**
 * @param {object} deps
 * @param {Document} deps.document
 * @param {Window & typeof globalThis} deps.window         matchMedia, for the narrow window
 * @param {PreferenceStorage} deps.storage    getItem / setItem for the preference
 * @param {Profile} [deps.profile]            `QuintaraProfile`, for the preference key
 */
export function startSidebar({ document, window, storage, profile = null }) {
  const navigation = document.getElementById("navigation");
  const headerRow = document.querySelector(".header-inner");
  if (!navigation || !headerRow) return null;

  const key = preferenceKey(profile);
  const narrowQuery = window.matchMedia(NARROW_QUERY);
  let collapsed = readCollapsed(storage, key);
  let opened = false;

  // A landmark of its own, so the brand and the caption above the navigation belong to one.
  const bar = element(document, "aside", { id: "app-sidebar", class: "app-sidebar", "aria-label": "Menu lateral" });
  const caption = element(document, "div", { class: "sidebar-caption" });
  caption.append(element(document, "span", {}, "SEU NEGÓCIO"));
  caption.append(element(document, "span", { class: "sidebar-caption-short", "aria-hidden": "true" }, "QU"));
  const closeButton = element(
    document,
    "button",
    { type: "button", class: "sidebar-mobile-close", "aria-label": "Fechar menu lateral" },
    "×",
  );
  caption.append(closeButton);
  bar.append(caption, navigation);
  const main = document.getElementById("main");
  if (main) main.before(bar);
  else document.body.append(bar);

  const toggle = element(document, "button", {
    type: "button",
    class: "sidebar-toggle",
    "aria-controls": "app-sidebar",
  });
  toggle.append(menuIcon(document));
  headerRow.prepend(toggle);
  const brand = headerRow.querySelector(".brand");
  if (brand) {
    brand.classList.add("sidebar-brand");
    bar.prepend(brand);
  }
  const businessName = headerRow.querySelector(".edition-pill");
  if (businessName) {
    businessName.classList.add("top-business-name");
    toggle.after(businessName);
  }

  const backdrop = element(document, "button", {
    type: "button",
    class: "sidebar-backdrop",
    "aria-label": "Fechar menu",
    tabindex: "-1",
  });
  backdrop.hidden = true;
  document.body.append(backdrop);

  function update() {
    const narrow = narrowQuery.matches;
    const body = document.body;
    body.classList.add("has-sidebar");
    body.classList.toggle("sidebar-collapsed", collapsed);
    body.classList.toggle("sidebar-mobile-open", narrow && opened);
    toggle.setAttribute("aria-expanded", String(narrow ? opened : !collapsed));
    const label = toggleLabel({ narrow, opened, collapsed });
    toggle.setAttribute("aria-label", label);
    toggle.title = label;
    backdrop.hidden = !(narrow && opened);
    bar.inert = narrow && !opened;
  }

  /** @param {boolean} returnFocus */
  function closeMenu(returnFocus) {
    opened = false;
    update();
    if (returnFocus) toggle.focus();
  }

  toggle.addEventListener("click", () => {
    if (narrowQuery.matches) {
      opened = !opened;
      update();
      if (opened) /** @type {HTMLElement | null} */ (navigation.querySelector("[aria-current='page']"))?.focus();
      return;
    }
    collapsed = !collapsed;
    try {
      storage.setItem(key, String(collapsed));
    } catch {
      // Storage refused: the choice lasts until the page reloads.
    }
    update();
  });
  closeButton.addEventListener("click", () => closeMenu(true));
  backdrop.addEventListener("click", () => closeMenu(true));
  navigation.addEventListener("click", (event) => {
    if (opened && narrowQuery.matches && /** @type {Element | null} */ (event.target)?.closest?.("a")) closeMenu(false);
  });
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !opened || !narrowQuery.matches) return;
    event.preventDefault();
    closeMenu(true);
  });
  // While the narrow menu is open the focus stays in the bar, or on the toggle that closes it.
  document.addEventListener("focusin", (event) => {
    if (!opened || !narrowQuery.matches) return;
    const target = /** @type {Node | null} */ (event.target);
    if (target === toggle || bar.contains(target)) return;
    toggle.focus();
  });
  narrowQuery.addEventListener("change", () => {
    opened = false;
    update();
  });
  update();
  return {
    update,
    get collapsed() {
      return collapsed;
    },
    get opened() {
      return opened;
    },
  };
}
