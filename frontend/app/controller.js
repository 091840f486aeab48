// The page controller: owns the current business's state, the area shown and the period, and
// draws the whole area again from the state whenever something changes, updating in the
// document only what differs. Screens never change data themselves: they name the rule calls
// that make a change and hand them to `change` (which, while the business syncs, records them
// in its log), or hand a state no rule call makes (a restored backup) to `commit`.
//
// Everything it touches comes in through `startPage`'s arguments, so a test can run it against
// any document, storage, rules object and set of screens.
import { mergeActions } from "./actions.js";
import { areas, areaFor } from "./areas.js";
import { field, formFoot, icon, kpi } from "./builders.js";
import { draw, drawChanged, update } from "./draw.js";
import { createEditor } from "./editor.js";
import { Markup, html } from "./markup.js";
import { createSlots } from "./slots.js";
import { isolated } from "../domain/names.js";
import { messageOf, remedyOf } from "./failure.js";
import { describeControl, findControl, focusControl } from "./focus.js";
import { changeDate, changeMode, inPeriod, initialPeriod, periodHTML } from "./period.js";
import { createToast } from "./toast.js";
import { afterFirstDraw } from "./after-first-draw.js";
import { submitAsEvent } from "./event-submit.js";
import { STORAGE_READ_ONLY, STORAGE_READ_ONLY_STATUS } from "../store/storage-failures.js";
import { changed } from "./change.js";

export const ROOT_KEY = "quintara-comercial-v1";
export const BLOCKED_SAVE =
  "O aplicativo não conseguiu carregar os dados salvos. Exporte um backup e restaure um arquivo válido antes de continuar.";
export const SAVE_FAILED =
  "Não foi possível salvar neste aplicativo. Exporte um backup. Nenhuma alteração foi aplicada.";
export const STATUS_ERROR = "Não foi possível carregar o armazenamento local";
export const STATUS_SAVED = "Salvo neste aplicativo às ";
export const STATUS_IDLE = "Salvamento neste aplicativo · exporte backups para guardar seus dados";
export const RESTARTED = "A janela foi reiniciada depois de uma falha. Seus dados salvos foram preservados.";
// The user-timing entry of the last redraw of the area.
export const REDRAW_MEASURE = "quintara-redraw";
// The query the host adds when it loads the page again after its process ended.
export const RESTARTED_QUERY = "restarted";

/** @typedef {import("./context.js").ScreenContext} ScreenContext */
/** @typedef {import("./context.js").BusinessState} BusinessState */
/** @typedef {import("./context.js").Rules} Rules */

// "10:42", as the status line tells when the data was saved.
const twoDigits = (/** @type {number} */ n) => String(n).padStart(2, "0");
const clockTime = (/** @type {Date} */ date) => `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;

/**
 * Starts the page: makes the store, loads the active business, attaches the listeners and
 * draws the area named by the address's fragment.
 *
 * @param {object} deps
 * @param {Document} deps.document
 * @param {Window & typeof globalThis} deps.window   location, scrolling, timers and the DOM classes
 * @param {import("../store/registry.js").KeyValueStorage & {readOnly?: () => boolean}} deps.storage
 *   getItem / setItem / removeItem over text
 * @param {Rules} deps.rules         the rules object `Quintara`
 * @param {import("./context.js").Profile | null} [deps.profile]   `QuintaraProfile`; absent: the root key and the rules' seed
 * @param {{now: () => Date} | null} [deps.clock]  the moment of a save, for the status line
 * @param {any} [deps.screens]       the exports of screens/index.js (see context.js)
 * @param {import("./slots.js").Slots} [deps.slots]  panels other documents add after an area's content
 * @returns {import("./context.js").ScreenContext}
 */
export function startPage({
  document,
  window,
  storage,
  rules,
  profile = null,
  clock = null,
  screens = {},
  slots = createSlots(),
}) {
  const now = clock?.now ?? (() => new Date());
  const rootKey = profile?.key ?? ROOT_KEY;
  const seed = profile?.seed ?? rules.seed;
  const screenTable = screens.screens ?? {};
  // "reload-data" loads the page again, reading every business afresh from storage: the remedy
  // when another window of the application changed the data this one holds.
  /** @type {Readonly<Record<string, import("./context.js").ScreenAction>>} */
  const actionTable = mergeActions(
    { close: () => editor.closeDialog(), "reload-data": () => window.location.reload() },
    screens.actions,
  );
  const inputTable = mergeActions(screens.inputs);
  const changeTable = mergeActions(screens.changeActions);
  const attributeTable = screens.changes ?? {};

  // The skeleton's fixed elements (index.html) are always present.
  const main = /** @type {HTMLElement} */ (document.getElementById("main"));
  const navigation = /** @type {HTMLElement} */ (document.getElementById("navigation"));
  const status = /** @type {HTMLElement} */ (document.getElementById("storage-status"));
  const importFile = /** @type {HTMLInputElement} */ (document.getElementById("import-file"));
  const toast = createToast(/** @type {HTMLElement} */ (document.getElementById("toast")), window);
  const editor = createEditor(document, { opening: () => toast.dismiss() });

  let defaultBusinessLogo = "";
  const skeletonLogo = document.querySelector("img.commerce-logo");
  if (skeletonLogo) {
    defaultBusinessLogo = skeletonLogo.getAttribute("src") ?? "";
    skeletonLogo.remove();
  }

  const businessStore = rules.createBusinessStore(storage, rootKey, seed);
  /** @type {BusinessState} */
  let state;
  let storageProblem = false;
  // Data on a folder that cannot be written opens for reading: the status line says so, and no
  // change is tried (the backup, which only reads, still works).
  const readOnly = typeof storage.readOnly === "function" && storage.readOnly() === true;
  try {
    state = businessStore.load().state;
  } catch {
    // The status line tells of the problem; the stored data stays untouched.
    state = seed();
    storageProblem = true;
  }
  let page = "dashboard";
  /** @type {import("./context.js").Period} */
  let period = initialPeriod(rules);
  let lastSave = "";
  // Per-area view state (search text, filter …) that a redraw can put back; see `commit`.
  /** @type {Map<string, Record<string, any>>} */
  const views = new Map();
  // The read-only views of the periods asked since the state last changed, by their range: a
  // report drawn again for the same state and period joins its archive years only once.
  /** @type {{state: object | null, byRange: Map<string, import("./context.js").ArchiveView>}} */
  let periodViews = { state: null, byRange: new Map() };
  /** @type {{view: any, period: import("./context.js").Period | null, sales: any[]}} */
  /** @type {{ view: unknown, period: unknown, sales: readonly import("../domain/types.js").Sale[] }} */
  let periodSalesOf = { view: null, period: null, sales: [] };
  // Which business and area the main area shows now, so a redraw of the same one updates it.
  let drawn = "";

  function render() {
    const started = window.performance.now();
    if (screens.renderBusinessIdentity) screens.renderBusinessIdentity(ctx);
    else document.title = `Quintara · ${state.settings.business}`;
    drawChanged(navigation, html`${areas.map(navigationLink)}`);
    const screen = screenTable[areaFor(page).screen];
    const body = screen ? screen.render(ctx) : html``;
    // A screen that built its text by hand would otherwise be shown escaped, as its own source.
    if (!(body instanceof Markup)) throw new TypeError(`The screen ${page} drew text not built with html\`…\`.`);
    const markup = html`${body}${slots.markup(page)}`;
    // The area shown again is updated in place: what did not change keeps its elements, and with
    // them the focus, the selection and the scroll. Another area, or another business, starts afresh.
    const drawing = `${businessStore.currentId}|${page}`;
    if (drawing === drawn) update(main, markup);
    else draw(main, markup);
    drawn = drawing;
    writeStatus();
    if (screen?.mount) screen.mount(ctx, main);
    // The last redraw's time, for the benchmarks; one entry at a time, so nothing piles up.
    window.performance.clearMeasures(REDRAW_MEASURE);
    window.performance.measure(REDRAW_MEASURE, { start: started });
  }

  // A control that acted and is gone from the redrawn area (its row left), or was disabled (a
  // stepper at its end), hands the focus to its twin or to its group's first enabled button.
  /**
   * @param {Element | null} focused
   * @param {ReturnType<typeof describeControl>} description
   */
  function keepFocus(focused, description) {
    if (focused instanceof window.HTMLElement && focused.isConnected && document.activeElement === focused) {
      if (!(/** @type {HTMLButtonElement} */ (focused).disabled)) return;
    }
    focusControl(
      focused instanceof window.HTMLElement && focused.isConnected ? focused : findControl(main, description),
    );
  }

  // Each link is drawn whole, with the label, tooltip and name the collapsed sidebar shows.
  /** @param {(typeof areas)[number]} area */
  function navigationLink(area) {
    const current = area.key === page;
    return html`<a class="${current ? "nav-item active" : "nav-item"}"${current && html` aria-current="page"`} href="#${area.key}" title="${area.label}" aria-label="${area.label}">${icon(area.icon)}<span class="nav-label">${area.label}</span></a>`;
  }

  function writeStatus() {
    if (storageProblem) {
      status.textContent = STATUS_ERROR;
      status.className = "storage-status storage-error";
    } else if (readOnly) {
      status.textContent = STORAGE_READ_ONLY_STATUS;
      status.className = "storage-status storage-error";
    } else {
      status.textContent = lastSave ? STATUS_SAVED + lastSave : STATUS_IDLE;
      status.className = "storage-status";
    }
  }

  /**
   * @param {BusinessState} next
   * @param {string} [message]
   * @param {{keepView?: boolean}} [options] keepView: the redraw keeps the area's view state,
   *        focus and scroll (a stepper); otherwise the area's view state starts afresh.
   */
  function commit(next, message, options = {}) {
    store(next, undefined, message, options);
  }

  /**
   * Makes the change the calls name (see change.js) and commits it as `commit` does. While the
   * business syncs, the calls are recorded in its log as operations and the log is saved with
   * the state; otherwise they are the rules run in turn, and nothing else differs.
   * @param {readonly import("./change.js").Step[]} calls
   * @param {string} [message]
   * @param {{keepView?: boolean}} [options]
   */
  function change(calls, message, options = {}) {
    const log = typeof businessStore.syncLog === "function" ? businessStore.syncLog() : null;
    const made = changed(rules, log, state, calls, now().getTime());
    store(made.state, made.log, message, options);
  }

  /**
   * @param {BusinessState} next
   * @param {import("../sync/operation-log.js").SyncLog | undefined} log the log with the operations that made it
   * @param {string} [message]
   * @param {{keepView?: boolean}} [options]
   */
  function store(next, log, message, options = {}) {
    rules.validateState(next);
    if (storageProblem) throw new Error(BLOCKED_SAVE);
    if (readOnly) throw new Error(STORAGE_READ_ONLY);
    try {
      if (log === undefined) businessStore.save(next);
      else businessStore.save(next, log);
    } catch (failure) {
      throw Object.assign(new Error(messageOf(failure) || SAVE_FAILED, { cause: failure }), {
        remedy: remedyOf(failure),
      });
    }
    state = next;
    lastSave = clockTime(now());
    if (options.keepView) {
      const focused = document.activeElement;
      const description = describeControl(focused);
      render();
      keepFocus(focused, description);
    } else {
      views.delete(page);
      render();
    }
    if (message) toast(message);
  }

  /**
   * The state joined with the archive years of a range (the current period unless given), for
   * reading only; each year the store cannot read is named in `problems`.
   * @param {{start: string, end: string}} [range]
   */
  function periodView(range = period) {
    if (periodViews.state !== state) periodViews = { state, byRange: new Map() };
    const key = `${range.start}|${range.end}`;
    let view = periodViews.byRange.get(key);
    if (!view) {
      view = rules.archiveView(state, (entry) => businessStore.readArchive(entry), range.start, range.end);
      periodViews.byRange.set(key, view);
    }
    return view;
  }

  /**
   * The sales of the current period, for reading only: a screen and its mount ask for them in
   * the same redraw, and a register of a whole year is filtered once.
   * @returns {readonly import("../domain/types.js").Sale[]}
   */
  function periodSales() {
    const view = periodView();
    if (periodSalesOf.view !== view || periodSalesOf.period !== period) {
      const sales = Object.freeze(view.state.sales.filter((sale) => inPeriod(period, sale)));
      periodSalesOf = { view, period, sales };
    }
    return periodSalesOf.sales;
  }

  /**
   * Archives the closed records before `cutoff` through the store, which writes the archive
   * records and the live state together, then shows the new state where the user is.
   * Throws like `commit`, leaving everything as it was.
   * @param {string} cutoff
   */
  async function archivePeriods(cutoff) {
    if (storageProblem) throw new Error(BLOCKED_SAVE);
    if (readOnly) throw new Error(STORAGE_READ_ONLY);
    let next;
    try {
      next = await businessStore.archive(cutoff);
    } catch (failure) {
      throw Object.assign(new Error(messageOf(failure) || SAVE_FAILED, { cause: failure }), {
        remedy: remedyOf(failure),
      });
    }
    state = next;
    lastSave = clockTime(now());
    views.delete(page);
    render();
    return next;
  }

  /** @param {import("./context.js").OpenedBusiness} result */
  function useBusiness(result) {
    state = result.state;
    storageProblem = false;
    lastSave = "";
    page = "dashboard";
    period = initialPeriod(rules);
    views.clear();
    editor.closeDialog();
    // Setting the fragment runs the navigation steps too, in a later event.
    if (window.location.hash !== "#dashboard") window.location.hash = "dashboard";
    render();
    scrollToTop();
    toast(`Negócio aberto: ${isolated(state.settings.business)}.`);
  }

  function scrollToTop() {
    window.scrollTo({ top: 0, left: 0, behavior: "instant" });
  }

  function navigated() {
    page = areaFor(window.location.hash).key;
    views.delete(page);
    render();
    main.focus({ preventScroll: true });
    scrollToTop();
  }

  /** @param {HTMLSelectElement} select */
  function changePeriodMode(select) {
    period = changeMode(period, select.value, rules);
    render();
  }

  /** @param {HTMLInputElement} input */
  function changePeriodDate(input) {
    const side = input.id === "period-end" ? "end" : "start";
    const outcome = changeDate(period, side, input.value, rules);
    if (outcome.error) {
      toast(outcome.error, true);
      if (outcome.restore) input.value = period[side];
      return;
    }
    period = outcome.period;
    render();
  }

  // Runs a handler of the page's listeners; a failure, now or later, becomes an error toast.
  /** @param {() => void | Promise<unknown>} run */
  function guarded(run) {
    try {
      const result = run();
      if (result && typeof result.then === "function") {
        result.catch((failure) => toast(messageOf(failure), true, remedyOf(failure)));
      }
    } catch (failure) {
      toast(messageOf(failure), true, remedyOf(failure));
    }
  }

  // After its process ended, the host loads the page again with a query that asks it to say so.
  // The address loses the query at once, so a later reload does not say it again.
  function announceRestart() {
    const query = new URLSearchParams(window.location.search);
    if (!query.has(RESTARTED_QUERY)) return;
    window.history.replaceState(null, "", window.location.pathname + window.location.hash);
    toast(RESTARTED);
  }

  /** @param {MouseEvent} event */
  function onClick(event) {
    const origin =
      event.target instanceof window.Element ? event.target : /** @type {Node | null} */ (event.target)?.parentElement;
    if (!origin) return;
    if (submitAsEvent(event, origin)) return;
    // The area already shown keeps its fragment, so nothing is redrawn and the focus stays.
    if (origin.closest("a.nav-item[aria-current='page']")) {
      event.preventDefault();
      return;
    }
    const element = /** @type {HTMLElement | null} */ (origin.closest("[data-action]"));
    if (!element) return;
    const action = element.dataset.action ?? "";
    const handler = Object.hasOwn(actionTable, action) ? actionTable[action] : null;
    if (!handler) return;
    if (element.tagName === "A") event.preventDefault();
    guarded(() => handler(ctx, element.dataset.id ?? "", element, event));
  }

  // The named input and change handlers of `data-input` / `data-change` controls.
  /**
   * @param {Readonly<Record<string, (ctx: ScreenContext, element: Element, event: Event) => void | Promise<unknown>>>} table
   * @param {string} key
   * @param {Event} event
   */
  function dispatchNamed(table, key, event) {
    const origin = event.target;
    if (!(origin instanceof window.Element)) return;
    const element = origin.closest(`[data-${key}]`);
    const name = element?.getAttribute(`data-${key}`) ?? "";
    if (element && Object.hasOwn(table, name)) guarded(() => table[name](ctx, element, event));
  }

  /** @param {Event} event */
  function onChange(event) {
    const origin = event.target;
    if (!(origin instanceof window.Element)) return;
    if (origin.id === "period-mode") guarded(() => changePeriodMode(/** @type {HTMLSelectElement} */ (origin)));
    else if (origin.id === "period-start" || origin.id === "period-end")
      guarded(() => changePeriodDate(/** @type {HTMLInputElement} */ (origin)));
    else dispatchNamed(changeTable, "change", event);
    for (const [attribute, handler] of Object.entries(attributeTable)) {
      const element = origin.closest(`[${attribute}]`);
      if (element) guarded(() => handler(ctx, element, event));
    }
  }

  /** @param {SubmitEvent} event */
  function onSubmitEvent(event) {
    const form = event.target;
    if (!(form instanceof window.HTMLFormElement) || !form.hasAttribute("data-editor-form")) return;
    event.preventDefault();
    editor.submit(form, commit, change);
  }

  /** @type {ScreenContext} */
  const ctx = {
    get state() {
      return state;
    },
    get page() {
      return page;
    },
    get period() {
      return { ...period };
    },
    rules,
    profile,
    businessStore,
    get business() {
      return { id: businessStore.currentId, key: businessStore.currentKey };
    },
    get defaultBusinessLogo() {
      return defaultBusinessLogo;
    },
    get storageProblem() {
      return storageProblem;
    },
    set storageProblem(value) {
      storageProblem = Boolean(value);
    },
    get lastSave() {
      return lastSave;
    },
    document,
    window,
    commit,
    change,
    show: editor.show,
    openEditor: editor.open,
    closeDialog: editor.closeDialog,
    field,
    formFoot,
    onSubmit: editor.onSubmit,
    toast,
    render,
    /** @param {string} key */
    navigate(key) {
      window.location.hash = key;
    },
    periodHTML: () => periodHTML(period),
    inPeriod: (record) => inPeriod(period, record),
    periodSales,
    periodView,
    archivePeriods,
    useBusiness,
    get view() {
      return { ...(views.get(page) ?? {}) };
    },
    /** @param {Record<string, any>} patch */
    setView(patch) {
      views.set(page, { ...(views.get(page) ?? {}), ...patch });
    },
    kpi: (label, value, note, iconName, extra = "") => kpi(label, value, note, iconName, extra, profile?.kpiIcons),
  };

  document.addEventListener("click", onClick);
  document.addEventListener("change", onChange);
  document.addEventListener("input", (event) => dispatchNamed(inputTable, "input", event));
  document.addEventListener("submit", onSubmitEvent);
  /** @type {HTMLElement} */ (document.getElementById("close-dialog")).addEventListener("click", () =>
    editor.closeDialog(),
  );
  if (screens.onImportFile) {
    importFile.addEventListener("change", (event) => guarded(() => screens.onImportFile(ctx, importFile, event)));
  }
  window.addEventListener("hashchange", navigated);
  slots.attach((area) => {
    if (area === page) render();
  });

  page = areaFor(window.location.hash).key;
  render();
  announceRestart();
  // The state read from storage is sealed once it is on screen: from then on every rule shares
  // what it does not change with it, and a rule that forgets to copy fails on the first commit.
  if (typeof businessStore.seal === "function") {
    afterFirstDraw(window, () => {
      try {
        businessStore.seal(state);
      } catch {
        // A state the store accepted is valid; one that is not stays unsealed and is checked whole.
      }
    });
  }
  return ctx;
}
