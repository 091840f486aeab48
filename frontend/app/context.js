// What the page controller hands to every screen, and what a screen module gives back.
// This file holds only documentation (JSDoc typedefs) and the list of names the controller
// publishes; the controller (controller.js) builds the object.
//
// ── Screen modules ────────────────────────────────────────────────────────────────────────
// frontend/app/screens/<name>.js exports:
//   render(ctx) -> Markup                          the whole content of the main area
//   mount(ctx, main)            (optional)         runs after the markup is in place: binds the
//                                                  search boxes and filters, sets run-time sizes
//                                                  through element.style or SVG attributes
//   actions                     (optional)         { [dataAction]: (ctx, id, element, event) => void }
//   inputs                      (optional)         { [dataInput]: (ctx, element, event) => void }
//   changeActions               (optional)         { [dataChange]: (ctx, element, event) => void }
//
// Markup is built with `html` (markup.js) and the builders (builders.js), which escape every
// value unless it is Markup already; draw.js is the only module that assigns markup, and it
// refuses plain text.
//
// frontend/app/screens/index.js exports:
//   screens   { dashboard, products, sales, customers, cashView, recipes, materials, settings }
//             each a screen module as above (a missing entry leaves the main area empty)
//   actions   every screen's actions merged into one table with `mergeActions` (actions.js), which
//             refuses a name offered twice. The controller owns only `close`;
//             `export` and `import` (backups) and `businesses`, `business-use`, … come from here.
//             A handler may throw (shown as an error toast) or return a promise (a rejection is
//             shown the same way).
//   inputs, changeActions   (optional) the merged `data-input` / `data-change` handlers: a control
//             `<input data-input="product-search">` runs inputs["product-search"](ctx, element, event)
//             on each input event. The period selector is served the same way by the controller.
//   changes   (optional, older form) { [dataAttribute]: (ctx, element, event) => void } for the document's
//             one change listener, e.g. { "data-sale-payment": … }: the handler runs when the
//             changed element carries that attribute.
//   renderBusinessIdentity(ctx)   (optional) step 1 of every render: draws the identity button
//             in the header (it finds `.edition-pill` itself) and sets document.title.
//   onImportFile(ctx, input, event)   (optional) the change listener of `#import-file`.
//
// ── Formatting for screens ────────────────────────────────────────────────────────────────
// The pure builders live in builders.js (html, name, cash, number, percent, percentPoints, day,
// icon, button, edit, empty, heading, kpi, field, attributes, formFoot);
// screens import them directly. Every percentage goes through percent/percentPoints and every
// other number through `number` (numbers.js), so all read alike ("12,5%", "1.234,5").
// `ctx.kpi` is `kpi` with the profile's kpiIcons bound; prefer it over
// the bare builder so the profile's icons apply. Stored names go into markup through `name`
// (escaped, in a <bdi>) and into plain-text sentences (toasts, questions) through `isolated` of
// domain/names.js. Editors check their fields with field-checks.js before calling a rule, so a
// refusal names the field.

/** @typedef {import("./markup.js").Markup} Markup */
/** @typedef {import("../domain/types.js").BusinessState} BusinessState */

/**
 * The rules object `Quintara` (domain-and-store.js): every business rule, then the store's members.
 * @typedef {typeof import("../domain/core-rules.js").coreRules
 *   & typeof import("../domain/receivable-rules.js").receivableRules
 *   & typeof import("../store/index.js").storeMembers
 *   & typeof import("../domain/accounting-rules.js").accountingRules
 *   & typeof import("../domain/archive-rules.js").archiveRules
 *   & typeof import("../domain/catalogue-rules.js").catalogueRules} Rules
 */

/** @typedef {ReturnType<Rules["createBusinessStore"]>} BusinessStore */

/**
 * `QuintaraProfile` (profile.js), or what a test hands in its place.
 * @typedef {object} Profile
 * @property {string} [key]      the storage root
 * @property {string} [presentation]
 * @property {Readonly<Record<string, string>>} [kpiIcons]   icon names by KPI label
 * @property {() => BusinessState} [seed]   the state of a first business never stored
 * @property {string} [notice]   the welcome notice
 */

/** @typedef {import("../domain/archive-view.js").ArchiveView} ArchiveView */

/**
 * @typedef {object} Period
 * @property {"today"|"week"|"month"|"all"|"custom"} mode
 * @property {string} start  YYYY-MM-DD, or "" for an open start
 * @property {string} end    YYYY-MM-DD, or "" for an open end
 */

/**
 * @typedef {object} OpenedBusiness  A business store result: the record the store opened.
 * @property {BusinessState} state
 * @property {string} key    its storage key
 * @property {string} id     its id ("primary" for the first business)
 */

/**
 * @typedef {object} ScreenContext
 * Read-only views of the controller's state (getters: always the current value).
 * @property {BusinessState} state       the current BusinessState; never mutate it
 * @property {string} page               key of the current area (see `areas` in areas.js)
 * @property {Period} period             the shared period (a copy; change it only via the selector)
 * @property {Rules} rules               the rules object `Quintara`
 * @property {Profile | null} profile    `QuintaraProfile` (key, presentation, kpiIcons, seed, notice)
 * @property {BusinessStore} businessStore   the store made at start-up (list, activate, create, exportAll,
 *                                       restoreAll, currentId, currentKey, …)
 * @property {{id: string, key: string}} business   the opened business (store's currentId/currentKey)
 * @property {string} defaultBusinessLogo           logo for a business without `businessLogo` ("" here)
 * @property {boolean} storageProblem   true while the stored business failed to load; assignable
 *                                       (the single-business restore clears it and sets it back)
 * @property {string} lastSave           "hh:mm" of the last successful commit, or ""
 * @property {Document} document
 * @property {Window} window
 *
 * Operations.
 * @property {(next: BusinessState, message?: string, options?: {keepView?: boolean}) => void} commit
 *           Validates, saves, makes current, redraws and toasts `message` if given. Throws an
 *           Error with the user's sentence on failure, leaving everything as it was. The redraw
 *           updates the area in place (elements that did not change stay, with their focus and
 *           scroll) and starts the area's view state afresh, unless `keepView`: then the view
 *           state stays too, and a focused control that was disabled or left hands on the focus.
 * @property {(calls: readonly import("./change.js").Step[], message?: string, options?: {keepView?: boolean}) => void} change
 *           The change the calls name, each `[ruleName, ...argumentsAfterTheState]` (or a function
 *           of the state the calls before it left, answering one), committed as `commit` does:
 *           the published rules run in turn, or, while the business syncs, the calls recorded in
 *           its log as operations saved with it. Every change a rule can make goes through here;
 *           `commit` stays for states no rule call makes (a restored backup), which start a new
 *           epoch while the business syncs. A refusal throws its sentence, recording nothing.
 * @property {Record<string, any>} view   the current area's view state (a copy): what the screen
 *           stored with setView, e.g. { search, filter }; empty after navigation or a commit
 * @property {(patch: Record<string, any>) => void} setView   merges into the area's view state
 *           without redrawing (a search box calls it on each input)
 * @property {(spec: import("./editor.js").EditorSpec) => HTMLDialogElement} openEditor
 *           The one way to open an editor: see the comment at the top of editor.js.
 * @property {(title: string, html: Markup, kicker?: string) => HTMLDialogElement} show
 *           Fills the editor dialog (title and kicker as plain text, body as markup) and opens it.
 * @property {() => void} closeDialog    closes the editor dialog (the content stays until next show)
 * @property {(label: unknown, name: string, value?: unknown, type?: string, extra?: unknown) => Markup} field
 *           One form field (label + input#f-<name>); `value` is escaped, `extra` goes in as is.
 * @property {(label: unknown) => Markup} formFoot   the error line `form-error` + Cancelar/submit
 * @property {(handler: (form: HTMLFormElement) => void) => void} onSubmit
 *           Binds the first form of the dialog body. A throw writes its message to `form-error`
 *           and keeps the dialog open. The handler closes the dialog itself on success
 *           (usually `ctx.commit(...)` then `ctx.closeDialog()`). A returned promise is awaited
 *           with the same treatment of its rejection.
 * @property {(message: string, isError?: boolean, remedy?: string) => void} toast
 *           Shows the message; with remedy "reload" it carries a "Recarregar dados" button and
 *           stays until the next message. A failure with `remedy: "reload"` (the store's conflict
 *           with another window) gets the same button in a form's error line.
 * @property {() => void} render          redraws the page from the current state
 * @property {(key: string) => void} navigate   sets the address fragment to `key` (navigation runs)
 * @property {() => import("./markup.js").Markup} periodHTML    the period line (title, select, custom dates)
 * @property {(record: {date: string}) => boolean} inPeriod
 * @property {() => readonly import("../domain/types.js").Sale[]} periodSales the period's sales, archived ones included, stored order
 * @property {(range?: {start: string, end: string}) => ArchiveView} periodView
 *           The current state joined with the archive years the range touches (the period's by
 *           default), for reports only: rows whose id is in `archivedIds` are read-only, and
 *           `problems` names each archive year that could not be read. Balances and every rule
 *           that changes data keep using `state`. Cached per state and range.
 * @property {(cutoff: string) => Promise<BusinessState>} archivePeriods
 *           Archives the closed records before `cutoff` through the store and shows the new
 *           state in the same area. Throws like `commit`, leaving everything as it was.
 * @property {(result: OpenedBusiness) => void} useBusiness
 *           Makes a store result current: clears storageProblem and lastSave, dashboard, last seven
 *           days, closes the dialog, renders, scrolls to the top, toasts "Negócio aberto: {name}.".
 * @property {(label: string, value: unknown, note: unknown, icon: string, extra?: string) => Markup} kpi
 *           the KPI builder with the profile's kpiIcons applied
 */

/**
 * A screen's handler of a `data-action` click: the element carrying the action and its `data-id`.
 * @typedef {(ctx: ScreenContext, id: string, element: HTMLElement, event: Event) => void | Promise<unknown>} ScreenAction
 */

/**
 * A screen's handler of a `data-input` or `data-change` control's event. The page knows the control
 * only as the element that carries the attribute; the handler's own function names the kind it
 * reads (an input, a select).
 * @typedef {(ctx: ScreenContext, element: any, event: Event) => void | Promise<unknown>} ScreenInput
 */

/** Names every ScreenContext carries, in the order documented above. */
export const contextMembers = Object.freeze([
  "state",
  "page",
  "period",
  "rules",
  "profile",
  "businessStore",
  "business",
  "defaultBusinessLogo",
  "storageProblem",
  "lastSave",
  "document",
  "window",
  "commit",
  "change",
  "show",
  "openEditor",
  "closeDialog",
  "field",
  "formFoot",
  "onSubmit",
  "toast",
  "render",
  "navigate",
  "periodHTML",
  "inPeriod",
  "periodSales",
  "periodView",
  "archivePeriods",
  "useBusiness",
  "view",
  "setView",
  "kpi",
]);

// ── Style classes the style sheets provide for screen markup ──────────────────────────────
// (frontend/styles/*.css; use these names so screens need no styles of their own)
// Panels     section.panel > div.panel-head (div > h2 + p) [+ a.panel-link] ; div.panel-body
// Grids      div.split-layout (Custos, 1 : 1.1) ; div.dashboard-grid (1.25 : 1) ; section.kpis
//            (4 columns; 5 when it holds an .goal-kpi card)
// Tables     div.table-wrap > table.data-table ; td.num / th.num right-aligned tabular figures ;
//            small.cell-sub (small line under a cell's text) ; div.row-actions (icon buttons;
//            .icon-button.danger for delete) ; div.table-foot > span + span
// Texts      p.kicker ; .text-button (link-like button) ; .badge / .badge.warning / .badge.neutral ;
//            .positive / .negative figures ; .muted ; .notice (Custos boxes) ; .welcome-notice
// Info rows  div.info-list > div.info-row > span + strong (label at left, value at right) ;
//            div.info-row.total for a closing total
// Forms      form.form-grid (two columns) ; .field.full spans both ; p.form-tip ; small.hint ;
//            div.form-section > strong + .text-button (section line) ; div.expense-row
// Dashboard  .dashboard-title-accent ; .goal-ring (set its angle with
//            el.style.setProperty("--goal", degrees + "deg")) ; .price-chart > .price-row >
//            .price-name + .price-bars (> .bar + .bar.secondary, width via el.style.width) +
//            .price-label ; .legend > span.legend-item > i.swatch(.secondary) ; .mini-total ;
//            svg.trend-chart (.grid-line, .axis-label, .area, .line, .expense, .point) ;
//            a.credit-overview > .credit-icon + .credit-text + .credit-amount + .credit-more ;
//            .recent-sales (spaced 18px by the sheet)
// Businesses .business-list > .business-entry(.current) > div + (.badge | .button) ;
//            .business-actions ; .logo-editor > #business-logo-preview + .logo-controls ;
//            .logo-status ; identity button: .business-customize > img.commerce-logo +
//            span.commerce-name + span.business-switch-arrow
