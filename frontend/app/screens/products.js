// The products screen (everything the business sells, with cost, prices, margin, status and the
// stock and shelf steppers) and the recipe cards screen, with their delete confirmations and
// restores. The product editor is product-editor.js; the restock editor restock.js.

import { cash, edit, empty, heading, html, icon, percent, button } from "../builders.js";
import { draw } from "../draw.js";
import { moreHTML, showMore, shownCount } from "../paging.js";
import { count, foldName, lowerName, quantity } from "../formats.js";
import { MAX } from "../../domain/limits.js";
import { counted } from "../../domain/counts.js";
import { keptFigures } from "../kept-figures.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Product} Product */

export const STEPPED = "Quantidade atualizada e salva.";
export const PRODUCT_GONE = "Produto não encontrado.";
export const RECIPE_GONE = "Ficha não encontrada.";
export const PRODUCT_DELETED = "Produto excluído. O histórico foi preservado.";
export const RECIPE_DELETED = "Ficha excluída. O histórico foi preservado.";
export const PRODUCT_RESTORED = "Produto restaurado.";
export const RECIPE_RESTORED = "Ficha e produto restaurados.";

export const FILTERS = Object.freeze([
  ["all", "Todos os produtos"],
  ["below", "Abaixo da meta"],
  ["recipe", "Com ficha"],
  ["direct", "Revenda"],
]);

/** @type {Record<string, string>} */
const BADGES = {
  "Preencher custos": "badge warning",
  "Revisar custos": "badge warning",
  "Abaixo da meta": "badge warning",
  "Sem preço": "badge neutral",
};

/**
 * The badge of a status text.
 * @param {string} status
 */
export function statusBadge(status) {
  return html`<span class="${BADGES[status] ?? "badge"}">${status}</span>`;
}

/**
 * The products screen's search: case folded under pt-BR rules, accents and spaces kept.
 * @param {unknown} name
 * @param {unknown} search
 */
export function productMatches(name, search) {
  return lowerName(name).includes(lowerName(search));
}

// Folding a name under pt-BR rules costs microseconds, which ten thousand products make into a
// pause on every keystroke of the search. A change replaces a product's record rather than
// editing it, so the folded name is kept beside the record, with the name it was folded from.
/** @type {WeakMap<object, { name: string, folded: string }>} */
const foldedNames = new WeakMap();

/** @param {{ name: string }} product */
function loweredName(product) {
  const kept = foldedNames.get(product);
  if (kept !== undefined && kept.name === product.name) return kept.folded;
  const folded = lowerName(product.name);
  foldedNames.set(product, { name: product.name, folded });
  return folded;
}
/**
 * The recipe cards' search: trimmed, accents and case folded.
 * @param {unknown} name
 * @param {unknown} search
 */
export function recipeMatches(name, search) {
  return foldName(name).includes(foldName(String(search).trim()));
}

/**
 * The active products that pass the search and the filter, in stored order.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} [search]
 * @param {string} [filter]
 */
export function visibleProducts(rules, state, search = "", filter = "all") {
  // An empty search keeps every product: no name need be folded to know it.
  const needle = lowerName(search);
  return rules.activeProducts(state).filter((product) => {
    if (needle !== "" && !loweredName(product).includes(needle)) return false;
    if (filter === "below") return rules.status(state, product) === "Abaixo da meta";
    if (filter === "recipe" || filter === "direct") return product.type === filter;
    return true;
  });
}

/**
 * The figures of one product row, as texts.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product} product
 */
export function productFigures(rules, state, product) {
  const cost = rules.costOf(state, product);
  const suggested = rules.suggested(state, product);
  const status = rules.status(state, product);
  return {
    cost: cash(cost),
    price: cash(product.price),
    suggested: suggested === null ? (cost === null ? "—" : "Revisar custos") : cash(suggested),
    margin: percent(rules.margin(state, product)),
    marginClass: status === "Abaixo da meta" ? "num negative" : "num positive",
    status,
  };
}

/**
 * One stepper: the place's count with its − and + buttons.
 * @param {Product} product
 * @param {"stock" | "shelf"} location
 */
export function inventoryControl(product, location) {
  const place = location === "stock" ? "estoque" : "prateleira";
  const Place = location === "stock" ? "Estoque" : "Prateleira";
  const value = product[location];
  return html`<div class="stepper" role="group" data-focus-group aria-label="${Place} de ${product.name}"><button type="button" class="icon-button stepper-button" data-action="inventory-adjust" data-id="${product.id}" data-location="${location}" data-delta="-1" aria-label="Diminuir ${place} de ${product.name}"${value <= 0 ? html` disabled` : ""}>−</button><span class="stepper-count" aria-label="Quantidade em ${place}">${count(value)}</span><button type="button" class="icon-button stepper-button" data-action="inventory-adjust" data-id="${product.id}" data-location="${location}" data-delta="1" aria-label="Aumentar ${place} de ${product.name}"${value >= MAX ? html` disabled` : ""}>+</button></div>`;
}

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product} product
 */
function productRow(rules, state, product) {
  const figures = productFigures(rules, state, product);
  return html`<tr data-key="${product.id}"><td><strong>${product.name}</strong><small class="cell-sub">${product.type === "recipe" ? "Ficha de ingredientes" : "Compra para revenda"}</small></td><td class="num">${figures.cost}</td><td class="num"><strong>${figures.price}</strong></td><td class="num">${figures.suggested}</td><td class="${figures.marginClass}">${figures.margin}</td><td>${statusBadge(figures.status)}</td><td class="num">${inventoryControl(product, "stock")}</td><td class="num">${inventoryControl(product, "shelf")}</td><td><div class="row-actions">${edit("edit-product", product.id, `Editar ${product.name}`)}<button type="button" class="icon-button danger" data-action="delete-product" data-id="${product.id}" aria-label="Excluir produto ${product.name}" title="Excluir produto">${icon("trash")}</button></div></td></tr>`;
}

/** @type {import("../paging.js").PagedList} */
const LIST = { name: "product", one: "produto", many: "produtos" };

/**
 * The product table for a search and filter, its first `asked` rows (at least a page), or the
 * empty state.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} [search]
 * @param {string} [filter]
 * @param {unknown} [asked]
 */
export function productRows(rules, state, search = "", filter = "all", asked = undefined) {
  const rows = visibleProducts(rules, state, search, filter);
  if (rows.length === 0) return empty("Nenhum produto encontrado", "Experimente outra busca ou cadastre um produto.");
  const shown = shownCount(asked, rows.length);
  return html`<div class="table-wrap" id="products-scroll"><table class="data-table compact-table"><thead><tr><th>Produto</th><th class="num">Custo/un.</th><th class="num">Anunciado</th><th class="num">Sugerido</th><th class="num">Margem</th><th>Situação</th><th class="num">Estoque</th><th class="num">Prateleira</th><th><span class="sr-only">Ações</span></th></tr></thead><tbody>${rows
    .slice(0, shown)
    .map((product) =>
      productRow(rules, state, product),
    )}</tbody></table></div>${moreHTML(LIST, shown, rows.length)}<div class="table-foot"><span>${counted(rows.length, "produto", "produtos")}</span><span class="table-foot-end">Custos e preços atuais não alteram vendas anteriores.</span></div>`;
}

/**
 * @param {string} title
 * @param {import("../../domain/costing.js").InventoryRow | null} row
 * @param {string[]} lines
 */
function stockCard(title, row, lines) {
  return html`<article class="kpi stock-card"><div class="kpi-label"><span>${title}</span>${row ? html`<span class="badge neutral">${count(row.count)} un.</span>` : ""}</div><strong class="kpi-value">${cash(row ? row.invested : null)}</strong>${lines.map((line) => html`<small class="kpi-note">${line}</small>`)}</article>`;
}

// The cards above the list value every product on hand, which costs more than the list's first
// page: the summary of a frozen state is kept for its next draw.
const inventorySummary = keptFigures((state, rules) => rules.inventorySummary(state));

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 */
function stockCards(rules, state) {
  const summary = inventorySummary(state, rules);
  return html`<section class="kpis stock-cards" aria-label="Valor das mercadorias">${stockCard("Em estoque", summary.stock, [`${cash(summary.stock.advertised)} em valor anunciado`])}${stockCard(
    "Na prateleira",
    summary.shelf,
    [`${cash(summary.shelf.advertised)} em valor anunciado`],
  )}<article class="kpi stock-card"><div class="kpi-label"><span>Custo do estoque disponível</span></div><strong class="kpi-value">${cash(summary.invested)}</strong><small class="kpi-note">${count(summary.count)} unidades · estoque e prateleira</small><small class="kpi-note">${cash(summary.advertised)} em valor anunciado</small></article></section>`;
}

/** @param {unknown} list */
function filled(list) {
  return Array.isArray(list) && list.length > 0;
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const { state, rules } = ctx;
  const search = ctx.view.search ?? "";
  const filter = ctx.view.filter ?? "all";
  const restore = filled(state.productTrash) || filled(state.recipeTrash);
  return html`${heading(
    "PRECIFICAÇÃO E ESTOQUE",
    "Seus produtos.",
    "Revenda ou produção: todos os itens em um só lugar.",
    "",
    "",
    html`${button("Tabela de preços", "price-list", false, "file")}${button("Reposição", "restock", true, "box")}${button("Novo produto", "product", true, "plus")}`,
  )}${restore ? html`<p class="restore-line"><button type="button" class="text-button" data-action="restore-product">Restaurar último produto excluído</button></p>` : ""}${stockCards(rules, state)}<section class="panel"><div class="panel-head toolbar"><input type="search" id="product-search" class="search" data-input="product-search" placeholder="Buscar produto..." aria-label="Buscar produto" autocomplete="off" value="${search}"><select id="product-filter" data-change="product-filter" aria-label="Filtrar produtos">${FILTERS.map(
    ([value, label]) => html`<option value="${value}"${value === filter ? html` selected` : ""}>${label}</option>`,
  )}</select></div><div id="products-table">${productRows(rules, state, search, filter, ctx.view.shown)}</div></section>`;
}

/**
 * Draws the first page of the products that pass the search and the filter now chosen.
 * @param {ScreenContext} ctx
 * @param {Record<string, unknown>} patch
 */
function redrawTable(ctx, patch) {
  ctx.setView({ ...patch, shown: undefined });
  const table = ctx.document.getElementById("products-table");
  if (table) draw(table, productRows(ctx.rules, ctx.state, ctx.view.search ?? "", ctx.view.filter ?? "all"));
}

/**
 * Lists the next page of the products that pass the search and the filter.
 * @param {ScreenContext} ctx
 */
function showMoreProducts(ctx) {
  const body = ctx.document.getElementById("products-table")?.querySelector("tbody");
  if (!body) return;
  const { rules, state } = ctx;
  const rows = visibleProducts(rules, state, ctx.view.search ?? "", ctx.view.filter ?? "all");
  const shown = showMore(
    LIST,
    body,
    rows.length,
    (from, to) => html`${rows.slice(from, to).map((product) => productRow(rules, state, product))}`,
  );
  ctx.setView({ shown });
}

/**
 * The inventory step: rule, commit, and the same search, filter, focus and scroll after the redraw.
 * @param {ScreenContext} ctx
 * @param {string} id
 * @param {HTMLElement} element
 */
export function adjustInventory(ctx, id, element) {
  const location = element.dataset.location;
  const delta = Number(element.dataset.delta);
  ctx.change([["adjustInventory", id, location, delta]], STEPPED, { keepView: true });
}

/**
 * Opens the product delete confirmation.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function deleteProductEditor(ctx, id) {
  const product = ctx.state.products.find((candidate) => candidate.id === id && candidate.archived !== true);
  if (!product) throw new Error(PRODUCT_GONE);
  const recipeNote = product.type === "recipe" ? " A ficha também será arquivada." : "";
  ctx.openEditor({
    title: "Excluir este produto?",
    kicker: "PRODUTOS",
    id: "product-delete-form",
    body: html`<p class="full">Deseja excluir <strong>${product.name}</strong>?</p><p class="full">Ele sairá da lista de Produtos e das novas vendas.${recipeNote} Ele deixará de compor os totais de estoque e prateleira. Os dados ficam arquivados para restauração; as vendas anteriores e o caixa serão preservados.</p><p class="form-tip full">Você pode desfazer pela opção “Restaurar último produto excluído”.</p>`,
    submitLabel: "Excluir produto",
    focus: "button[type='submit']",
    submit: () => changeOf(["deleteProduct", id]),
    message: PRODUCT_DELETED,
  });
}

/**
 * Opens the recipe card delete confirmation.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function deleteRecipeEditor(ctx, id) {
  const product = ctx.state.products.find(
    (candidate) => candidate.id === id && candidate.archived !== true && candidate.type === "recipe",
  );
  if (!product) throw new Error(RECIPE_GONE);
  ctx.openEditor({
    title: "Excluir esta ficha?",
    kicker: "FICHAS",
    id: "recipe-delete-form",
    body: html`<p class="full">Deseja excluir a ficha de <strong>${product.name}</strong>?</p><p class="full">O produto sairá da lista de Produtos e das novas vendas. Ele deixará de compor os totais de estoque e prateleira. A ficha e os saldos ficam arquivados para restauração; as vendas anteriores e o caixa serão preservados.</p><p class="form-tip full">Você pode desfazer pela opção “Restaurar última ficha excluída”.</p>`,
    submitLabel: "Excluir ficha",
    focus: "button[type='submit']",
    submit: () => changeOf(["deleteRecipe", id]),
    message: RECIPE_DELETED,
  });
}

// ── Recipe cards ────────────────────────────────────────────────────────────────────────

// Each ingredient line names its material by id; a page of cards over ten thousand materials
// would otherwise walk the list once per line. A frozen list is indexed once.
const materialIndex = keptFigures((/** @type {readonly any[]} */ materials) => {
  /** @type {Map<string, any>} */
  const index = new Map();
  for (const material of materials) if (!index.has(material.id)) index.set(material.id, material);
  return index;
});

/**
 * The material of an ingredient line, or undefined.
 * @param {BusinessState} state
 * @param {string} id
 */
function materialOf(state, id) {
  const { materials } = state;
  return Object.isFrozen(materials)
    ? materialIndex(materials).get(id)
    : materials.find((/** @type {{ id: string }} */ candidate) => candidate.id === id);
}
/**
 * The right side of an ingredient line: "250 g", "A preencher g (antes: 1.5 un)".
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {import("../../domain/types.js").CostLine} line
 */
export function ingredientAmount(rules, state, line) {
  const material = materialOf(state, line.materialId);
  const amount = line.quantity === null ? "A preencher" : quantity(line.quantity);
  const before = line.previousMeasure ? ` (antes: ${line.previousMeasure.quantity} ${line.previousMeasure.unit})` : "";
  return `${amount} ${material ? rules.materialBase(material) : ""}${before}`;
}

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product} product
 */
function recipeCard(rules, state, product) {
  const lines = product.recipe.length
    ? html`<ul class="ingredient-list">${product.recipe.map((line) => {
        const material = materialOf(state, line.materialId);
        return html`<li><span>${material ? material.name : "—"}</span><strong>${ingredientAmount(rules, state, line)}</strong></li>`;
      })}</ul>`
    : html`<p class="muted">Ficha em branco. Adicione os materiais e as quantidades quando estiver pronto.</p>`;
  return html`<article class="recipe-card panel" data-key="${product.id}" data-recipe-name="${product.name}"><div class="recipe-card-head">${icon("file")}<div class="row-actions">${edit("edit-product", product.id, `Editar ficha ${product.name}`)}<button type="button" class="icon-button danger" data-action="delete-recipe" data-id="${product.id}" aria-label="Excluir ficha ${product.name}" title="Excluir ficha">${icon("trash")}</button></div></div><h2>${product.name}</h2><p class="muted">${counted(product.recipe.length, "ingrediente", "ingredientes")} por unidade</p><div class="info-list"><div class="info-row"><span>Custo por produto</span><strong>${cash(rules.costOf(state, product))}</strong></div><div class="info-row"><span>Preço de venda</span><strong>${cash(product.price)}</strong></div></div><details class="ingredients"><summary aria-label="Ver ingredientes de ${product.name}"><span class="when-closed">Ver ingredientes</span><span class="when-open">Ocultar ingredientes</span></summary>${lines}</details></article>`;
}

/** @type {import("../paging.js").PagedList} */
const RECIPES = { name: "recipe", one: "ficha", many: "fichas" };

/**
 * The recipe cards that pass the search, in stored order.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} [search]
 */
export function keptRecipes(rules, state, search = "") {
  const cards = rules.activeProducts(state).filter((product) => product.type === "recipe");
  return String(search).trim() ? cards.filter((product) => recipeMatches(product.name, search)) : cards;
}

/**
 * The grid of the first `shown` of these cards, the empty state, and the line that lists more.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product[]} kept
 * @param {number} shown
 */
function recipeList(rules, state, kept, shown) {
  return html`<div class="recipe-grid">${kept.slice(0, shown).map((product) => recipeCard(rules, state, product))}</div><div id="recipe-search-empty"${kept.length > 0 ? html` hidden` : ""}>${empty("Nenhuma ficha encontrada", "Experimente outro nome na busca.")}</div>${moreHTML(RECIPES, shown, kept.length)}`;
}

/** @param {import("../context.js").ScreenContext} ctx */
export function renderRecipes(ctx) {
  const { state, rules } = ctx;
  const search = ctx.view.search ?? "";
  const any = rules.activeProducts(state).some((product) => product.type === "recipe");
  const restore = filled(state.recipeTrash)
    ? html`<p class="restore-line"><button type="button" class="text-button" data-action="restore-recipe">Restaurar última ficha excluída</button></p>`
    : "";
  const head = html`${heading(
    "PRODUÇÃO E SERVIÇOS",
    "Suas fichas de custo.",
    "Encontre o produto e abra os ingredientes quando precisar.",
    "recipe",
    "Nova ficha",
  )}${restore}`;
  if (!any) {
    return html`${head}${empty("Sua primeira ficha começa aqui", "Cadastre os materiais e adicione os componentes do produto.")}`;
  }
  const kept = keptRecipes(rules, state, search);
  return html`${head}<div class="panel-head toolbar"><input type="search" id="recipe-search" class="search" data-input="recipe-search" placeholder="Buscar ficha pelo nome..." aria-label="Buscar ficha pelo nome" autocomplete="off" value="${search}"><span id="recipe-count" class="muted" aria-live="polite">${counted(kept.length, "ficha", "fichas")}</span></div><div id="recipe-list">${recipeList(rules, state, kept, shownCount(ctx.view.shown, kept.length))}</div>`;
}

/**
 * Lists the first page of the cards whose name matches the search.
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} input
 */
export function filterRecipes(ctx, input) {
  const root = ctx.document.getElementById("main");
  const list = root?.querySelector("#recipe-list");
  if (!root || !list) return;
  ctx.setView({ search: input.value, shown: undefined });
  const kept = keptRecipes(ctx.rules, ctx.state, input.value);
  draw(list, recipeList(ctx.rules, ctx.state, kept, shownCount(undefined, kept.length)));
  const counter = root.querySelector("#recipe-count");
  if (counter) counter.textContent = counted(kept.length, "ficha", "fichas");
}

/**
 * Lists the next page of the cards that pass the search.
 * @param {ScreenContext} ctx
 */
function showMoreRecipes(ctx) {
  const grid = ctx.document.getElementById("recipe-list")?.querySelector(".recipe-grid");
  if (!grid) return;
  const { rules, state } = ctx;
  const kept = keptRecipes(rules, state, ctx.view.search ?? "");
  const shown = showMore(
    RECIPES,
    grid,
    kept.length,
    (from, to) => html`${kept.slice(from, to).map((product) => recipeCard(rules, state, product))}`,
  );
  ctx.setView({ shown });
}

export const recipes = { render: renderRecipes };

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "delete-product": (ctx, id) => deleteProductEditor(ctx, id),
  "delete-recipe": (ctx, id) => deleteRecipeEditor(ctx, id),
  "restore-product": (ctx) => ctx.change([["restoreLastProduct"]], PRODUCT_RESTORED),
  "restore-recipe": (ctx) => ctx.change([["restoreLastRecipe"]], RECIPE_RESTORED),
  "inventory-adjust": (ctx, id, element) => adjustInventory(ctx, id, element),
  "product-more": (ctx) => showMoreProducts(ctx),
  "recipe-more": (ctx) => showMoreRecipes(ctx),
};

/** @type {Record<string, ScreenInput>} */
export const inputs = {
  "product-search": (ctx, element) => redrawTable(ctx, { search: element.value }),
  "recipe-search": (ctx, element) => filterRecipes(ctx, element),
};

/** @type {Record<string, ScreenInput>} */
export const changeActions = {
  "product-filter": (ctx, element) => redrawTable(ctx, { filter: element.value }),
};
