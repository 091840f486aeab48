// The product editor: one form for a resale product (purchase, unit cost, additional costs per
// unit sold) and for a recipe product (components per unit made), with a preview of the cost,
// suggested price and margin computed as the products screen computes them.

import { cash, field, html, icon, percent } from "../builders.js";
import { draw, drawAfter } from "../draw.js";
import { foldName, quantity, readNumber } from "../formats.js";
import { changedFields } from "../changed-fields.js";
import { changeOf } from "../change.js";
import { FieldError, checkAmount, checkCount, readField } from "../field-checks.js";
import { decimalFormat } from "../../domain/decimal-format.js";
import { NAME_LIMIT } from "../../domain/limits.js";
import { nameKey } from "../../domain/names.js";
import { sortedMaterials } from "./materials.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Product} Product */
/** @typedef {import("../../domain/types.js").Material} Material */
/** @typedef {import("../../domain/types.js").CostLine} CostLine */
/** @typedef {Omit<Product, "id"> & {id?: string}} EditedProduct  a stored product, or a new one */

export const NAME_EMPTY = "Informe o nome do produto.";
export const NAME_TAKEN = "Já existe um produto com esse nome.";
export const EXTRA_WITHOUT_MATERIAL = "Selecione o material de cada custo adicional ou remova as linhas vazias.";
export const COMPONENT_WITHOUT_MATERIAL = "Selecione o ingrediente de cada linha ou remova as linhas vazias.";
export const NO_MATERIALS = "Cadastre um material primeiro.";
export const NO_EXTRA_MATERIALS = "Cadastre os itens em Materiais primeiro.";
export const SAVED = "Produto atualizado. O histórico de vendas foi preservado.";
export const CREATED = "Produto cadastrado.";
export const PRICE_REQUIRED = "Informe o preço anunciado, de pelo menos R$ 0,01.";
export const COST_NEGATIVE = "Preencha “Custo da compra por unidade (R$)” com um valor de R$ 0,00 ou mais.";
export const TOTAL_MISSING =
  "Preencha “Valor total pago na compra (R$)”: com a quantidade comprada, informe também quanto pagou por ela.";
export const QUANTITY_MISSING =
  "Preencha “Quantidade comprada (unidades)”: com o valor total pago, informe também quantas unidades comprou.";
export const NOT_FOUND = "Produto não encontrado.";

const fourDecimals = decimalFormat({ maximumFractionDigits: 4, useGrouping: false });

const LISTS = {
  recipe: {
    rows: "ingredient-rows",
    none: "Selecione um ingrediente",
    summaryLabel: "Escolher ingrediente",
    search: ["Buscar ingrediente...", "Buscar ingrediente"],
    box: "Material do componente",
    amount: "Quantidade do componente",
    remove: "Remover componente",
  },
  extra: {
    rows: "additional-cost-rows",
    none: "Selecione um material",
    summaryLabel: "Escolher custo adicional",
    search: ["Buscar material...", "Buscar material adicional"],
    box: "Material do custo adicional",
    amount: "Quantidade adicional por unidade",
    remove: "Remover custo adicional",
  },
};

/**
 * The tooltip of a line whose material changed base unit.
 * @param {import("../../domain/types.js").PreviousMeasure | null | undefined} measure
 */
export function previousMeasureTip(measure) {
  return measure ? `Antes: ${measure.quantity} ${measure.unit}. Informe a quantidade na nova unidade.` : "";
}

/**
 * One component or additional-cost line; `line` is a stored line or an empty one.
 * @param {Rules} rules
 * @param {Material[]} materials
 * @param {"recipe" | "extra"} kind
 * @param {CostLine} [line]
 */
export function lineMarkup(rules, materials, kind, line = { materialId: "", quantity: null }) {
  const texts = LISTS[kind];
  const material = materials.find((candidate) => candidate.id === line.materialId) ?? null;
  const measure = line.previousMeasure ? JSON.stringify(line.previousMeasure) : "";
  return html`<div class="cost-line" data-list="${kind}"${measure ? html` data-previous-measure="${measure}"` : ""}><details class="picker"${material ? "" : html` open`}><summary title="${texts.summaryLabel}">${material ? material.name : texts.none}</summary><div class="picker-panel"><input type="search" class="picker-search" data-input="picker-search" placeholder="${texts.search[0]}" aria-label="${texts.search[1]}" autocomplete="off"><select class="picker-box" size="5" data-change="picker-choose" aria-label="${texts.box}"><option value="">${texts.none}</option>${sortedMaterials(
    materials,
  ).map(
    (option) =>
      html`<option value="${option.id}"${option.id === line.materialId ? html` selected` : ""}>${option.name}</option>`,
  )}</select><p class="picker-none" hidden>Nenhum ingrediente encontrado.</p></div></details><input type="text" inputmode="decimal" class="line-quantity" name="line-quantity" placeholder="Qtd." aria-label="${texts.amount}" value="${line.quantity === null ? "" : quantity(line.quantity)}" autocomplete="off"><span class="line-unit" title="${previousMeasureTip(line.previousMeasure)}">${material ? rules.materialBase(material) : ""}</span><button type="button" class="icon-button line-remove" data-action="line-remove" aria-label="${texts.remove}" title="${texts.remove}">${icon("close")}</button></div>`;
}

/** @param {number | null | undefined} value */
function numberText(value) {
  return value === null || value === undefined ? "" : quantity(value);
}

/**
 * @param {ScreenContext} ctx
 * @param {EditedProduct} product
 */
function productFields(ctx, product) {
  const { rules, state } = ctx;
  const typeOptions = [
    ["direct", "Compra para revenda"],
    ["recipe", "Produto com ficha"],
  ];
  return html`${field("Nome do produto", "name", product.name, "text", { required: true, maxlength: NAME_LIMIT, autocomplete: "off" })}<div class="field"><label for="f-type">Tipo de cadastro</label><select id="f-type" name="type">${typeOptions.map(
    ([value, label]) =>
      html`<option value="${value}"${value === product.type ? html` selected` : ""}>${label}</option>`,
  )}</select></div>${field("Quantidade comprada (unidades)", "purchaseQuantity", numberText(product.purchaseQuantity), "text", { inputmode: "numeric", autocomplete: "off" })}${field(
    "Valor total pago na compra (R$)",
    "purchaseTotal",
    numberText(product.purchaseTotal),
    "text",
    { inputmode: "decimal", autocomplete: "off" },
  )}${field(
    product.type === "recipe" ? "Custo por unidade (R$)" : "Custo da compra por unidade (R$)",
    "cost",
    numberText(product.cost),
    "text",
    {
      inputmode: "decimal",
      autocomplete: "off",
    },
  )}${field("Preço anunciado (R$)", "price", product.price ? quantity(product.price) : "", "text", { inputmode: "decimal", autocomplete: "off" })}${field(
    "Disponível em estoque",
    "stock",
    String(product.stock),
    "text",
    { inputmode: "numeric", autocomplete: "off" },
  )}${field("Disponível na prateleira", "shelf", String(product.shelf), "text", { inputmode: "numeric", autocomplete: "off" })}<p id="purchase-tip" class="form-tip full">Informe quantidade e total pago para calcular o custo por unidade. Ex.: 12 unidades por R$ 44. Esses campos não alteram o estoque nem lançam saídas no caixa. Para informar o custo unitário diretamente, deixe ambos em branco.</p><div id="recipe-fields" class="full"><div class="form-section"><strong>Componentes por produto</strong><button type="button" class="text-button" id="add-ingredient" data-action="add-ingredient">Adicionar componente</button></div><div id="ingredient-rows" class="cost-lines">${product.recipe.map(
    (line) => lineMarkup(rules, state.materials, "recipe", line),
  )}</div><p class="form-tip">Informe as quantidades de uso em g, ml, unidades ou horas. O custo permanece pendente enquanto faltar a quantidade ou o preço de algum material.</p></div><div id="additional-cost-fields" class="full"><div class="form-section"><strong>Custos adicionais por unidade vendida</strong><button type="button" class="text-button" id="add-additional-cost" data-action="add-additional-cost">Adicionar custo</button></div><p class="form-tip">Selecione itens de Materiais, como etiqueta, sacola ou embalagem, e informe a quantidade usada para cada unidade vendida. Esses custos somam ao custo de compra. Sacola compartilhada por um pedido não deve ser cobrada inteira em cada peça. Não há baixa automática dos materiais nem lançamento no caixa.</p><div id="additional-cost-rows" class="cost-lines">${(
    product.additionalCosts ?? []
  ).map((line) =>
    lineMarkup(rules, state.materials, "extra", line),
  )}</div></div><div id="product-preview" class="product-preview full" aria-live="polite"></div>`;
}

/**
 * Reads one list's lines from the form: material, quantity (null when empty) and the earlier measure.
 * @param {ParentNode} form
 * @param {"recipe" | "extra"} kind
 * @param {boolean} strict
 */
function readLines(form, kind, strict) {
  return [...form.querySelectorAll(`.cost-line[data-list="${kind}"]`)].map((row) => {
    const box = /** @type {HTMLSelectElement} */ (row.querySelector(".picker-box"));
    const typed = /** @type {HTMLInputElement} */ (row.querySelector(".line-quantity"));
    const label = `“${typed.getAttribute("aria-label")}”`;
    const amount = strict ? readField(typed.value, label, { field: typed, example: "12,5" }) : lenient(typed.value);
    if (strict && amount !== null && amount < 0.0001)
      throw new FieldError(`Preencha ${label} com pelo menos 0,0001.`, typed);
    /** @type {Record<string, any>} */
    const line = { materialId: box.value, quantity: amount };
    const measure = row.getAttribute("data-previous-measure");
    if (amount === null && measure) line.previousMeasure = JSON.parse(measure);
    return line;
  });
}

/**
 * @param {HTMLFormElement} form
 * @param {string} name
 */
function value(form, name) {
  return /** @type {HTMLInputElement} */ (form.elements.namedItem(name)).value;
}

/** @param {unknown} text */
function lenient(text) {
  try {
    return readNumber(text);
  } catch {
    return null;
  }
}

/**
 * The figures of the preview for a candidate product, as the products screen shows them.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product} candidate a product as the form describes it
 */
export function previewFigures(rules, state, candidate) {
  const cost = rules.costOf(state, candidate);
  const suggested = rules.suggested(state, candidate);
  return {
    costLabel: candidate.type === "recipe" ? "Custo por unidade" : "Custo total por unidade",
    cost: cash(cost),
    suggested: suggested === null ? (cost === null ? "—" : "Revisar custos") : cash(suggested),
    margin: percent(rules.margin(state, candidate)),
    rawCost: cost,
  };
}

/**
 * The cost field's text for a purchase: the unit cost to four decimals without trailing zeros.
 * @param {Rules} rules
 * @param {string} quantityText
 * @param {string} totalText
 */
export function purchaseCostText(rules, quantityText, totalText) {
  try {
    const unit = rules.purchaseUnitCost(lenient(quantityText), lenient(totalText));
    return unit === null ? "" : fourDecimals.format(unit);
  } catch {
    // A refused pair empties the cost field; saving then shows the refusal.
    return "";
  }
}

/**
 * Runs the preview over the open form (see the editor's rules for the cost field).
 * @param {ScreenContext} ctx
 * @param {HTMLFormElement} form
 * @param {{stock: number, shelf: number, recipe: CostLine[]}} base
 */
export function refreshPreview(ctx, form, base) {
  const { rules, state } = ctx;
  const recipe = value(form, "type") === "recipe";
  /** @param {string} id */
  const byId = (id) => /** @type {HTMLElement} */ (form.querySelector(`#${id}`));
  byId("recipe-fields").hidden = !recipe;
  byId("additional-cost-fields").hidden = recipe;
  byId("purchase-tip").hidden = recipe;
  const costLabel = form.querySelector("label[for='f-cost']");
  if (costLabel) costLabel.textContent = recipe ? "Custo por unidade (R$)" : "Custo da compra por unidade (R$)";
  const purchaseQuantity = /** @type {HTMLInputElement} */ (form.elements.namedItem("purchaseQuantity"));
  const purchaseTotal = /** @type {HTMLInputElement} */ (form.elements.namedItem("purchaseTotal"));
  const costInput = /** @type {HTMLInputElement} */ (form.elements.namedItem("cost"));
  for (const input of [purchaseQuantity, purchaseTotal]) {
    /** @type {HTMLElement} */ (input.closest(".field")).hidden = recipe;
    input.disabled = recipe;
  }
  const hasPurchase = !recipe && (purchaseQuantity.value.trim() !== "" || purchaseTotal.value.trim() !== "");
  purchaseQuantity.required = hasPurchase;
  purchaseTotal.required = hasPurchase;
  costInput.readOnly = recipe || hasPurchase;
  if (hasPurchase) costInput.value = purchaseCostText(rules, purchaseQuantity.value, purchaseTotal.value);
  for (const row of form.querySelectorAll(".cost-line")) {
    const box = /** @type {HTMLSelectElement} */ (row.querySelector(".picker-box"));
    const material = state.materials.find((candidate) => candidate.id === box.value);
    /** @type {HTMLElement} */ (row.querySelector(".line-unit")).textContent = material
      ? rules.materialBase(material)
      : "";
    const active = (row.getAttribute("data-list") === "recipe") === recipe;
    for (const input of row.querySelectorAll("input, select"))
      /** @type {HTMLInputElement} */ (input).disabled = !active;
  }
  const components = readLines(form, "recipe", false);
  const extras = readLines(form, "extra", false).map((line) =>
    line.materialId ? line : { materialId: "", quantity: null },
  );
  const candidate = {
    ...base,
    type: recipe ? "recipe" : "direct",
    cost: lenient(costInput.value),
    price: lenient(value(form, "price")) ?? 0,
    recipe: components.some((line) => !line.materialId) ? [] : components,
    additionalCosts: extras,
  };
  if (recipe) candidate.cost = null;
  const figures = previewFigures(rules, state, /** @type {Product} */ (/** @type {unknown} */ (candidate)));
  if (recipe) costInput.value = figures.rawCost === null ? "" : quantity(rules.money(figures.rawCost));
  draw(
    byId("product-preview"),
    html`<div class="info-row"><span>${figures.costLabel}</span><strong>${figures.cost}</strong></div><div class="info-row"><span>Preço sugerido</span><strong>${figures.suggested}</strong></div><div class="info-row"><span>Margem atual</span><strong>${figures.margin}</strong></div>`,
  );
}

/**
 * @param {string} text
 * @param {"stock" | "shelf"} field
 */
function wholeCount(text, field) {
  const label = field === "stock" ? "“Disponível em estoque”" : "“Disponível na prateleira”";
  return checkCount(text, label, { field, min: 0 });
}

/**
 * The call of the rule `saveProduct` that saves the product the form describes, or the editor's
 * refusal. The form's values are read and checked here; the rule gets, for a stored product,
 * only the fields that differ from the product the editor opened on.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Product | null | undefined} previous the stored product, or null
 * @param {HTMLFormElement} form
 */
export function productCall(rules, state, previous, form) {
  const name = value(form, "name").trim();
  if (name === "") throw new FieldError(NAME_EMPTY, "name");
  const key = nameKey(name);
  if (state.products.some((product) => product.id !== previous?.id && nameKey(product.name) === key)) {
    throw new FieldError(NAME_TAKEN, "name");
  }
  const type = value(form, "type") === "recipe" ? "recipe" : "direct";
  const components = type === "recipe" ? readLines(form, "recipe", true) : [];
  const extras = type === "direct" ? readLines(form, "extra", true) : [];
  /** @param {string} kind */
  const unpicked = (kind) =>
    [...form.querySelectorAll(`.cost-line[data-list="${kind}"] .picker-box`)].find(
      (box) => !(/** @type {HTMLSelectElement} */ (box).value),
    ) ?? "";
  if (extras.some((line) => !line.materialId)) throw new FieldError(EXTRA_WITHOUT_MATERIAL, unpicked("extra"));
  if (components.some((line) => !line.materialId)) throw new FieldError(COMPONENT_WITHOUT_MATERIAL, unpicked("recipe"));
  const price = readField(value(form, "price"), "“Preço anunciado (R$)”", { field: "price" });
  if (price === null || price < 0.01) throw new FieldError(PRICE_REQUIRED, "price");
  /** @type {Record<string, any>} */
  const record = { name, type, cost: null };
  if (type === "direct") {
    const typedQuantity = value(form, "purchaseQuantity").trim();
    const typedTotal = value(form, "purchaseTotal").trim();
    // The two purchase fields go together: one without the other is named, not left to the rule.
    if (typedQuantity !== "" && typedTotal === "") throw new FieldError(TOTAL_MISSING, "purchaseTotal");
    if (typedQuantity === "" && typedTotal !== "") throw new FieldError(QUANTITY_MISSING, "purchaseQuantity");
    const purchaseQuantity =
      typedQuantity === ""
        ? null
        : checkCount(typedQuantity, "“Quantidade comprada (unidades)”", { field: "purchaseQuantity" });
    const purchaseTotal =
      typedTotal === ""
        ? null
        : checkAmount(typedTotal, "“Valor total pago na compra (R$)”", { field: "purchaseTotal" });
    if (purchaseQuantity !== null) {
      record.cost = rules.purchaseUnitCost(purchaseQuantity, purchaseTotal);
    } else {
      record.cost = readField(value(form, "cost"), "“Custo da compra por unidade (R$)”", { field: "cost" });
      if (record.cost !== null && record.cost < 0) throw new FieldError(COST_NEGATIVE, "cost");
    }
    record.purchaseQuantity = purchaseQuantity;
    record.purchaseTotal = purchaseTotal;
  }
  record.price = price;
  record.stock = wholeCount(value(form, "stock"), "stock");
  record.shelf = wholeCount(value(form, "shelf"), "shelf");
  record.recipe = components;
  if (type === "direct") record.additionalCosts = extras;
  /** @type {import("../change.js").Call} */
  const call = previous ? ["saveProduct", previous.id, changedFields(record, previous)] : ["saveProduct", null, record];
  return call;
}

/**
 * Opens the product editor on a stored product (id), or on a new one (`recipe` makes it a recipe product).
 * @param {ScreenContext} ctx
 * @param {string} [id]
 * @param {boolean} [recipe]
 */
export function productEditor(ctx, id = "", recipe = false) {
  const previous = id ? ctx.state.products.find((product) => product.id === id && product.archived !== true) : null;
  if (id && !previous) throw new Error(NOT_FOUND);
  /** @type {EditedProduct} */
  const product = previous ?? {
    name: "",
    type: recipe ? "recipe" : "direct",
    cost: null,
    price: 0,
    stock: 0,
    shelf: 0,
    recipe: [],
    additionalCosts: [],
  };
  ctx.openEditor({
    title: previous ? "Editar produto" : recipe ? "Nova ficha de custo" : "Novo produto",
    id: "product-form",
    body: productFields(ctx, product),
    submitLabel: previous ? "Salvar alterações" : "Salvar produto",
    read: (form) => form,
    submit: (form) => changeOf(productCall(ctx.rules, ctx.state, previous, form)),
    message: previous ? SAVED : CREATED,
  });
  const form = /** @type {HTMLFormElement} */ (ctx.document.getElementById("product-form"));
  form.setAttribute("data-input", "product-preview");
  form.setAttribute("data-change", "product-preview");
  form.dataset.productId = previous?.id ?? "";
  form.addEventListener("keydown", (event) => pickerKey(ctx, event));
  form.addEventListener("click", (event) => pickerClick(ctx, event));
  refreshPreview(ctx, form, product);
}

/** @param {ScreenContext} ctx */
function openForm(ctx) {
  return /** @type {HTMLFormElement | null} */ (ctx.document.getElementById("product-form"));
}

/**
 * @param {ScreenContext} ctx
 * @param {HTMLFormElement} form
 */
function baseOf(ctx, form) {
  const id = form.dataset.productId;
  return (id && ctx.state.products.find((product) => product.id === id)) || { stock: 0, shelf: 0, recipe: [] };
}

/** @param {ScreenContext} ctx */
function refresh(ctx) {
  const form = openForm(ctx);
  if (form) refreshPreview(ctx, form, baseOf(ctx, form));
}

/**
 * @param {ScreenContext} ctx
 * @param {"recipe" | "extra"} kind
 * @param {string} refusal
 */
function addLine(ctx, kind, refusal) {
  if (ctx.state.materials.length === 0) throw new Error(refusal);
  const rows = ctx.document.getElementById(LISTS[kind].rows);
  if (!rows) return;
  drawAfter(rows, lineMarkup(ctx.rules, ctx.state.materials, kind));
  /** @type {HTMLElement | null} */ (rows.lastElementChild?.querySelector(".picker-search") ?? null)?.focus();
  refresh(ctx);
}

// Every option of each picker, kept so that a search can take the others out of the list and
// bring them back: a hidden option is still reached by the arrow keys in some engines.
/** @type {WeakMap<HTMLSelectElement, HTMLOptionElement[]>} */
const pickerOptions = new WeakMap();

/**
 * Narrows a picker's list to the options its search box matches, accents and case folded.
 * @param {HTMLInputElement} search
 */
export function filterPicker(search) {
  const panel = search.closest(".picker-panel");
  const box = /** @type {HTMLSelectElement | null} */ (panel?.querySelector(".picker-box") ?? null);
  if (!panel || !box) return;
  if (!pickerOptions.has(box)) pickerOptions.set(box, [...box.options]);
  const query = foldName(search.value.trim());
  const [none, ...options] = /** @type {HTMLOptionElement[]} */ (pickerOptions.get(box));
  const matches = options.filter((option) => foldName(option.textContent).includes(query));
  box.replaceChildren(none, ...matches);
  /** @type {HTMLElement} */ (panel.querySelector(".picker-none")).hidden = matches.length > 0;
}

/**
 * Shows the picker's choice in its summary; `close` folds the picker once something is chosen.
 * @param {ScreenContext} ctx
 * @param {HTMLSelectElement} box
 * @param {boolean} [close]
 */
function choose(ctx, box, close = false) {
  const picker = box.closest("details");
  const kind = box.closest(".cost-line")?.getAttribute("data-list") === "extra" ? "extra" : "recipe";
  const chosen = box.selectedOptions[0];
  const summary = picker?.querySelector("summary");
  if (summary) summary.textContent = box.value && chosen ? chosen.textContent : LISTS[kind].none;
  if (close && box.value && picker) {
    picker.open = false;
    /** @type {HTMLElement | null} */ (box.closest(".cost-line")?.querySelector(".line-quantity") ?? null)?.focus();
  }
  refresh(ctx);
}

/**
 * The picker by keyboard: in the search box the arrows move the highlight among the matches and
 * the focus stays there; Enter, there or in the list, takes the highlighted material and goes on
 * to its quantity instead of submitting the whole form.
 * @param {ScreenContext} ctx
 * @param {KeyboardEvent} event
 */
function pickerKey(ctx, event) {
  const target = /** @type {HTMLElement} */ (event.target);
  if (!target.matches?.(".picker-search, .picker-box")) return;
  const box = /** @type {HTMLSelectElement | null} */ (
    target.closest(".picker-panel")?.querySelector(".picker-box") ?? null
  );
  if (!box) return;
  if (event.key === "Enter") {
    event.preventDefault();
    if (box.value) choose(ctx, box, true);
    return;
  }
  const step = /** @type {Record<string, number>} */ ({ ArrowDown: 1, ArrowUp: -1 })[event.key];
  if (!step || !target.matches(".picker-search")) return;
  event.preventDefault();
  const last = box.options.length - 1;
  if (last < 1) return;
  // Index 0 is "Selecione…"; the matches follow it.
  const from = box.selectedIndex < 1 ? (step > 0 ? 0 : last + 1) : box.selectedIndex;
  box.selectedIndex = Math.min(last, Math.max(1, from + step));
  choose(ctx, box);
}

/**
 * A click on a material of the list takes it, as Enter does; the arrows only move the highlight.
 * @param {ScreenContext} ctx
 * @param {MouseEvent} event
 */
function pickerClick(ctx, event) {
  const box = /** @type {HTMLElement} */ (event.target).closest?.(".picker-box");
  if (box && /** @type {HTMLSelectElement} */ (box).value) choose(ctx, /** @type {HTMLSelectElement} */ (box), true);
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  product: (ctx) => productEditor(ctx),
  recipe: (ctx) => productEditor(ctx, "", true),
  "edit-product": (ctx, id) => productEditor(ctx, id),
  "add-ingredient": (ctx) => addLine(ctx, "recipe", NO_MATERIALS),
  "add-additional-cost": (ctx) => addLine(ctx, "extra", NO_EXTRA_MATERIALS),
  "line-remove": (ctx, _id, element) => {
    element.closest(".cost-line")?.remove();
    refresh(ctx);
  },
};

/** @type {Record<string, ScreenInput>} */
export const inputs = {
  "product-preview": (ctx) => refresh(ctx),
  "picker-search": (_ctx, element) => filterPicker(element),
};

/** @type {Record<string, ScreenInput>} */
export const changeActions = {
  "product-preview": (ctx) => refresh(ctx),
  "picker-choose": (ctx, element) => choose(ctx, element),
};
