// The slot of an area: panels that another document adds after a screen's own content. The page
// controller's redraw draws them with the screen, so a redraw never drops a panel and nothing has
// to put one back afterwards.
//
// Usage, from a document loaded after the page's (the page publishes its slots as QuintaraSlots):
//   QuintaraSlots.fill("settings", "desktop-update", () => html`<section id="…">…</section>`);
// The panel keeps its own state and, when that changes, updates its element in place with
// update() of draw.js; what it returns is always what it shows now, so the area's redraw finds
// nothing to change in it.
import { esc, join, raw } from "./markup.js";

/** @typedef {() => import("./markup.js").Markup} Panel */

/**
 * Each document bundles its own copy of markup.js, so a panel's Markup is an instance of another
 * copy's class. It is taken as markup by its shape (an object carrying its text); anything else,
 * a plain string above all, is escaped as text.
 * @param {unknown} value
 */
function panelMarkup(value) {
  const text = value !== null && typeof value === "object" ? /** @type {{text?: unknown}} */ (value).text : undefined;
  return typeof text === "string" ? raw(text) : esc(value);
}

export function createSlots() {
  /** @type {Map<string, Map<string, Panel>>} */
  const byArea = new Map();
  /** @type {(area: string) => void} */
  let redraw = () => {};

  return Object.freeze({
    /**
     * The page's redraw of an area, run when a panel arrives for it.
     * @param {(area: string) => void} run
     */
    attach(run) {
      redraw = run;
    },
    /**
     * Adds (or replaces) the panel `name` after the content of `area`.
     * @param {string} area
     * @param {string} name
     * @param {Panel} panel
     */
    fill(area, name, panel) {
      const panels = byArea.get(area) ?? new Map();
      panels.set(name, panel);
      byArea.set(area, panels);
      redraw(area);
    },
    /**
     * The panels of `area`, in the order they arrived.
     * @param {string} area
     */
    markup(area) {
      return join([...(byArea.get(area)?.values() ?? [])].map((panel) => panelMarkup(panel())));
    },
  });
}

/** @typedef {ReturnType<typeof createSlots>} Slots */
