// The shared markup builders of every screen. Pure string functions: they read no page state,
// so screens and tests call them directly.
//
// Rule of thumb for callers: texts the program owns (labels, titles, notes, formatted amounts)
// go in as they are; every text that came from the user or from stored data goes through `esc`
// first, whether it lands in content or in an attribute. The builders escape only what they know
// to be data: ids in `data-id`, the accessible label of `edit`, the symbol name of `icon`.

const MISSING = "—";

const currencyFormat = new Intl.NumberFormat("pt-BR", { style: "currency", currency: "BRL" });
const percentFormat = new Intl.NumberFormat("pt-BR", {
  style: "percent",
  minimumFractionDigits: 1,
  maximumFractionDigits: 1,
});
const dayFormat = new Intl.DateTimeFormat("pt-BR", { day: "2-digit", month: "2-digit", year: "numeric" });

// A NUL has no form in markup: the parser drops it from content and turns it into U+FFFD in
// attributes. It is shown as U+FFFD everywhere, so a field and the screen agree on what is there.
const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;", "\0": "\uFFFD" };

/** The value as text safe for content and attribute values; null and undefined give "". */
export function esc(value) {
  return String(value ?? "").replace(/[&<>"'\0]/g, (char) => ESCAPES[char]);
}

/** An amount in reais as "R$ 1.234,56" (non-breaking space); null gives "—". */
export function cash(amount) {
  if (amount === null || amount === undefined) return MISSING;
  return currencyFormat.format(Number(amount));
}

/** A fraction (0.125) as "12,5%"; null gives "—". */
export function percent(fraction) {
  if (fraction === null || fraction === undefined) return MISSING;
  return percentFormat.format(Number(fraction));
}

/** A YYYY-MM-DD text as dd/mm/yyyy. Read at local noon so no time zone moves the day. */
export function day(dateText) {
  if (!dateText) return MISSING;
  const date = new Date(`${dateText}T12:00:00`);
  return Number.isNaN(date.getTime()) ? MISSING : dayFormat.format(date);
}

/** An inline icon from the page's sprite (symbol `i-<name>`), hidden from assistive technology. */
export function icon(name) {
  return `<svg class="icon" aria-hidden="true" focusable="false"><use href="#i-${esc(name)}"></use></svg>`;
}

/** A button of class `button` that dispatches `action`; `id`, when given, becomes `data-id`. */
export function button(text, action, primary = false, iconName = "plus", id = "") {
  const classes = primary ? "button primary" : "button";
  const dataId = id === "" || id === null || id === undefined ? "" : ` data-id="${esc(id)}"`;
  return `<button type="button" class="${classes}" data-action="${esc(action)}"${dataId}>${icon(iconName)}<span>${text}</span></button>`;
}

/** The square pencil button of a row; `label` is its accessible name (escaped here). */
export function edit(action, id, label) {
  const name = esc(label);
  return `<button type="button" class="icon-button" data-action="${esc(action)}" data-id="${esc(id)}" aria-label="${name}" title="${name}">${icon("edit")}</button>`;
}

/** The empty-state block: a bold title over a line of explanation. */
export function empty(title, sub) {
  return `<div class="empty"><strong>${title}</strong><span>${sub}</span></div>`;
}

/**
 * The screen heading. `title` may hold markup (the dashboard sets part of it in an accent);
 * an empty `action` leaves the heading without its button.
 */
export function heading(kicker, title, subtitle, action = "sale", actionLabel = "Nova venda") {
  const actions = action ? `<div class="actions">${button(actionLabel, action, true, "plus")}</div>` : "";
  return (
    `<header class="page-heading"><div class="heading-text">` +
    `<p class="kicker">${kicker}</p><h1>${title}</h1><p class="subtitle">${subtitle}</p>` +
    `</div>${actions}</header>`
  );
}

/**
 * A KPI card. `label`, `value` and `note` are program texts inserted as they are (a caller
 * that shows stored text escapes it; the goal card passes its ring as part of `value`).
 * `kpiIcons` is the profile's table of icons by label, which overrides `iconName`;
 * screens normally call `ctx.kpi`, which is this function with the profile's table bound.
 */
export function kpi(label, value, note, iconName, extra = "", kpiIcons = null) {
  const chosen = (kpiIcons && Object.hasOwn(kpiIcons, label) && kpiIcons[label]) || iconName;
  const classes = extra ? `kpi ${extra}` : "kpi";
  return (
    `<article class="${classes}">` +
    `<div class="kpi-label"><span class="kpi-icon kpi-icon-${esc(chosen)}">${icon(chosen)}</span><span>${label}</span></div>` +
    `<strong class="kpi-value">${value}</strong><small class="kpi-note">${note}</small>` +
    `</article>`
  );
}

/**
 * One form field: a label over an input `#f-<name>`. `value` is escaped; `extra` is attribute
 * text passed through unchanged (required, maxlength, min, max, step, autocomplete …).
 */
export function field(label, name, value = "", type = "text", extra = "") {
  const id = `f-${esc(name)}`;
  const more = extra ? ` ${extra}` : "";
  return (
    `<div class="field"><label for="${id}">${label}</label>` +
    `<input id="${id}" name="${esc(name)}" type="${esc(type)}" value="${esc(value)}"${more}></div>`
  );
}

/** The form's error line (an alert region that takes no space while empty) and its foot. */
export function formFoot(label) {
  return (
    `<p id="form-error" class="form-error" role="alert"></p>` +
    `<div class="form-foot"><button type="button" class="button" data-action="close">Cancelar</button>` +
    `<button type="submit" class="button primary">${label}</button></div>`
  );
}
