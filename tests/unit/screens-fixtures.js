// Small factories for the screens' tests: valid states built from plain records, the real
// rules object, and a screen context with the controller's operations reduced to recorders.

import { coreRules } from "../../frontend/domain/core-rules.js";
import { receivableRules } from "../../frontend/domain/receivable-rules.js";
import { storeMembers } from "../../frontend/store/index.js";
import { archiveRules } from "../../frontend/domain/archive-rules.js";
import { syncRules } from "../../frontend/sync/sync-rules.js";
import { html, kpi } from "../../frontend/app/builders.js";
import { applyCalls } from "../../frontend/app/change.js";

export const rules = Object.freeze({ ...coreRules, ...receivableRules, ...storeMembers, ...archiveRules, ...syncRules });

export const profile = Object.freeze({
  key: "quintara-comercial-v1",
  presentation: "modern",
  kpiIcons: { "Entradas no período": "income", "Saídas no período": "outgoing", "Saldo do período": "wallet" },
  notice: "Comece em Custos para configurar seu negócio.",
});

export function makeDirectProduct(fields = {}) {
  return {
    id: "product-1",
    name: "Bolo",
    type: "direct",
    price: 10,
    cost: 5,
    stock: 0,
    shelf: 0,
    recipe: [],
    additionalCosts: [],
    ...fields,
  };
}

export function makeOrder(fields = {}) {
  const items = fields.items ?? [
    { productId: "product-1", name: "Bolo", quantity: 1, origin: "stock", unitPrice: 10, unitCost: 5 },
  ];
  return {
    id: "order-1",
    date: "2024-03-01",
    total: 10,
    rate: 0,
    goal: 0,
    quantity: items.reduce((sum, item) => sum + item.quantity, 0),
    items,
    paymentMethod: "",
    ...fields,
  };
}

export function makeCash(fields = {}) {
  return { id: "cash-1", date: "2024-03-01", income: 10, outflow: 0, note: "", paymentMethod: "", ...fields };
}

/** A valid state; `settings` is merged into the defaults, other fields replace whole lists. */
export function makeState({ settings = {}, ...fields } = {}) {
  const state = {
    version: fields.customers ? 2 : 1,
    settings: { business: "Padaria", fees: 0, goal: 0, revenue: 0, expenses: [], deliveryFee: 0, ...settings },
    materials: [],
    products: [],
    sales: [],
    cash: [],
    ...fields,
  };
  return rules.validateState(state);
}

/** Day rows with movement on consecutive days of March 2024, entries growing by 10. */
export function cashDays(count) {
  return Array.from({ length: count }, (_, i) =>
    makeCash({ id: `cash-${i + 1}`, date: `2024-03-${String(i + 1).padStart(2, "0")}`, income: 10 * (i + 1) }),
  );
}

/**
 * A screen context over `state`. `calls` records what the screen asked of the controller;
 * `commit` validates like the real one and makes the state current.
 */
export function makeContext(state, overrides = {}) {
  const calls = { toasts: [], commits: [], opened: [], shown: [], closed: 0 };
  const ctx = {
    state,
    page: "dashboard",
    period: { mode: "all", start: "", end: "" },
    rules,
    profile,
    businessStore: { currentId: "primary" },
    defaultBusinessLogo: "",
    storageProblem: false,
    calls,
    commit(next, message) {
      rules.validateState(next);
      if (ctx.storageProblem) throw new Error("bloqueado");
      calls.commits.push({ next, message });
      ctx.state = next;
    },
    // The controller's change while the business does not sync: the rules run in turn, committed.
    change(steps, message, options) {
      ctx.commit(applyCalls(rules, ctx.state, steps), message, options);
    },
    toast(message, error = false) {
      calls.toasts.push({ message, error });
    },
    useBusiness(result) {
      calls.opened.push(result);
      ctx.state = result.state;
    },
    show(title, html, kicker) {
      calls.shown.push({ title, html, kicker });
    },
    closeDialog() {
      calls.closed += 1;
    },
    periodHTML: () => html`<div class="period-line"></div>`,
    periodSales: () => ctx.periodView().state.sales.filter((sale) => sale.date >= (ctx.period.start || "") && (!ctx.period.end || sale.date <= ctx.period.end)),
    // The real view over the store's readings (a test's store gives `readArchive`).
    periodView: (range = ctx.period) =>
      rules.archiveView(ctx.state, (entry) => ctx.businessStore.readArchive(entry), range.start, range.end),
    kpi: (label, value, note, icon, extra = "") => kpi(label, value, note, icon, extra, profile.kpiIcons),
    // The area's view state, as the controller keeps it between redraws.
    view: {},
    setView(patch) {
      ctx.view = { ...ctx.view, ...patch };
    },
    ...overrides,
  };
  return ctx;
}
