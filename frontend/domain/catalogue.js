// The catalogue: saving a material (and what a change of its base unit does to the
// cost lines that use it), deleting and restoring materials, and archiving and
// restoring products and recipe cards through their trash stacks.

import { materialBase } from './costing.js';
import { normalizeName } from './money-and-dates.js';
import { nameKey } from './names.js';
import { systemClock } from './clock.js';
import { appendTo, deepCopy, draft, fail, finish, isRecord, ownList, ownRecord, messages as stateMessages } from './state.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Material} Material */
/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').CostLine} CostLine */
/** @typedef {import('./clock.js').Clock} Clock */

export const messages = Object.freeze({
  materialNotFound: 'Material não encontrado.',
  materialInUse: 'Este material está em uso. Remova ou substitua o ingrediente nas fichas antes de excluir.',
  noMaterialToRestore: 'Não há material para restaurar.',
  materialNameTaken: 'Já existe um material com esse nome. Renomeie o cadastro atual antes de restaurar.',
  productNotFound: 'Produto não encontrado ou já excluído.',
  recipeNotFound: 'Ficha não encontrada ou já excluída.',
  noProductToRestore: 'Não há produto para restaurar.',
  noRecipeToRestore: 'Não há ficha para restaurar.',
  productNameEmpty: 'Informe o nome do produto.',
  productNameTaken: 'Já existe um produto com esse nome.',
});

// The fields of a product as the product editor stores them, in the order they are written.
const PRODUCT_FIELDS = Object.freeze(['name', 'type', 'cost', 'purchaseQuantity', 'purchaseTotal', 'price', 'stock', 'shelf', 'recipe', 'additionalCosts']);

/**
 * Saves a product from the product editor: a new one (no id) from every field, or the stored
 * one with only the fields the user changed, so that what changed elsewhere since the editor
 * opened (a stock count, say) is kept. The record is written as the editor writes it: a recipe
 * product has no cost, purchase or additional costs of its own. The editor reads and checks the
 * typed values; the name, the list's limit and the whole state are checked here.
 * @param {BusinessState} state
 * @param {string | null | undefined} id
 * @param {Record<string, unknown>} changes
 * @param {Clock} [clock]
 * @returns {BusinessState}
 */
export function saveProduct(state, id, changes, clock = systemClock) {
  if (!isRecord(changes)) fail(stateMessages.data);
  const position = id ? state.products.findIndex((product) => product.id === id && product.archived !== true) : -1;
  if (id && position < 0) fail(messages.productNotFound);
  /** @type {Record<string, any>} */
  const before = position >= 0 ? state.products[position] : {};
  /** @type {Record<string, any>} */
  const fields = {};
  for (const field of PRODUCT_FIELDS) fields[field] = Object.hasOwn(changes, field) ? changes[field] : before[field];
  const name = typeof fields.name === 'string' ? fields.name.trim() : '';
  if (name === '') fail(messages.productNameEmpty);
  const productId = position >= 0 ? before.id : clock.id('product');
  const key = nameKey(name);
  const taken = state.products.some((product) => product.id !== productId && typeof product.name === 'string' && nameKey(product.name) === key);
  if (taken) fail(messages.productNameTaken);
  const direct = fields.type !== 'recipe';
  /** @type {Record<string, any>} */
  const record = { id: productId, name, type: direct ? 'direct' : 'recipe', cost: direct ? (fields.cost ?? null) : null };
  if (direct) {
    record.purchaseQuantity = fields.purchaseQuantity ?? null;
    record.purchaseTotal = fields.purchaseTotal ?? null;
  }
  record.price = fields.price;
  record.stock = fields.stock;
  record.shelf = fields.shelf;
  record.recipe = direct ? [] : deepCopy(fields.recipe ?? []);
  if (direct) record.additionalCosts = deepCopy(fields.additionalCosts ?? []);
  const next = draft(state);
  if (position >= 0) ownList(next, 'products')[position] = record;
  else ownList(next, 'products').push(record);
  return finish(next, state);
}

/**
 * @param {Product} product
 * @param {string} materialId
 */
function usesMaterial(product, materialId) {
  /** @param {CostLine} line */
  const names = (line) => line.materialId === materialId;
  return product.recipe.some(names) || (product.additionalCosts ?? []).some(names);
}

/**
 * The products, archived ones included, whose recipe card or additional costs use the material.
 * @param {BusinessState} state
 * @param {string} materialId
 * @returns {Product[]}
 */
export function materialUsage(state, materialId) {
  return state.products.filter((product) => usesMaterial(product, materialId));
}

/**
 * Weight, volume, unit and hour are not interchangeable: a line given in the old base
 * becomes pending, keeping what it was as a hint for whoever fills it in again.
 * @param {readonly CostLine[]} lines
 * @param {string} materialId
 * @param {string} oldBase
 * @returns {CostLine[]}
 */
function suspendLines(lines, materialId, oldBase) {
  return lines.map((line) =>
    line.materialId !== materialId || line.quantity === null
      ? line
      : {
          ...line,
          previousMeasure: /** @type {CostLine['previousMeasure']} */ ({ quantity: line.quantity, unit: oldBase }),
          quantity: null,
        },
  );
}

/**
 * @param {Product} product
 * @param {string} materialId
 */
function measuresMaterial(product, materialId) {
  /** @param {CostLine} line */
  const measured = (line) => line.materialId === materialId && line.quantity !== null;
  return product.recipe.some(measured) || (product.additionalCosts ?? []).some(measured);
}

// The fields of a material as the material editor writes them, in their order. The unit and
// the unit it is used in are one measure: a change names both, or neither.
const MATERIAL_FIELDS = Object.freeze(['name', 'quantity', 'unit', 'useUnit', 'total']);

/**
 * The material `changes` makes of the stored one: the fields it names, the others as stored.
 * @param {Record<string, any>} stored
 * @param {Record<string, any>} changes
 * @returns {Material}
 */
function changedMaterial(stored, changes) {
  const measure = Object.hasOwn(changes, 'unit') || Object.hasOwn(changes, 'useUnit') ? changes : stored;
  /** @type {Record<string, any>} */
  const record = { id: stored.id };
  for (const field of MATERIAL_FIELDS) {
    const source = field === 'unit' || field === 'useUnit' ? measure : Object.hasOwn(changes, field) ? changes : stored;
    if (source[field] !== undefined) record[field] = deepCopy(source[field]);
  }
  return /** @type {Material} */ (record);
}

/**
 * Saves a material: a new one (an id no material has) from a complete record, or the stored
 * one with its id from only the fields the user changed, so that what changed elsewhere since
 * the editor opened is kept.
 * @param {BusinessState} state
 * @param {Partial<Material> & {id: string}} item
 * @returns {BusinessState}
 */
export function changeMaterial(state, item) {
  if (!isRecord(item)) fail(stateMessages.data);
  const next = draft(state);
  const position = next.materials.findIndex((candidate) => candidate.id === item.id);
  const material = position >= 0 ? changedMaterial(next.materials[position], item) : deepCopy(item);
  const base = materialBase(material);
  if (position >= 0) {
    const oldBase = materialBase(next.materials[position]);
    if (oldBase !== base) {
      next.products.forEach((product, index) => {
        if (!measuresMaterial(product, material.id)) return;
        const copy = ownRecord(ownList(next, 'products'), index);
        copy.recipe = suspendLines(copy.recipe, material.id, oldBase);
        if (copy.additionalCosts !== undefined) {
          copy.additionalCosts = suspendLines(copy.additionalCosts, material.id, oldBase);
        }
      });
    }
    ownList(next, 'materials')[position] = material;
  } else {
    ownList(next, 'materials').push(material);
  }
  return finish(next, state);
}

/**
 * Moves an unused material to the end of the material trash.
 * @param {BusinessState} state
 * @param {string} materialId
 * @returns {BusinessState}
 */
export function deleteMaterial(state, materialId) {
  const position = state.materials.findIndex((material) => material.id === materialId);
  if (position < 0) fail(messages.materialNotFound);
  if (materialUsage(state, materialId).length > 0) fail(messages.materialInUse);
  const next = draft(state);
  const [material] = ownList(next, 'materials').splice(position, 1);
  appendTo(next, 'materialTrash', material);
  return finish(next, state);
}

/**
 * Brings back the last deleted material, unless a material with its id or name is present.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function restoreLastMaterial(state) {
  const trash = state.materialTrash;
  if (!Array.isArray(trash) || trash.length === 0) fail(messages.noMaterialToRestore);
  const last = trash[trash.length - 1];
  const name = isRecord(last) && typeof last.name === 'string' ? normalizeName(last.name) : null;
  const taken = state.materials.some(
    (material) =>
      material.id === last?.id || (name !== null && typeof material.name === 'string' && normalizeName(material.name) === name),
  );
  if (taken) fail(messages.materialNameTaken);
  const next = draft(state);
  ownList(next, 'materials').push(/** @type {Material} */ (ownList(next, 'materialTrash').pop()));
  return finish(next, state);
}

/**
 * Archives a product where it stands and stacks its id on the trash lists.
 * @param {BusinessState} state
 * @param {Product} product a product of `state` that is not archived
 */
function archive(state, product) {
  const next = draft(state);
  const position = next.products.findIndex((candidate) => candidate.id === product.id);
  const copy = ownRecord(ownList(next, 'products'), position);
  copy.archived = true;
  appendTo(next, 'productTrash', copy.id);
  if (copy.type === 'recipe') appendTo(next, 'recipeTrash', copy.id);
  return finish(next, state);
}

/**
 * @param {BusinessState} state
 * @param {string} productId
 */
function findProduct(state, productId) {
  return state.products.find((product) => product.id === productId);
}

/**
 * Archives a product of either type.
 * @param {BusinessState} state
 * @param {string} productId
 * @returns {BusinessState}
 */
export function deleteProduct(state, productId) {
  const product = findProduct(state, productId);
  if (product === undefined || product.archived === true) fail(messages.productNotFound);
  return archive(state, product);
}

/**
 * Archives a product made from a recipe card.
 * @param {BusinessState} state
 * @param {string} productId
 * @returns {BusinessState}
 */
export function deleteRecipe(state, productId) {
  const product = findProduct(state, productId);
  if (product === undefined || product.type !== 'recipe' || product.archived === true) {
    fail(messages.recipeNotFound);
  }
  return archive(state, product);
}

/**
 * Un-archives a product in a working copy and takes its id out of both trash lists.
 * @param {BusinessState} next a copy owned by the operation
 * @param {unknown} productId
 */
function restoreProduct(next, productId) {
  const position = next.products.findIndex((candidate) => candidate.id === productId);
  if (position < 0 || next.products[position].archived !== true) fail(messages.noProductToRestore);
  ownRecord(ownList(next, 'products'), position).archived = false;
  next.productTrash = (next.productTrash ?? []).filter((id) => id !== productId);
  next.recipeTrash = (next.recipeTrash ?? []).filter((id) => id !== productId);
}

/**
 * @param {unknown} list
 * @returns {unknown}
 */
function lastOf(list) {
  return Array.isArray(list) && list.length > 0 ? list[list.length - 1] : undefined;
}

/**
 * Brings back the most recently deleted product of either type.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function restoreLastProduct(state) {
  const { productTrash } = state;
  const productId = Array.isArray(productTrash) && productTrash.length > 0 ? lastOf(productTrash) : lastOf(state.recipeTrash);
  if (productId === undefined) fail(messages.noProductToRestore);
  const next = draft(state);
  restoreProduct(next, productId);
  return finish(next, state);
}

/**
 * Brings back the most recently deleted recipe product.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function restoreLastRecipe(state) {
  const productId = lastOf(state.recipeTrash);
  const product = productId === undefined ? undefined : findProduct(state, /** @type {string} */ (productId));
  if (product === undefined || product.archived !== true) fail(messages.noRecipeToRestore);
  const next = draft(state);
  restoreProduct(next, productId);
  return finish(next, state);
}
