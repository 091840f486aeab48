// The materials screen: what the business buys (raw materials, packaging, hours of work), what
// it paid, and the cost per gram, millilitre, unit or hour that recipe cards draw on; with the
// material editor, the delete confirmation or usage notice, and the restore of the last deleted.

import { cash, edit, empty, field, heading, html, icon } from "../builders.js";
import { draw } from "../draw.js";
import { moreHTML, showMore, shownCount } from "../paging.js";
import { commitAndReview } from "./price-review.js";
import { costPerUse, foldName, quantity } from "../formats.js";
import { FieldError, readField } from "../field-checks.js";
import { NAME_LIMIT } from "../../domain/limits.js";
import { nameKey } from "../../domain/names.js";
import { counted } from "../../domain/counts.js";
import { changedFields } from "../changed-fields.js";
import { keptFigures } from "../kept-figures.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../../domain/types.js").Material} Material */
/** @typedef {import("../context.js").BusinessState} BusinessState */

export const NAME_TAKEN = "Já existe um material com esse nome.";
export const NO_UNIT = "Selecione a unidade da compra.";
export const NOT_FOUND = "Material não encontrado.";
export const SAVED = "Material salvo. Os custos das fichas foram atualizados.";
export const SAVED_NEW_BASE = "Material salvo. Revise nas fichas as quantidades da nova unidade.";
export const DELETED = "Material excluído. Você pode restaurá-lo no final da lista.";
export const RESTORED = "Material restaurado.";
export const QUANTITY_TOO_SMALL = "A quantidade comprada deve ser de pelo menos 0,0001.";
export const TOTAL_NEGATIVE = "O valor total da compra não pode ser negativo.";

export const UNIT_OPTIONS = Object.freeze([
  ["kg", "kg — quilograma"],
  ["g", "g — grama"],
  ["l", "L — litro"],
  ["ml", "ml — mililitro"],
  ["un", "un — unidade"],
  ["h", "h — hora"],
]);

const byName = new Intl.Collator("pt-BR", { sensitivity: "base", numeric: true });

// Comparing names under pt-BR rules is slow enough that sorting ten thousand materials holds
// up every draw of the list; a frozen list is sorted once.
const sortedOnce = keptFigures((/** @type {readonly Material[]} */ materials) =>
  Object.freeze([...materials].sort((a, b) => byName.compare(a.name, b.name))),
);

/**
 * The materials in the order of the list: pt-BR names, case and accents ignored, numbers as numbers.
 * @param {readonly Material[]} materials
 */
export function sortedMaterials(materials) {
  return [...sortedOnce(materials)];
}

/**
 * "1 kg", "A preencher g", "2,5" (no unit).
 * @param {{quantity: number | null, unit: string | null}} material
 */
export function boughtText(material) {
  const amount = material.quantity === null ? "A preencher" : quantity(material.quantity);
  // The litre's symbol is a capital L, so that it is never read as the digit one.
  return material.unit ? `${amount} ${material.unit === "l" ? "L" : material.unit}` : amount;
}

/**
 * "R$ 0,04 / g", "— / un".
 * @param {Rules} rules
 * @param {Material} material
 */
export function costPerUseText(rules, material) {
  return `${costPerUse(rules.unitCost(material))} / ${rules.materialBase(material)}`;
}

/**
 * The names that pass a search, folded alike: accents and case are ignored, the query trimmed.
 * @param {unknown} name
 * @param {unknown} query
 */
export function materialMatches(name, query) {
  return foldName(name).includes(foldName(String(query).trim()));
}

/**
 * @param {Rules} rules
 * @param {Material} material
 */
function materialRow(rules, material) {
  return html`<tr data-key="${material.id}" data-material-name="${material.name}"><td><strong>${material.name}</strong></td><td class="num">${boughtText(material)}</td><td class="num">${cash(material.total)}</td><td class="num">${costPerUseText(rules, material)}</td><td><div class="row-actions">${edit("edit-material", material.id, `Editar ${material.name}`)}<button type="button" class="icon-button danger" data-action="delete-material" data-id="${material.id}" aria-label="Excluir ${material.name}" title="Excluir material">${icon("trash")}</button></div></td></tr>`;
}

/** @type {import("../paging.js").PagedList} */
const LIST = { name: "material", one: "material", many: "materiais" };

/**
 * The materials that pass the search, in the order of the list.
 * @param {readonly Material[]} materials
 * @param {string} [query]
 */
export function keptMaterials(materials, query = "") {
  const sorted = sortedOnce(materials);
  return String(query).trim() ? sorted.filter((material) => materialMatches(material.name, query)) : sorted;
}

/**
 * The table of the first `shown` of these materials, the empty state, and the line that lists more.
 * @param {Rules} rules
 * @param {readonly Material[]} kept
 * @param {number} shown
 */
function materialList(rules, kept, shown) {
  return html`<div class="table-wrap"><table class="data-table"><thead><tr><th>Material ou trabalho</th><th class="num">Quantidade comprada</th><th class="num">Total da compra</th><th class="num">Custo por uso</th><th><span class="sr-only">Ações</span></th></tr></thead><tbody>${kept
    .slice(0, shown)
    .map((material) =>
      materialRow(rules, material),
    )}</tbody></table></div><div id="material-search-empty"${kept.length > 0 ? html` hidden` : ""}>${empty("Nenhum material encontrado", "Experimente outro nome na busca ou cadastre um material.")}</div>${moreHTML(LIST, shown, kept.length)}`;
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const { state, rules } = ctx;
  const search = ctx.view.search ?? "";
  const kept = keptMaterials(state.materials, search);
  const trash = Array.isArray(state.materialTrash) && state.materialTrash.length > 0;
  const footEnd = trash
    ? html`<button type="button" class="text-button" data-action="restore-material">Restaurar último material excluído</button>`
    : "Compras em kg e litros são convertidas para g e ml nas fichas.";
  return html`${heading(
    "BASE DE CUSTOS",
    "Materiais e horas.",
    "Atualize os custos de compra; as fichas recalculam automaticamente.",
    "material",
    "Novo material",
  )}<section class="panel"><div class="panel-head toolbar"><input type="search" id="material-search" class="search" data-input="material-search" placeholder="Buscar material pelo nome..." aria-label="Buscar material pelo nome" autocomplete="off" value="${search}"><span id="material-count" class="muted" aria-live="polite">${counted(kept.length, "material", "materiais")}</span></div><div id="material-list">${materialList(rules, kept, shownCount(ctx.view.shown, kept.length))}</div><div class="table-foot"><span>Para trabalho, informe as horas contratadas e o custo total.</span><span class="table-foot-end">${footEnd}</span></div></section>`;
}

/**
 * Lists the first page of the materials whose name matches the search box.
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} input
 */
export function filterMaterials(ctx, input) {
  const root = ctx.document.getElementById("main");
  const list = root?.querySelector("#material-list");
  if (!root || !list) return;
  ctx.setView({ search: input.value, shown: undefined });
  const kept = keptMaterials(ctx.state.materials, input.value);
  draw(list, materialList(ctx.rules, kept, shownCount(undefined, kept.length)));
  const countLine = root.querySelector("#material-count");
  if (countLine) countLine.textContent = counted(kept.length, "material", "materiais");
}

/**
 * Lists the next page of the materials that pass the search.
 * @param {ScreenContext} ctx
 */
function showMoreMaterials(ctx) {
  const body = ctx.document.getElementById("material-list")?.querySelector("tbody");
  if (!body) return;
  const kept = keptMaterials(ctx.state.materials, ctx.view.search ?? "");
  const shown = showMore(
    LIST,
    body,
    kept.length,
    (from, to) => html`${kept.slice(from, to).map((material) => materialRow(ctx.rules, material))}`,
  );
  ctx.setView({ shown });
}

/** @param {string} selected */
function unitSelect(selected) {
  return html`<div class="field"><label for="f-unit">Unidade da compra</label><select id="f-unit" name="unit"><option value="">Selecione a unidade</option>${UNIT_OPTIONS.map(
    ([code, label]) => html`<option value="${code}"${code === selected ? html` selected` : ""}>${label}</option>`,
  )}</select></div>`;
}

/** @param {{name: string, quantity: number | null, unit: string | null, total: number | null}} material */
function materialFields(material) {
  return html`${field("Material ou trabalho", "name", material.name, "text", { required: true, maxlength: NAME_LIMIT, autocomplete: "off" })}${field(
    "Quantidade comprada",
    "quantity",
    material.quantity === null ? "" : quantity(material.quantity),
    "text",
    { inputmode: "decimal", autocomplete: "off" },
  )}${unitSelect(material.unit ?? "")}${field(
    "Valor total da compra (R$)",
    "total",
    material.total === null ? "" : quantity(material.total),
    "text",
    {
      inputmode: "decimal",
      autocomplete: "off",
    },
  )}<p class="form-tip full">Exemplo: uma compra de 1 kg por R$ 40 resulta em R$ 0,04 por grama na ficha. Para mão de obra, use a unidade h. Ao trocar entre peso, volume, unidade ou hora, as quantidades vinculadas ficam pendentes de revisão; kg ↔ g e L ↔ ml são convertidos automaticamente.</p>`;
}

/**
 * The material record the editor saves, or its refusal.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Material | null | undefined} previous the stored material, or null for a new one
 * @param {{name: string, quantity: string, unit: string, total: string}} input the form's texts
 */
export function materialRecord(rules, state, previous, input) {
  const name = String(input.name ?? "").trim();
  const id = previous?.id ?? rules.id("material");
  const key = nameKey(name);
  if (state.materials.some((material) => material.id !== id && nameKey(material.name) === key)) {
    throw new FieldError(NAME_TAKEN, "name");
  }
  const amount = readField(input.quantity, "“Quantidade comprada”", { field: "quantity", example: "1,5" });
  if (amount !== null && amount < 0.0001) throw new FieldError(QUANTITY_TOO_SMALL, "quantity");
  const total = readField(input.total, "“Valor total da compra (R$)”", { field: "total" });
  if (total !== null && total < 0) throw new FieldError(TOTAL_NEGATIVE, "total");
  const unit = input.unit ? input.unit : null;
  /** @type {Record<string, any> & {id: string}} */
  const record = { id, name, quantity: amount, unit };
  if (unit) record.useUnit = rules.units[/** @type {import("../../domain/types.js").UnitCode} */ (unit)].base;
  else if (previous?.useUnit) record.useUnit = previous.useUnit;
  record.total = total;
  if (!record.unit && !record.useUnit) throw new FieldError(NO_UNIT, "unit");
  return record;
}

/**
 * What the rule `changeMaterial` gets: a new material whole; for a stored one its id and the
 * fields that differ from the material the editor opened on, the unit always with the unit it
 * is used in.
 * @param {Record<string, any> & {id: string}} record
 * @param {Material | null | undefined} previous
 * @returns {Record<string, any> & {id: string}}
 */
export function materialChanges(record, previous) {
  if (!previous) return record;
  const changes = { id: record.id, ...changedFields(record, previous) };
  if ("unit" in changes || "useUnit" in changes) Object.assign(changes, { unit: record.unit, useUnit: record.useUnit });
  return changes;
}

/**
 * The toast of a saved material: a change of base unit asks for the recipe cards' review.
 * @param {Rules} rules
 * @param {Material | null | undefined} previous
 * @param {Record<string, any>} record
 */
export function savedMessage(rules, previous, record) {
  const before = previous ? rules.materialBase(previous) : "";
  return before && before !== rules.materialBase(record) ? SAVED_NEW_BASE : SAVED;
}

/**
 * Opens the material editor on a new material (no id) or on a stored one.
 * @param {ScreenContext} ctx
 * @param {string} [id]
 */
export function materialEditor(ctx, id = "") {
  const previous = id ? ctx.state.materials.find((material) => material.id === id) : null;
  if (id && !previous) throw new Error(NOT_FOUND);
  const material = previous ?? { name: "", quantity: 1, unit: "un", total: null };
  let record = null;
  ctx.openEditor({
    title: previous ? "Editar material" : "Novo material",
    id: "material-form",
    body: materialFields(material),
    submitLabel: "Salvar material",
    submit: (input) => {
      record = materialRecord(ctx.rules, ctx.state, previous, input);
      commitAndReview(
        ctx,
        [["changeMaterial", materialChanges(record, previous)]],
        savedMessage(ctx.rules, previous, record),
      );
      return undefined;
    },
  });
}

/**
 * Opens the usage notice of a material in use, or the delete confirmation.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function deleteMaterialEditor(ctx, id) {
  const material = ctx.state.materials.find((candidate) => candidate.id === id);
  if (!material) throw new Error(NOT_FOUND);
  const users = ctx.rules.materialUsage(ctx.state, id);
  if (users.length > 0) {
    ctx.openEditor({
      title: "Material em uso",
      kicker: "MATERIAIS",
      body: html`<p><strong>${material.name}</strong> está vinculado a ${counted(users.length, "produto", "produtos")}, em fichas ou custos adicionais:</p><ul class="usage-list">${users.map(
        (product) => html`<li>${product.name}</li>`,
      )}</ul><p>Remova ou substitua este material nas fichas ou custos adicionais antes de excluir. Os custos e o histórico foram preservados.</p><div class="form-foot"><button type="button" class="button primary" data-action="close">Entendi</button></div>`,
      focus: "[data-action='close']",
    });
    return;
  }
  ctx.openEditor({
    title: "Excluir material?",
    kicker: "MATERIAIS",
    id: "material-delete-form",
    body: html`<p class="full">Deseja remover <strong>${material.name}</strong> da lista de materiais?</p><p class="form-tip full">Você pode desfazer pela opção “Restaurar último material excluído”.</p>`,
    submitLabel: "Excluir material",
    focus: "button[type='submit']",
    submit: () => changeOf(["deleteMaterial", id]),
    message: DELETED,
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  material: (ctx) => materialEditor(ctx),
  "edit-material": (ctx, id) => materialEditor(ctx, id),
  "delete-material": (ctx, id) => deleteMaterialEditor(ctx, id),
  "restore-material": (ctx) => ctx.change([["restoreLastMaterial"]], RESTORED),
  "material-more": (ctx) => showMoreMaterials(ctx),
};

/** @type {Record<string, ScreenInput>} */
export const inputs = {
  "material-search": (ctx, element) => filterMaterials(ctx, element),
};
