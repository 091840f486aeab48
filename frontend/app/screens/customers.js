// The customers screen: what is owed and received on credit, and the searchable list of
// customers with their editor, delete and restore. The account and payment dialogs are in
// customer-account.js.

import { cash, edit, empty, field, heading, html, icon } from "../builders.js";
import { draw } from "../draw.js";
import { moreHTML, showMore, shownCount } from "../paging.js";
import { changedFields } from "../changed-fields.js";
import { problemsLine } from "./archive.js";
import { keptFigures } from "../kept-figures.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Customer} Customer */

export const CUSTOMER_NOT_FOUND = "Cliente não encontrado.";
export const CUSTOMER_OWES = "Este cliente tem saldo pendente. Quite ou corrija a conta antes de excluir.";
const OWES_TOOLTIP = "Cliente com saldo pendente: quite ou corrija a conta antes de excluir";
const collator = new Intl.Collator("pt-BR", { sensitivity: "base" });

/**
 * Text folded for search: accents removed and lower case under pt-BR rules.
 * @param {unknown} text
 */
export function fold(text) {
  return String(text ?? "")
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLocaleLowerCase("pt-BR");
}

// Sorting ten thousand customers by name under pt-BR rules and counting their credit sales
// would hold up every draw of the list; a frozen list is walked once.
const byName = keptFigures((/** @type {readonly any[]} */ customers) =>
  Object.freeze([...customers].sort((a, b) => collator.compare(a.name, b.name))),
);
const creditCounts = keptFigures((/** @type {readonly any[]} */ sales) => {
  /** @type {Map<string, number>} */
  const counts = new Map();
  for (const sale of sales) {
    if (sale.isCredit === true) counts.set(sale.customerId, (counts.get(sale.customerId) ?? 0) + 1);
  }
  return counts;
});

// What is owed and received, read over every customer and payment.
const creditSummary = keptFigures((state, rules) => rules.creditSummary(state));

/**
 * The customers kept by the search and the filter, in name order, with their balance and the
 * number of their credit sales (counted over `history`, the state with its archive years).
 * @param {Rules} rules @param {BusinessState} state @param {string} query @param {string} filter @param {BusinessState} [history]
 */
export function keptCustomers(rules, state, query, filter, history = state) {
  const wanted = fold(query.trim());
  const creditCount = creditCounts(history.sales);
  const archivedWanted = filter === "archived";
  return byName(state.customers ?? [])
    .filter((customer) => (customer.archived === true) === archivedWanted)
    .filter((customer) => wanted === "" || fold(`${customer.name} ${customer.phone ?? ""}`).includes(wanted))
    .map((customer) => ({
      customer,
      balance: rules.customerBalance(state, customer.id),
      sales: creditCount.get(customer.id) ?? 0,
    }))
    .filter(({ balance }) => (filter === "debt" ? balance > 0 : filter === "settled" ? balance === 0 : true));
}

/** @param {{customer: Customer, balance: number, sales: number}} row */
function rowHTML({ customer, balance, sales }) {
  const name = customer.name;
  const ledger = html`<button type="button" class="text-button" data-action="customer-ledger" data-id="${customer.id}" aria-label="Ver conta de ${name}">Ver conta</button>`;
  let change;
  if (customer.archived === true) {
    change = html`<button type="button" class="text-button" data-action="customer-restore" data-id="${customer.id}" aria-label="Restaurar cliente ${name}">Restaurar</button>`;
  } else {
    const owes = balance > 0;
    change = html`${edit("customer-edit", customer.id, `Editar cliente ${name}`)}<button type="button" class="icon-button danger" data-action="customer-delete" data-id="${customer.id}" aria-label="Excluir cliente ${name}" title="${owes ? OWES_TOOLTIP : "Excluir cliente"}"${owes && html` disabled`}>${icon("trash")}</button>`;
  }
  return html`<tr data-key="${customer.id}"><td><strong>${name}</strong></td><td>${customer.phone || "—"}</td><td class="num"><strong>${cash(balance)}</strong></td><td class="num">${sales}</td><td><div class="row-actions">${ledger}${change}</div></td></tr>`;
}

/** @type {import("../paging.js").PagedList} */
const LIST = { name: "customer", one: "cliente", many: "clientes" };

/**
 * The customer table for a search and a filter, its first `asked` rows (at least a page), or its empty state.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} [query]
 * @param {string} [filter]
 * @param {BusinessState} [history]
 * @param {unknown} [asked]
 */
export function customerRows(rules, state, query = "", filter = "all", history = state, asked = undefined) {
  const kept = keptCustomers(rules, state, query, filter, history);
  if (kept.length === 0) return empty("Nenhum cliente encontrado", "Cadastre um cliente ou ajuste a busca.");
  const shown = shownCount(asked, kept.length);
  return html`<div class="table-wrap"><table class="data-table customers-table"><thead><tr><th>Cliente</th><th>Telefone</th><th class="num">Saldo devedor</th><th class="num">Compras fiadas</th><th>Ações</th></tr></thead><tbody>${kept
    .slice(0, shown)
    .map(rowHTML)}</tbody></table></div>${moreHTML(LIST, shown, kept.length)}`;
}

const FILTERS = [
  ["all", "Todos os clientes"],
  ["debt", "Com saldo pendente"],
  ["settled", "Sem saldo pendente"],
  ["archived", "Clientes excluídos"],
];

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const { rules, state } = ctx;
  const view = ctx.periodView({ start: "", end: "" });
  const search = ctx.view.search ?? "";
  const filter = ctx.view.filter ?? "all";
  const summary = creditSummary(state, rules);
  // What was received over the whole history; what is owed is the live state's.
  const received = view.state === state ? summary.received : creditSummary(view.state, rules).received;
  const restore =
    (state.customerTrash ?? []).length > 0 &&
    html` <button type="button" class="text-button" data-action="customer-restore-last">Restaurar último cliente excluído</button>`;
  const figures = [
    ctx.kpi(
      "Total a receber — Fiado",
      cash(summary.outstanding),
      "Saldo pendente de todos os clientes",
      "users",
      "accent",
    ),
    ctx.kpi("Clientes com saldo pendente", String(summary.debtors), "Todas as datas", "users"),
    ctx.kpi("Recebido de fiado", cash(received), "Pagamentos ativos de todas as datas", "income"),
  ];
  return html`${heading(
    "CLIENTES E FIADO",
    "Clientes e contas.",
    "Compras fiadas, pagamentos e saldos em um só lugar.",
    "customer-new",
    "Novo cliente",
  )}${problemsLine(view)}<section class="kpis kpis-three" aria-label="Indicadores de fiado">${figures}</section><section class="panel customers-panel"><div class="table-toolbar"><input type="search" id="customer-search" placeholder="Buscar nome ou telefone..." aria-label="Buscar cliente por nome ou telefone" value="${search}"><select id="customer-filter" aria-label="Filtrar clientes">${FILTERS.map(
    ([value, label]) => html`<option value="${value}"${value === filter && html` selected`}>${label}</option>`,
  )}</select></div><div id="customer-table">${customerRows(rules, state, search, filter, view.state, ctx.view.shown)}</div><div class="table-foot"><span>Clientes com saldo pendente não podem ser excluídos. Compras e pagamentos de clientes excluídos ficam no histórico.${restore}</span></div></section>`;
}

// The search boxes already bound: a redraw in place keeps the box, and its listener with it.
const bound = new WeakSet();

/**
 * Lists the next page of the customers that pass the search and the filter.
 * @param {ScreenContext} ctx
 */
function showMoreCustomers(ctx) {
  const body = ctx.document.getElementById("customer-table")?.querySelector("tbody");
  if (!body) return;
  const { rules, state } = ctx;
  const history = ctx.periodView({ start: "", end: "" }).state;
  const kept = keptCustomers(rules, state, ctx.view.search ?? "", ctx.view.filter ?? "all", history);
  const shown = showMore(LIST, body, kept.length, (from, to) => html`${kept.slice(from, to).map(rowHTML)}`);
  ctx.setView({ shown });
}

/**
 * Binds the search box and the filter, which redraw only the table.
 * @param {ScreenContext} ctx
 * @param {HTMLElement} main
 */
export function mount(ctx, main) {
  const search = /** @type {HTMLInputElement} */ (main.querySelector("#customer-search"));
  const filter = /** @type {HTMLSelectElement} */ (main.querySelector("#customer-filter"));
  const table = /** @type {HTMLElement} */ (main.querySelector("#customer-table"));
  if (bound.has(search)) return;
  bound.add(search);
  const redraw = () => {
    ctx.setView({ search: search.value, filter: filter.value, shown: undefined });
    draw(
      table,
      customerRows(ctx.rules, ctx.state, search.value, filter.value, ctx.periodView({ start: "", end: "" }).state),
    );
  };
  search.addEventListener("input", redraw);
  filter.addEventListener("change", redraw);
}

// ------------------------------------------------------------- dialogs

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 */
function activeCustomer(ctx, id) {
  const customer = (ctx.state.customers ?? []).find((candidate) => candidate.id === id);
  if (!customer || customer.archived === true) throw new Error(CUSTOMER_NOT_FOUND);
  return customer;
}

/**
 * The customer editor, for a new customer (no id) or an existing one.
 * @param {ScreenContext} ctx
 * @param {string} [id]
 */
export function customerEditor(ctx, id) {
  const customer = id ? (ctx.state.customers ?? []).find((candidate) => candidate.id === id) : undefined;
  if (id && !customer) throw new Error(CUSTOMER_NOT_FOUND);
  const values = customer ?? { name: "", phone: "", note: "" };
  const body = html`${[
    field("Nome do cliente", "name", values.name, "text", 'required maxlength="100" autocomplete="name"'),
    field("Telefone (opcional)", "phone", values.phone ?? "", "tel", 'maxlength="30" autocomplete="tel"'),
    field("Observações (opcional)", "note", values.note ?? "", "text", 'maxlength="300"'),
  ]}<p class="form-tip">O cadastro identifica a conta. Para acrescentar uma compra, marque os produtos em uma venda e selecione Fiado.</p>`;
  ctx.openEditor({
    title: customer ? "Editar cliente" : "Novo cliente",
    kicker: "CADASTRO",
    id: "customer-form",
    body,
    submitLabel: "Salvar cliente",
    submit: (input) => changeOf(["saveCustomer", customer ? changedFields(input, customer) : input, customer?.id]),
    message: "Cliente salvo.",
  });
}

/**
 * The delete confirmation of a customer who owes nothing.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function customerDeleteEditor(ctx, id) {
  const customer = activeCustomer(ctx, id);
  if (ctx.rules.customerBalance(ctx.state, id) > 0) throw new Error(CUSTOMER_OWES);
  const body = html`<p class="full">Deseja excluir <strong>${customer.name}</strong>?</p><p class="form-tip">Ele sairá da lista de clientes ativos e das novas compras fiadas. Compras e pagamentos serão preservados no histórico. Você poderá restaurar o cadastro pela opção Clientes excluídos.</p>`;
  ctx.openEditor({
    title: "Excluir este cliente?",
    kicker: "CLIENTES",
    id: "customer-delete-form",
    body,
    submitLabel: "Excluir cliente",
    submit: () => changeOf(["deleteCustomer", id]),
    message: "Cliente excluído. O histórico foi preservado e o cadastro pode ser restaurado.",
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "customer-new": (ctx) => customerEditor(ctx),
  "customer-edit": (ctx, id) => customerEditor(ctx, id),
  "customer-delete": (ctx, id) => customerDeleteEditor(ctx, id),
  "customer-restore": (ctx, id) => ctx.change([["restoreCustomer", id]], "Cliente restaurado."),
  "customer-restore-last": (ctx) => ctx.change([["restoreCustomer"]], "Cliente restaurado."),
  "customer-more": (ctx) => showMoreCustomers(ctx),
};
