// The page controller: owns the current business's state, the area shown and the period, and
// redraws the whole area from the state whenever something changes. Screens never change data
// themselves; they hand a new state to `commit`.
//
// Everything it touches comes in through `startPage`'s arguments, so a test can run it against
// any document, storage, rules object and set of screens.
import { areas, areaFor } from "./areas.js";
import { field, formFoot, icon, kpi } from "./builders.js";
import { createEditor } from "./editor.js";
import { isolated } from "../domain/names.js";
import { messageOf, remedyOf } from "./failure.js";
import { changeDate, changeMode, inPeriod, initialPeriod, periodHTML } from "./period.js";
import { createToast } from "./toast.js";

export const ROOT_KEY = "quintara-comercial-v1";
export const BLOCKED_SAVE =
  "O aplicativo não conseguiu carregar os dados salvos. Exporte um backup e restaure um arquivo válido antes de continuar.";
export const SAVE_FAILED = "Não foi possível salvar neste aplicativo. Exporte um backup. Nenhuma alteração foi aplicada.";
export const STATUS_ERROR = "Não foi possível carregar o armazenamento local";
export const STATUS_SAVED = "Salvo neste aplicativo às ";
export const STATUS_IDLE = "Salvamento neste aplicativo · exporte backups para guardar seus dados";
export const RESTARTED = "A janela foi reiniciada depois de uma falha. Seus dados salvos foram preservados.";
// The query the host adds when it loads the page again after its process ended.
export const RESTARTED_QUERY = "restarted";

const timeFormat = new Intl.DateTimeFormat("pt-BR", { hour: "2-digit", minute: "2-digit", hour12: false });

/**
 * Starts the page: makes the store, loads the active business, attaches the listeners and
 * draws the area named by the address's fragment.
 *
 * @param {object} deps
 * @param {Document} deps.document
 * @param {Window} deps.window          location, scrolling and timers
 * @param {object} deps.storage         getItem / setItem / removeItem over text
 * @param {object} deps.rules           the rules object `Quintara`
 * @param {object} [deps.profile]       `QuintaraProfile`; absent: the root key and the rules' seed
 * @param {{now: () => Date}} [deps.clock]  the moment of a save, for the status line
 * @param {object} [deps.screens]       the exports of screens/index.js (see context.js)
 * @returns {import("./context.js").ScreenContext}
 */
export function startPage({ document, window, storage, rules, profile = null, clock = null, screens = {} }) {
  const now = clock?.now ?? (() => new Date());
  const rootKey = profile?.key ?? ROOT_KEY;
  const seed = profile?.seed ?? rules.seed;
  const screenTable = screens.screens ?? {};
  const actionTable = screens.actions ?? {};
  const changeTable = screens.changes ?? {};

  const main = document.getElementById("main");
  const navigation = document.getElementById("navigation");
  const status = document.getElementById("storage-status");
  const importFile = document.getElementById("import-file");
  const editor = createEditor(document);
  const toast = createToast(document.getElementById("toast"), window);

  let defaultBusinessLogo = "";
  const skeletonLogo = document.querySelector("img.commerce-logo");
  if (skeletonLogo) {
    defaultBusinessLogo = skeletonLogo.getAttribute("src") ?? "";
    skeletonLogo.remove();
  }

  const businessStore = rules.createBusinessStore(storage, rootKey, seed);
  let state;
  let storageProblem = false;
  try {
    state = businessStore.load().state;
  } catch {
    // The status line tells of the problem; the stored data stays untouched.
    state = seed();
    storageProblem = true;
  }
  let page = "dashboard";
  let period = initialPeriod(rules);
  let lastSave = "";

  function render() {
    if (screens.renderBusinessIdentity) screens.renderBusinessIdentity(ctx);
    else document.title = `Quintara · ${state.settings.business}`;
    navigation.innerHTML = areas.map(navigationLink).join("");
    const screen = screenTable[areaFor(page).screen];
    main.innerHTML = screen ? screen.render(ctx) : "";
    writeStatus();
    if (screen?.mount) screen.mount(ctx, main);
    bindPeriod();
  }

  function navigationLink(area) {
    const marks = area.key === page ? `class="nav-item active" aria-current="page"` : `class="nav-item"`;
    return `<a ${marks} href="#${area.key}">${icon(area.icon)}${area.label}</a>`;
  }

  function writeStatus() {
    if (storageProblem) {
      status.textContent = STATUS_ERROR;
      status.className = "storage-status storage-error";
    } else {
      status.textContent = lastSave ? STATUS_SAVED + lastSave : STATUS_IDLE;
      status.className = "storage-status";
    }
  }

  function commit(next, message) {
    rules.validateState(next);
    if (storageProblem) throw new Error(BLOCKED_SAVE);
    try {
      businessStore.save(next);
    } catch (failure) {
      throw Object.assign(new Error(messageOf(failure) || SAVE_FAILED), { remedy: remedyOf(failure) });
    }
    state = next;
    lastSave = timeFormat.format(now());
    render();
    if (message) toast(message);
  }

  function useBusiness(result) {
    state = result.state;
    storageProblem = false;
    lastSave = "";
    page = "dashboard";
    period = initialPeriod(rules);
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
    render();
    main.focus({ preventScroll: true });
    scrollToTop();
  }

  function bindPeriod() {
    const mode = main.querySelector("#period-mode");
    mode?.addEventListener("change", () => {
      period = changeMode(period, mode.value, rules);
      render();
    });
    for (const side of ["start", "end"]) {
      const input = main.querySelector(`#period-${side}`);
      input?.addEventListener("change", () => {
        const outcome = changeDate(period, side, input.value, rules);
        if (outcome.error) {
          toast(outcome.error, true);
          if (outcome.restore) input.value = period[side];
          return;
        }
        period = outcome.period;
        render();
      });
    }
  }

  // Runs a handler of the page's listeners; a failure, now or later, becomes an error toast.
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

  function onClick(event) {
    const origin = event.target instanceof window.Element ? event.target : event.target?.parentElement;
    if (!origin) return;
    // The area already shown keeps its fragment, so nothing is redrawn and the focus stays.
    if (origin.closest("a.nav-item[aria-current='page']")) {
      event.preventDefault();
      return;
    }
    const element = origin.closest("[data-action]");
    if (!element) return;
    const action = element.dataset.action;
    const handler = ownActions[action] ?? actionTable[action];
    if (!handler) return;
    if (element.tagName === "A") event.preventDefault();
    guarded(() => handler(ctx, element.dataset.id ?? "", element, event));
  }

  // Loading the page again reads every business afresh from storage: the remedy when another
  // window of the application changed the data this one holds.
  const ownActions = {
    close: () => editor.closeDialog(),
    "reload-data": () => window.location.reload(),
  };

  // After its process ended, the host loads the page again with a query that asks it to say so.
  // The address loses the query at once, so a later reload does not say it again.
  function announceRestart() {
    const query = new URLSearchParams(window.location.search);
    if (!query.has(RESTARTED_QUERY)) return;
    window.history.replaceState(null, "", window.location.pathname + window.location.hash);
    toast(RESTARTED);
  }

  function onChange(event) {
    const origin = event.target;
    if (!(origin instanceof window.Element)) return;
    for (const [attribute, handler] of Object.entries(changeTable)) {
      const element = origin.closest(`[${attribute}]`);
      if (element) guarded(() => handler(ctx, element, event));
    }
  }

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
    show: editor.show,
    closeDialog: editor.closeDialog,
    field,
    formFoot,
    onSubmit: editor.onSubmit,
    toast,
    render,
    navigate(key) {
      window.location.hash = key;
    },
    periodHTML: () => periodHTML(period),
    inPeriod: (record) => inPeriod(period, record),
    periodSales: () => state.sales.filter((sale) => inPeriod(period, sale)),
    useBusiness,
    kpi: (label, value, note, iconName, extra = "") => kpi(label, value, note, iconName, extra, profile?.kpiIcons),
  };

  document.addEventListener("click", onClick);
  document.addEventListener("change", onChange);
  document.getElementById("close-dialog").addEventListener("click", () => editor.closeDialog());
  if (screens.onImportFile) {
    importFile.addEventListener("change", (event) => guarded(() => screens.onImportFile(ctx, importFile, event)));
  }
  window.addEventListener("hashchange", navigated);

  page = areaFor(window.location.hash).key;
  render();
  announceRestart();
  return ctx;
}
