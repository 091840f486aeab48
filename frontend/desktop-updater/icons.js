// The two line icons of the menu, drawn inline since the page's sprite does not hold them.
import { html } from "../app/markup.js";

const PATHS = Object.freeze({
  refresh: ["M20 11a8 8 0 0 0-14.6-4.5", "M4 4v4h4", "M4 13a8 8 0 0 0 14.6 4.5", "M20 20v-4h-4"],
  "check-circle": ["M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z", "M8 12.5l3 3 5-6"],
});

/** @param {keyof typeof PATHS} name */
export function icon(name) {
  const paths = PATHS[name].map((d) => html`<path d="${d}"></path>`);
  return html`<svg class="icon desktop-icon-${name}" viewBox="0 0 24 24" aria-hidden="true" focusable="false">${paths}</svg>`;
}
