// The shared markup builders of every screen. Pure functions: they read no page state, so
// screens and tests call them directly.
//
// Every text argument is escaped unless it is already Markup (from `html` or another builder),
// so program texts and stored texts go in alike: `button(product.name, …)`
// is safe, and `heading(kicker, html`Seus <span class="accent">produtos</span>.`, …)` keeps its
// markup. Each builder returns Markup; see markup.js for the template they are built with.
import { decimalFormat } from "../domain/decimal-format.js";
import { displayName } from "../domain/names.js";
import { Markup, html, raw } from "./markup.js";

export { html } from "./markup.js";
export { number, percent, percentPoints } from "./numbers.js";

const MISSING = "—";

const currencyFormat = decimalFormat({ style: "currency" });
const twoDigits = (/** @type {number} */ n) => String(n).padStart(2, "0");

/**
 * An amount in reais as "R$ 1.234,56" (non-breaking space); null gives "—".
 * @param {unknown} amount
 */
export function cash(amount) {
  if (amount === null || amount === undefined) return MISSING;
  return currencyFormat.format(Number(amount));
}

/**
 * A stored name (business, product, customer, expense) as markup: escaped, in its own <bdi>, so
 * right-to-left text or direction controls inside it cannot reorder the text around it.
 * @param {unknown} text
 */
export function name(text) {
  return html`<bdi>${displayName(text)}</bdi>`;
}

/**
 * A YYYY-MM-DD text as dd/mm/yyyy. Read at local noon so no time zone moves the day.
 * @param {string | null | undefined} dateText
 */
export function day(dateText) {
  if (!dateText) return MISSING;
  const date = new Date(`${dateText}T12:00:00`);
  if (Number.isNaN(date.getTime())) return MISSING;
  return `${twoDigits(date.getDate())}/${twoDigits(date.getMonth() + 1)}/${date.getFullYear()}`;
}

/**
 * An icon: an empty element that the page's style sheet paints as `i-<name>`, hidden from assistive technology.
 * @param {string} name
 */
export function icon(name) {
  return html`<span class="icon i-${name}" aria-hidden="true"></span>`;
}

/**
 * A button of class `button` that dispatches `action`; `id`, when given, becomes `data-id`.
 * @param {unknown} text
 * @param {string} action
 * @param {boolean} [primary]
 * @param {string} [iconName]
 * @param {unknown} [id]
 */
export function button(text, action, primary = false, iconName = "plus", id = "") {
  const classes = primary ? "button primary" : "button";
  const dataId = id === "" || id === null || id === undefined ? "" : html` data-id="${id}"`;
  return html`<button type="button" class="${classes}" data-action="${action}"${dataId}>${icon(iconName)}<span>${text}</span></button>`;
}

/**
 * The square pencil button of a row; `label` is its accessible name.
 * @param {string} action
 * @param {unknown} id
 * @param {string} label
 */
export function edit(action, id, label) {
  return html`<button type="button" class="icon-button" data-action="${action}" data-id="${id}" aria-label="${label}" title="${label}">${icon("edit")}</button>`;
}

/**
 * The empty-state block: a bold title over a line of explanation.
 * @param {unknown} title
 * @param {unknown} sub
 */
export function empty(title, sub) {
  return html`<div class="empty"><strong>${title}</strong><span>${sub}</span></div>`;
}

/**
 * The screen heading. An empty `action` leaves the heading without its button; `actions`
 * (Markup), when given, replaces that one button by the screen's own group of buttons.
 */
/**
 * @param {unknown} kicker
 * @param {unknown} title
 * @param {unknown} subtitle
 * @param {string} [action]
 * @param {unknown} [actionLabel]
 * @param {unknown} [actions]
 */
export function heading(kicker, title, subtitle, action = "sale", actionLabel = "Nova venda", actions = null) {
  const group = actions ?? (action ? button(actionLabel, action, true, "plus") : null);
  return html`<header class="page-heading"><div class="heading-text"><p class="kicker">${kicker}</p><h1>${title}</h1><p class="subtitle">${subtitle}</p></div>${group && html`<div class="actions">${group}</div>`}</header>`;
}

/**
 * A KPI card. `kpiIcons` is the profile's table of icons by label, which overrides `iconName`;
 * screens normally call `ctx.kpi`, which is this function with the profile's table bound.
 * @param {string} label
 * @param {unknown} value
 * @param {unknown} note
 * @param {string} iconName
 * @param {string} [extra]
 * @param {Record<string, string> | null} [kpiIcons]
 */
export function kpi(label, value, note, iconName, extra = "", kpiIcons = null) {
  const chosen = (kpiIcons && Object.hasOwn(kpiIcons, label) && kpiIcons[label]) || iconName;
  const classes = extra ? `kpi ${extra}` : "kpi";
  return html`<article class="${classes}"><div class="kpi-label"><span class="kpi-icon kpi-icon-${chosen}">${icon(chosen)}</span><span>${label}</span></div><strong class="kpi-value">${value}</strong><small class="kpi-note">${note}</small></article>`;
}

// Attribute text of a field's constraints: names, and values that cannot leave their quotes.
const SAFE_ATTRIBUTES = /^(\s*[a-z][a-z-]*(="[^"<>&]*")?)*\s*$/;

/**
 * The constraint attributes of a field: Markup as it is; a record such as
 * `{ required: true, maxlength: 100 }` (true gives the bare name, false and null nothing);
 * or plain attribute text such as 'required min="0"', which must hold nothing that could
 * leave an attribute value.
 * @param {unknown} extra
 */
export function attributes(extra) {
  if (!extra) return html``;
  if (extra instanceof Markup) return html` ${extra}`;
  if (typeof extra === "string") {
    if (!SAFE_ATTRIBUTES.test(extra)) throw new TypeError(`Unsafe field attributes: ${extra}`);
    // The program's own constraint text, checked above to hold only names and quoted values:
    // escaping would turn its quotes into text.
    return raw(` ${extra.trim()}`);
  }
  return html`${Object.entries(extra).map(([name, value]) => {
    if (value === false || value === null || value === undefined) return "";
    return value === true ? html` ${name}` : html` ${name}="${value}"`;
  })}`;
}

/**
 * One form field: a label over an input `#f-<name>`; `extra` as `attributes` reads it.
 * @param {unknown} label
 * @param {string} name
 * @param {unknown} [value]
 * @param {string} [type]
 * @param {unknown} [extra]
 */
export function field(label, name, value = "", type = "text", extra = "") {
  const id = `f-${name}`;
  return html`<div class="field"><label for="${id}">${label}</label><input id="${id}" name="${name}" type="${type}" value="${value}"${attributes(extra)}></div>`;
}

/**
 * The form's error line (an alert region that takes no space while empty) and its foot.
 * @param {unknown} label
 */
export function formFoot(label) {
  return html`<p id="form-error" class="form-error" role="alert"></p><div class="form-foot"><button type="button" class="button" data-action="close">Cancelar</button><button type="submit" class="button primary">${label}</button></div>`;
}
