// The business state: its validation, the closing step of every operation, the
// version rule, the extras of an order, the new business and its name and logo.

import { UNIT_LIMIT } from './limits.js';
import {
  BASE_UNITS,
  MAX,
  isPaymentCode,
  isUnitCode,
  money,
  normalizeName,
  toCentavos,
  fromCentavos,
  units,
  validDate,
  validInteger,
  validNumber,
} from './money-and-dates.js';
import { isVisibleName, isBlankName } from './names.js';
import { receivablesValid, reopenDebtors } from './receivables.js';
import { overfullList } from './list-limits.js';
import { ARCHIVED_VERSION, NEWER_VERSION, validManifest } from './archive-manifest.js';
import { checkRecords, keepOnSeal, knownVerdict, listVerdict, ownFieldsValid, remember, tupleOf } from './record-checks.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */
/** @typedef {import('./types.js').Extras} Extras */
/** @typedef {import('./types.js').ExtrasLine} ExtrasLine */

export const messages = Object.freeze({
  version: NEWER_VERSION,
  data: 'O arquivo não é um backup válido desta versão do Quintara.',
  receivables: 'Os dados de clientes e fiado deste backup são inválidos ou inconsistentes.',
  extras:
    'Informe até 100 adicionais, cada um com descrição de até 300 caracteres e valor válido com até duas casas decimais.',
  businessName: 'Informe um nome de até 100 caracteres para o negócio.',
  businessLogo: 'Selecione uma imagem válida para a logo.',
});

/** A rule refused its input; `message` is the sentence shown to the user. */
export class ValidationError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'ValidationError';
  }
}

/**
 * @param {string} message
 * @returns {never}
 */
export function fail(message) {
  throw new ValidationError(message);
}

const LIST_LIMIT = 10_000;
const LINE_LIMIT = 100;
const EXPENSE_LIMIT = 200;
const QUANTITY_LIMIT = UNIT_LIMIT;
const LOGO_LIMIT = 400_000;
const LOGO_SHAPE = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
const ORIGINS = new Set(['stock', 'shelf', 'production']);
const PRODUCT_TYPES = new Set(['direct', 'recipe']);
const VERSIONS = new Set([1, 2, 3, ARCHIVED_VERSION]);

/**
 * @param {unknown} value
 * @returns {value is Record<string, any>}
 */
export function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Text that shows something (not blank, not only invisible characters) and is at most `limit`
 * code units long (measured untrimmed).
 * @param {unknown} value
 * @param {number} limit
 * @returns {value is string}
 */
export function isNameText(value, limit) {
  return isVisibleName(value, limit);
}

/**
 * Text, possibly empty, at most `limit` code units long.
 * @param {unknown} value
 * @param {number} limit
 * @returns {value is string}
 */
export function isText(value, limit) {
  return typeof value === 'string' && value.length <= limit;
}

/**
 * @param {unknown} value
 * @param {number} limit
 * @returns {value is any[]}
 */
function isList(value, limit) {
  return Array.isArray(value) && value.length <= limit;
}

/**
 * A copy of a plain JSON tree (records, lists, texts, numbers, booleans, null).
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function deepCopy(value) {
  if (typeof value !== 'object' || value === null) return value;
  if (Array.isArray(value)) {
    const copy = new Array(value.length);
    for (let i = 0; i < value.length; i += 1) copy[i] = deepCopy(value[i]);
    return /** @type {T} */ (/** @type {unknown} */ (copy));
  }
  /** @type {Record<string, unknown>} */
  const copy = {};
  for (const key in value) {
    if (Object.hasOwn(value, key)) copy[key] = deepCopy(/** @type {any} */ (value)[key]);
  }
  return /** @type {T} */ (copy);
}

/**
 * True when value is acceptable as `settings.businessLogo`.
 * @param {unknown} value
 * @returns {value is string}
 */
export function validBusinessLogo(value) {
  if (typeof value !== 'string') return false;
  return value === '' || (value.length <= LOGO_LIMIT && LOGO_SHAPE.test(value));
}

// ---------------------------------------------------------------- extras

/**
 * @param {unknown} line
 * @returns {ExtrasLine | null}
 */
function extrasLine(line) {
  if (!isRecord(line)) return null;
  const { description, amount } = line;
  if (!isText(description, 300) || !validNumber(amount) || money(amount) !== amount) return null;
  return { description: description.trim(), amount };
}

/**
 * The normalised Extras record, or null when the value is not acceptable.
 * @param {unknown} value
 * @returns {Extras | null}
 */
function normaliseExtras(value) {
  if (value === undefined) return { description: '', amount: 0, items: [] };
  if (!isRecord(value)) return null;
  if (value.items === undefined) return extrasLine(value);
  const { items } = value;
  if (!isList(items, LINE_LIMIT)) return null;
  /** @type {ExtrasLine[]} */
  const kept = [];
  /** @type {string[]} */
  const descriptions = [];
  let centavos = 0;
  for (const item of items) {
    const line = extrasLine(item);
    if (line === null) return null;
    if (line.description === '' && line.amount === 0) continue;
    kept.push(line);
    centavos += toCentavos(line.amount);
    if (line.description !== '') descriptions.push(line.description);
  }
  const amount = fromCentavos(centavos);
  const description = descriptions.join('; ').slice(0, 300);
  if (!validNumber(amount)) return null;
  if (value.amount !== undefined && value.amount !== amount) return null;
  if (value.description !== undefined && value.description !== description) return null;
  return { description, amount, items: kept };
}

/**
 * The normalised Extras record of an order (an input of lines, or a stored record).
 * @param {unknown} value
 * @returns {Extras}
 */
export function orderExtras(value) {
  return normaliseExtras(value) ?? fail(messages.extras);
}

// ---------------------------------------------------------------- group B

/** @param {Record<string, any>} expense */
function validExpense(expense) {
  return isRecord(expense) && isNameText(expense.name, 100) && validNumber(expense.value);
}

/** @param {unknown} settings */
function validSettings(settings) {
  return ownFieldsValid('settings', settings, validSettingsFields);
}

/** @param {unknown} settings */
function validSettingsFields(settings) {
  if (!isRecord(settings)) return false;
  const { business, businessLogo, fees, goal, revenue, expenses, deliveryFee } = settings;
  if (!isNameText(business, 100)) return false;
  if (businessLogo !== undefined && !validBusinessLogo(businessLogo)) return false;
  if (!validNumber(fees, 0, 99.99) || !validNumber(goal, 0, 99.99) || !validNumber(revenue)) return false;
  if (deliveryFee !== undefined && !validNumber(deliveryFee)) return false;
  return isList(expenses, EXPENSE_LIMIT) && expenses.every(validExpense);
}

/** @param {unknown} material */
function validMaterial(material) {
  return ownFieldsValid('material', material, validMaterialFields);
}

/** @param {unknown} material */
function validMaterialFields(material) {
  if (!isRecord(material)) return false;
  const { id, name, quantity, unit, useUnit, total } = material;
  if (!isNameText(id, 100) || !isNameText(name, 100)) return false;
  if (quantity !== null && !validNumber(quantity, 0.000001)) return false;
  if (total !== null && !validNumber(total)) return false;
  if (unit === null) return BASE_UNITS.has(useUnit);
  if (!isUnitCode(unit)) return false;
  return useUnit === undefined || units[unit].base === useUnit;
}

/** @param {unknown} line */
function validCostLine(line) {
  if (!isRecord(line)) return false;
  const { quantity, previousMeasure } = line;
  if (quantity !== null && !validNumber(quantity, 0.000001)) return false;
  if (previousMeasure === undefined) return true;
  return (
    isRecord(previousMeasure) && validNumber(previousMeasure.quantity, 0.000001) && BASE_UNITS.has(previousMeasure.unit)
  );
}

/** @param {unknown} lines */
function validCostLines(lines) {
  if (!isList(lines, LINE_LIMIT)) return false;
  for (const line of lines) if (!validCostLine(line)) return false;
  return true;
}

/**
 * Every line of a product's own valid cost lists names a material of the state.
 * @param {Record<string, any>} product
 * @param {Map<string, unknown>} materialsById
 */
function costLinesKnown(product, materialsById) {
  for (const line of product.recipe) if (!materialsById.has(line.materialId)) return false;
  for (const line of product.additionalCosts ?? []) if (!materialsById.has(line.materialId)) return false;
  return true;
}

/** @param {Record<string, any>} product */
function validPurchase(product) {
  const { purchaseQuantity, purchaseTotal } = product;
  if (purchaseQuantity === undefined && purchaseTotal === undefined) return true;
  const quantity = purchaseQuantity === undefined ? null : purchaseQuantity;
  const total = purchaseTotal === undefined ? null : purchaseTotal;
  if (quantity === null && total === null) return true;
  if (!validInteger(quantity, 1, QUANTITY_LIMIT) || !validNumber(total)) return false;
  return product.type !== 'direct' || Math.abs((product.cost ?? 0) - total / quantity) <= 1e-10;
}

/**
 * @param {unknown} product
 * @param {Map<string, unknown>} materialsById
 */
function validProduct(product, materialsById) {
  return (
    ownFieldsValid('product', product, validProductFields) &&
    costLinesKnown(/** @type {Record<string, any>} */ (product), materialsById)
  );
}

/** @param {unknown} product */
function validProductFields(product) {
  if (!isRecord(product)) return false;
  const { id, name, type, price, cost, stock, shelf, recipe, additionalCosts, archived } = product;
  if (!isNameText(id, 100) || !isNameText(name, 100) || !PRODUCT_TYPES.has(type)) return false;
  if (!validNumber(price) || (cost !== null && !validNumber(cost))) return false;
  if (!validInteger(stock, 0, MAX) || !validInteger(shelf, 0, MAX)) return false;
  if (archived !== undefined && typeof archived !== 'boolean') return false;
  if (!validPurchase(product)) return false;
  if (!validCostLines(recipe)) return false;
  return additionalCosts === undefined || validCostLines(additionalCosts);
}

/**
 * The fields of one product sold, in a Sale item or in a single-item sale; whether its product
 * exists is the business of saleProductsKnown.
 * @param {Record<string, any>} item
 */
function validItemFields(item) {
  const { name, quantity, origin, unitPrice, unitCost } = item;
  return (
    isNameText(name, 100) &&
    validInteger(quantity, 1, QUANTITY_LIMIT) &&
    ORIGINS.has(origin) &&
    validNumber(unitPrice) &&
    (unitCost === null || validNumber(unitCost))
  );
}

/** @param {Record<string, any>} sale */
function validSaleForm(sale) {
  const { manual, items, quantity } = sale;
  if (manual !== undefined && typeof manual !== 'boolean') return false;
  if (manual === true) {
    return (
      isNameText(sale.description, 300) &&
      Array.isArray(items) &&
      items.length === 0 &&
      quantity === 0 &&
      sale.productId === undefined
    );
  }
  if (sale.description !== undefined && typeof sale.description !== 'string') return false;
  if (items === undefined) return validItemFields(sale);
  if (!isList(items, LINE_LIMIT) || items.length === 0) return false;
  let units = 0;
  for (const item of items) {
    if (!isRecord(item) || !validItemFields(item)) return false;
    units += item.quantity;
  }
  return quantity === units && units <= QUANTITY_LIMIT;
}

/**
 * Every product an own-valid sale names is a product of the state.
 * @param {Record<string, any>} sale
 * @param {Map<string, unknown>} productsById
 */
function saleProductsKnown(sale, productsById) {
  if (sale.manual === true) return true;
  if (sale.items === undefined) return productsById.has(sale.productId);
  for (const item of sale.items) if (!productsById.has(item.productId)) return false;
  return true;
}

/**
 * @param {unknown} sale
 * @param {Map<string, unknown>} productsById
 */
function validSale(sale, productsById) {
  return (
    ownFieldsValid('sale', sale, validSaleFields) &&
    saleProductsKnown(/** @type {Record<string, any>} */ (sale), productsById)
  );
}

/** @param {unknown} sale */
function validSaleFields(sale) {
  if (!isRecord(sale)) return false;
  const { id, date, total, rate, goal, extras, paymentMethod, customerName, delivery } = sale;
  if (!isNameText(id, 100) || !validDate(date)) return false;
  if (!validNumber(total, 0.01) || !validNumber(rate, 0, 200) || !validNumber(goal, 0, 99.99)) return false;
  if (paymentMethod !== undefined && !isPaymentCode(paymentMethod)) return false;
  if (customerName !== undefined && !isText(customerName, 100)) return false;
  if (delivery !== undefined) {
    if (typeof delivery !== 'boolean' || !validNumber(sale.deliveryFee)) return false;
    if (!delivery && sale.deliveryFee !== 0) return false;
  }
  if (extras !== undefined && normaliseExtras(extras) === null) return false;
  return validSaleForm(sale);
}

/** @param {unknown} entry */
function validCashEntry(entry) {
  return ownFieldsValid('cash', entry, validCashFields);
}

/** @param {unknown} entry */
function validCashFields(entry) {
  if (!isRecord(entry)) return false;
  const { id, date, income, outflow, note, paymentMethod } = entry;
  return (
    isNameText(id, 100) &&
    validDate(date) &&
    validNumber(income) &&
    validNumber(outflow) &&
    isText(note, 200) &&
    (paymentMethod === undefined || isPaymentCode(paymentMethod))
  );
}

/**
 * Checks every record of a list and that their ids are distinct; gives the records by id,
 * or null when the list is broken.
 * @param {unknown} list
 * @param {(record: unknown) => boolean} validRecord
 * @param {number} limit
 * @returns {Map<string, any> | null}
 */
function recordsById(list, validRecord, limit) {
  if (!isList(list, limit)) return null;
  /** @type {Map<string, any>} */
  const byId = new Map();
  for (const record of list) {
    if (!validRecord(record)) return null;
    const id = /** @type {Record<string, any>} */ (record).id;
    if (byId.has(id)) return null;
    byId.set(id, record);
  }
  return byId;
}

/**
 * @param {unknown} list
 * @param {Map<string, any>} productsById
 * @param {boolean} recipesOnly
 * @param {number} limit
 */
function validProductTrash(list, productsById, recipesOnly, limit) {
  if (list === undefined) return true;
  if (!isList(list, limit)) return false;
  const seen = new Set();
  for (const id of list) {
    const product = productsById.get(id);
    if (seen.has(id) || product === undefined || product.archived !== true) return false;
    if (recipesOnly && product.type !== 'recipe') return false;
    seen.add(id);
  }
  return true;
}

/** @param {Record<string, any>} state */
function productNamesDistinct(state) {
  const names = new Set();
  for (const product of state.products) {
    const name = normalizeName(product.name);
    if (names.has(name)) return false;
    names.add(name);
  }
  return true;
}

/**
 * Every rule of the version-1 data: settings, catalogue, sales, cash and their trash lists.
 * @param {Record<string, any>} state
 * @param {number} limit records of each list
 */
function coreValid(state, limit) {
  if (!validSettings(state.settings)) return false;
  const materialsById = listVerdict(verdicts.materials, state.materials, limit, () =>
    recordsById(state.materials, validMaterial, limit),
  );
  if (materialsById === null) return false;
  const productsById = listVerdict(verdicts.products, state.products, idsOf(materialsById), () => {
    const derived = productsFromBase(state.products, materialsById);
    if (derived !== undefined) return derived;
    const byId = recordsById(state.products, (product) => validProduct(product, materialsById), limit);
    return byId !== null && productNamesDistinct(state) ? byId : null;
  });
  if (productsById === null) return false;
  const productIds = idsOf(productsById);
  /** @param {unknown} sale */
  const saleValid = (sale) => validSale(sale, productsById);
  /** @param {'sales' | 'saleTrash'} field */
  const salesValid = (field) => {
    const derived = salesFromBase(field, state[field], productsById, productIds);
    return derived !== undefined ? derived : recordsById(state[field], saleValid, limit) !== null;
  };
  if (!listVerdict(verdicts.sales, state.sales, productIds, () => salesValid('sales'))) return false;
  const cashById = listVerdict(verdicts.cash, state.cash, limit, () => {
    const derived = cashFromBase(state.cash, limit);
    return derived !== undefined ? derived : recordsById(state.cash, validCashEntry, limit);
  });
  if (cashById === null) return false;
  if (
    state.materialTrash !== undefined &&
    !listVerdict(verdicts.materialTrash, state.materialTrash, limit, () => recordsById(state.materialTrash, validMaterial, limit) !== null)
  ) {
    return false;
  }
  // The trash lists read each product's archived flag and type: they depend on the map by id,
  // which is another one whenever one of those may have changed (see productsFromBase).
  const trashValid = (/** @type {'productTrash' | 'recipeTrash'} */ field) =>
    listVerdict(verdicts[field], state[field], productsById, () =>
      validProductTrash(state[field], productsById, field === 'recipeTrash', limit),
    );
  if (!trashValid('productTrash') || !trashValid('recipeTrash')) return false;
  if (state.saleTrash !== undefined && !listVerdict(verdicts.saleTrash, state.saleTrash, productIds, () => salesValid('saleTrash'))) {
    return false;
  }
  if (state.cashTrash === undefined) return true;
  return listVerdict(verdicts.cashTrash, state.cashTrash, idsOf(cashById), () => {
    const trashById = recordsById(state.cashTrash, validCashEntry, limit);
    if (trashById === null) return false;
    for (const id of trashById.keys()) if (cashById.has(id)) return false;
    return true;
  });
}

// ---- what changed since the sealed state a rule started from
//
// A rule changes a few records of a list, or appends a few: such a list is judged from the
// verdict kept for the list it replaces and the records at the positions that differ. Anything
// else (a list shortened, reordered, or changed in many places) is walked whole.

// The sealed state the running check's rule started from, while the check trusts it.
/** @type {Record<string, any> | null} */
let startedFrom = null;

/**
 * The positions where `list` holds another record than `old`, appended ones included; null
 * when it is shorter, or differs in more than a few places.
 * @param {unknown} old
 * @param {unknown} list
 * @returns {number[] | null}
 */
function changedPositions(old, list) {
  if (!Array.isArray(old) || !Array.isArray(list) || list.length < old.length || list.length > old.length + 8) return null;
  const known = positionsFound.get(list);
  if (known !== undefined && known.old === old) return known.changed;
  /** @type {number[] | null} */
  let changed = [];
  for (let i = 0; i < list.length; i += 1) {
    if (i < old.length && old[i] === list[i]) continue;
    changed.push(i);
    if (changed.length > 8) {
      changed = null;
      break;
    }
  }
  positionsFound.set(list, { old, changed });
  return changed;
}

// The closing step reads the positions a rule changed in a long list several times (the checks
// of the list, of the customers' data, the freezing): they are found once per list and
// operation. They are forgotten when the next operation starts: kept longer, each list would
// hold on to the list it was compared with, and so to every earlier version of it.
/** @type {WeakMap<object, {old: unknown[], changed: number[] | null}>} */
let positionsFound = new WeakMap();
let closing = false;

/**
 * Runs one closing step (validation and sealing of a rule's result) as one operation.
 * @template T
 * @param {() => T} run
 * @returns {T}
 */
function asOneOperation(run) {
  if (closing) return run();
  closing = true;
  positionsFound = new WeakMap();
  try {
    return run();
  } finally {
    closing = false;
  }
}

/**
 * The products by id from the list the rule started from, when only fields that no other
 * record reads changed (id, name, archived flag and type kept): the same map serves, since
 * its users read only those. Undefined when it cannot be worked out so.
 * @param {unknown} list
 * @param {Map<string, unknown>} materialsById
 * @returns {Map<string, any> | null | undefined}
 */
function productsFromBase(list, materialsById) {
  if (startedFrom === null) return undefined;
  const old = startedFrom.products;
  const byId = knownVerdict(verdicts.products, old, idsOf(materialsById));
  const changed = changedPositions(old, list);
  if (!byId || changed === null) return undefined;
  const before = /** @type {any[]} */ (old);
  const after = /** @type {any[]} */ (list);
  for (const i of changed) {
    const [was, now] = [before[i], after[i]];
    if (was === undefined || !isRecord(now)) return undefined;
    if (now.id !== was.id || now.name !== was.name || now.archived !== was.archived || now.type !== was.type) return undefined;
  }
  for (const i of changed) if (!validProduct(after[i], materialsById)) return null;
  return byId;
}

/**
 * The cash entries by id from the map kept for the list the rule started from, when the rule
 * replaced entries keeping their ids or appended entries with new ids; only the ids of the
 * map are read (by the cash trash's check), so a replaced entry leaves it as it was. Null when
 * a changed entry is broken or an appended one repeats an id; undefined when it cannot be
 * worked out so.
 * @param {unknown} list
 * @param {number} limit
 * @returns {Map<string, any> | null | undefined}
 */
function cashFromBase(list, limit) {
  if (startedFrom === null) return undefined;
  const old = startedFrom.cash;
  const byId = knownVerdict(verdicts.cash, old, limit);
  const changed = changedPositions(old, list);
  if (!byId || changed === null) return undefined;
  const before = /** @type {any[]} */ (old);
  const after = /** @type {any[]} */ (list);
  if (after.length > limit) return undefined;
  for (const i of changed) if (i < before.length && (!isRecord(after[i]) || after[i].id !== before[i].id)) return undefined;
  for (const i of changed) if (!validCashEntry(after[i])) return null;
  if (after.length === before.length) return byId;
  const grown = new Map(byId);
  for (const i of changed) {
    if (i < before.length) continue;
    if (grown.has(after[i].id)) return null;
    grown.set(after[i].id, after[i]);
  }
  return grown;
}

// Where each id stands in a list of sales and in every list made from it by replacing sales
// with their ids kept and appending new ones: those keep every sale where it stood, so one
// table of positions, shared by the lists of that lineage, answers for each of them once
// the sale at a recorded position is read. A position recorded by another list of the lineage
// only costs a look that fails.
/** @type {WeakMap<object, Map<unknown, number | number[]>>} */
const salePositions = new WeakMap();

/**
 * The table of positions of a sealed list of sales, kept with the list.
 * @param {any[]} list
 */
function salePositionsOf(list) {
  let positions = salePositions.get(list);
  if (positions === undefined) {
    positions = new Map();
    for (let i = 0; i < list.length; i += 1) recordPosition(positions, list[i].id, i);
    salePositions.set(list, positions);
  }
  return positions;
}

/**
 * @param {Map<unknown, number | number[]>} positions
 * @param {unknown} id
 * @param {number} position
 */
function recordPosition(positions, id, position) {
  const known = positions.get(id);
  if (known === undefined) positions.set(id, position);
  else if (typeof known === 'number') {
    if (known !== position) positions.set(id, [known, position]);
  } else if (!known.includes(position)) known.push(position);
}

/**
 * Whether a sale of `list` has the id; `positions` is the table of the list's lineage.
 * @param {Map<unknown, number | number[]>} positions
 * @param {any[]} list
 * @param {unknown} id
 */
function holdsSale(positions, list, id) {
  const known = positions.get(id);
  if (known === undefined) return false;
  if (typeof known === 'number') return known < list.length && list[known].id === id;
  return known.some((position) => position < list.length && list[position].id === id);
}

/**
 * The verdict over a list of sales from the verdict kept for the list the rule started from:
 * each sale at a changed position is checked, a replaced one keeps its id and an appended one
 * brings a new id. Undefined when it cannot be worked out so.
 * @param {'sales' | 'saleTrash'} field
 * @param {unknown} list
 * @param {Map<string, unknown>} productsById
 * @param {string} productIds
 * @returns {boolean | undefined}
 */
function salesFromBase(field, list, productsById, productIds) {
  if (startedFrom === null) return undefined;
  const old = startedFrom[field];
  const changed = changedPositions(old, list);
  if (changed === null || knownVerdict(verdicts[field], old, productIds) !== true) return undefined;
  const before = /** @type {any[]} */ (old);
  const after = /** @type {any[]} */ (list);
  if (after.length > LIST_LIMIT) return undefined;
  const positions = salePositionsOf(before);
  const added = new Set();
  for (const i of changed) {
    const sale = after[i];
    if (!validSale(sale, productsById)) return false;
    if (i < before.length) {
      if (sale.id !== before[i].id) return undefined;
    } else {
      if (holdsSale(positions, before, sale.id) || added.has(sale.id)) return false;
      added.add(sale.id);
    }
  }
  for (const i of changed) if (i >= before.length) recordPosition(positions, after[i].id, i);
  keepOnSeal(salePositions, after, positions);
  return true;
}

/**
 * A sale with nothing of a customer: whatever it changes, no balance or allocation reads it.
 * @param {unknown} sale
 */
function plainSale(sale) {
  return isRecord(sale) && (sale.isCredit === undefined || sale.isCredit === false) && (sale.customerId === undefined || sale.customerId === '');
}

/**
 * Whether `next` differs from the sealed `previous` in the customers' data only by sales with
 * nothing of a customer, replaced with their ids kept or appended: the customers-and-credit
 * verdict and the customers themselves then stay as they were.
 * @param {Record<string, any>} next
 * @param {Record<string, any>} previous
 */
function onlyPlainSalesChanged(next, previous) {
  if (!sealed.has(previous)) return false;
  for (const field of ['customers', 'customerTrash', 'saleTrash', 'creditPayments']) {
    if (next[field] !== previous[field]) return false;
  }
  if (next.sales === previous.sales) return true;
  const changed = changedPositions(previous.sales, next.sales);
  if (changed === null) return false;
  return changed.every(
    (i) => plainSale(next.sales[i]) && (i >= previous.sales.length || (plainSale(previous.sales[i]) && previous.sales[i].id === next.sales[i].id)),
  );
}

// The verdicts of the checks over one list, kept per list (see listVerdict), by list.
const verdicts = {
  materials: new WeakMap(),
  products: new WeakMap(),
  sales: new WeakMap(),
  cash: new WeakMap(),
  materialTrash: new WeakMap(),
  productTrash: new WeakMap(),
  recipeTrash: new WeakMap(),
  saleTrash: new WeakMap(),
  cashTrash: new WeakMap(),
};

/** @type {WeakMap<Map<string, unknown>, string>} */
const idTexts = new WeakMap();

/**
 * The ids of a list's records by id, as one text: what a check that reads only whether an id
 * exists depends on. A list rebuilt with the same ids gives the same text.
 * @param {Map<string, unknown>} byId
 */
function idsOf(byId) {
  let text = idTexts.get(byId);
  if (text === undefined) {
    text = JSON.stringify([...byId.keys()]);
    idTexts.set(byId, text);
  }
  return text;
}

// ---------------------------------------------------------------- versions

/** @param {Record<string, any>} sale */
function isManualSale(sale) {
  return isRecord(sale) && sale.manual === true;
}

/** @param {Record<string, any>} sale */
function isCustomerSale(sale) {
  if (!isRecord(sale)) return false;
  const { customerId } = sale;
  return sale.isCredit === true || (customerId !== undefined && customerId !== null && customerId !== '');
}

/**
 * @param {unknown} list
 * @param {(sale: any) => boolean} test
 */
function someSale(list, test) {
  return Array.isArray(list) && list.some(test);
}

/**
 * True when a sale without products is in `sales` or `saleTrash`: such data needs version 3.
 * @param {Record<string, any>} state
 */
export function hasManualSale(state) {
  return someSale(state.sales, isManualSale) || someSale(state.saleTrash, isManualSale);
}

/**
 * True when the state holds customer or credit data, which needs version 2 or more.
 * @param {Record<string, any>} state
 */
export function extended(state) {
  const { customers, creditPayments } = state;
  return (
    (Array.isArray(customers) && customers.length > 0) ||
    (Array.isArray(creditPayments) && creditPayments.length > 0) ||
    someSale(state.sales, isCustomerSale) ||
    someSale(state.saleTrash, isCustomerSale)
  );
}

/**
 * The version-1 view of a state for rules that know only version-1 data.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function compatible(state) {
  return state.version >= 2 ? { ...state, version: 1 } : state;
}

/** @param {Record<string, any>} state */
function versionHoldsData(state) {
  if (state.version === 1 && extended(state)) return false;
  return state.version >= 3 || !hasManualSale(state);
}

/**
 * An archived business is of its own version and carries a sound manifest; any other version
 * carrying one would be read as if its live records were the whole history.
 * @param {Record<string, any>} state
 */
function manifestFitsVersion(state) {
  if (state.version !== ARCHIVED_VERSION) return state.archive === undefined;
  return validManifest(state.archive);
}

/**
 * Runs one group of checks; any exception inside counts as a broken rule of that group.
 * @param {() => boolean} check
 */
function holds(check) {
  try {
    return check();
  } catch {
    return false;
  }
}

// States that passed validation and were frozen right after it, with everything in them: they
// cannot have changed since, so validating one again would only repeat the same verdict. A
// changed state is always another object, which is validated in full.
const sealed = new WeakSet();

/**
 * Validates a whole state and gives back the very object it was given. A sealed state
 * (see sealState) is not checked again.
 * @param {unknown} state
 * @returns {BusinessState}
 */
export function validateState(state) {
  if (sealed.has(/** @type {object} */ (state))) return /** @type {BusinessState} */ (state);
  return checkState(state, LIST_LIMIT);
}

// What the full check of a state just read from storage found valid, kept until that state is
// sealed: the seal then freezes it and remembers the same records without checking them again.
// Only for a state nobody else holds yet, which nothing can change between the two steps.
/** @type {WeakMap<object, unknown[]>} */
const checkedForSeal = new WeakMap();

/**
 * Validates a state just read, like validateState, and keeps the verdict for its seal.
 * @param {unknown} state
 * @returns {BusinessState}
 */
export function validateStoredState(state) {
  if (sealed.has(/** @type {object} */ (state))) return /** @type {BusinessState} */ (state);
  const { result, valid } = checkRecords(false, () => checkWhole(state, LIST_LIMIT));
  checkedForSeal.set(result, valid);
  return result;
}

/**
 * Validates the whole history of an archived business: its live state joined with the records
 * of its archive years. Every rule of a state holds but the bound on the length of each list,
 * which only keeps a live state, saved whole on every change, small.
 * @param {unknown} state
 * @returns {BusinessState}
 */
export function validateJoinedState(state) {
  return checkState(state, Infinity);
}

/**
 * @param {unknown} state
 * @param {number} limit records of each list
 * @returns {BusinessState}
 */
function checkState(state, limit) {
  return checkRecords(false, () => checkWhole(state, limit)).result;
}

/**
 * Every rule of a state, in the order that decides which sentence a broken state gets.
 * @param {unknown} state
 * @param {number} limit records of each list
 * @returns {BusinessState}
 */
function checkWhole(state, limit) {
  if (!isRecord(state) || !VERSIONS.has(state.version)) fail(messages.version);
  const record = /** @type {Record<string, any>} */ (state);
  if (!holds(() => manifestFitsVersion(record) && coreValid(record, limit))) fail(messages.data);
  if (!holds(() => versionHoldsData(record) && customerDataValid(record, limit))) fail(messages.receivables);
  return /** @type {BusinessState} */ (state);
}

const receivablesVerdicts = new WeakMap();

/**
 * The customers-and-credit rules, kept per combination of the lists they read.
 * @param {Record<string, any>} state
 * @param {number} limit
 */
function customerDataValid(state, limit) {
  const token = tupleOf(customerLists(state));
  if (token === undefined) return receivablesValid(state, limit);
  return listVerdict(receivablesVerdicts, token, limit, () => {
    if (startedFrom !== null && onlyPlainSalesChanged(state, startedFrom)) {
      const before = tupleOf(customerLists(startedFrom));
      if (knownVerdict(receivablesVerdicts, before, limit) === true) return true;
    }
    return receivablesValid(state, limit);
  });
}

/** @param {Record<string, any>} state */
function customerLists(state) {
  const { customers, customerTrash, sales, saleTrash, creditPayments } = state;
  return [customers, customerTrash, sales, saleTrash, creditPayments];
}

/**
 * Validates the state, then freezes it and all it holds and remembers it as valid, so that
 * the commit and the save that follow an operation do not validate it again. For a state
 * nobody changes any more: the result of an operation, a state being saved, a state read
 * from storage once it is drawn.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function sealState(state) {
  return sealChecked(state, null);
}

/**
 * @param {unknown} state
 * @param {BusinessState | null} base see sealChecked
 */
function checkFrom(state, base) {
  return checkRecords(base !== null, () => {
    const outer = startedFrom;
    startedFrom = base;
    try {
      return checkWhole(state, LIST_LIMIT);
    } finally {
      startedFrom = outer;
    }
  });
}

/**
 * The last step of every rule: validates its result and seals it. When the rule started from
 * a sealed state, the result shares that state's untouched lists and records, and only the
 * records it has not seen valid have their own fields checked; every rule that reads more than
 * one record still runs. From any other state, the rule worked on a whole copy, which is
 * validated in full.
 * @param {BusinessState} next
 * @param {BusinessState} previous
 * @returns {BusinessState}
 */
export function sealResult(next, previous) {
  return sealChecked(next, sealed.has(previous) ? previous : null);
}

/**
 * @param {BusinessState} state
 * @param {BusinessState | null} base the sealed state the rule started from, whose records and
 *        verdicts are trusted; null: the state is checked whole
 */
function sealChecked(state, base) {
  if (sealed.has(state)) return state;
  const checked = checkedForSeal.get(state);
  if (checked !== undefined && base === null) {
    checkedForSeal.delete(state);
    deepFreeze(state);
    remember(checked);
    sealed.add(state);
    return state;
  }
  return asOneOperation(() => {
    const { valid } = checkFrom(state, base);
    deepFreeze(state);
    remember(valid);
    sealed.add(state);
    return state;
  });
}

/**
 * Validates a rule's result before its closing step, without sealing it; from a sealed state
 * only what the rule changed has its own fields checked (see sealResult).
 * @param {unknown} state
 * @param {BusinessState} previous
 * @returns {BusinessState}
 */
export function validateResult(state, previous) {
  if (sealed.has(/** @type {object} */ (state))) return /** @type {BusinessState} */ (state);
  return asOneOperation(() => checkFrom(state, sealed.has(previous) ? previous : null).result);
}

/**
 * Whether the state is sealed: validated, and frozen with all it holds.
 * @param {unknown} state
 */
export function isSealed(state) {
  return sealed.has(/** @type {object} */ (state));
}

// Walks only what is not frozen yet: a rule's result shares the frozen lists and records of
// the state it started from, and only what the rule made is new. Of a long list the rule
// copied, only the positions found changed against the frozen list it copied are new.
/** @param {unknown} value */
function deepFreeze(value) {
  if (typeof value !== 'object' || value === null || Object.isFrozen(value)) return;
  if (Array.isArray(value)) {
    const known = positionsFound.get(value);
    Object.freeze(value);
    if (known !== undefined && known.changed !== null && Object.isFrozen(known.old)) {
      for (const i of known.changed) deepFreeze(value[i]);
      return;
    }
    for (let i = 0; i < value.length; i += 1) deepFreeze(value[i]);
    return;
  }
  Object.freeze(value);
  for (const key in value) deepFreeze(/** @type {any} */ (value)[key]);
}

/**
 * The closing step of an operation: brings back customers with a debt, raises the
 * version when the data needs it, and validates the result.
 * @param {BusinessState} next the new state (a copy the operation owns; changed in place)
 * @param {BusinessState} previous the state the operation started from
 * @returns {BusinessState}
 */
export function finish(next, previous) {
  return asOneOperation(() => closeOperation(next, previous));
}

/**
 * @param {BusinessState} next
 * @param {BusinessState} previous
 * @returns {BusinessState}
 */
function closeOperation(next, previous) {
  refuseFullLists(next, previous);
  // A valid state has no archived customer who owes; when only sales with nothing of a
  // customer changed, nobody's balance did.
  if (!onlyPlainSalesChanged(next, previous)) reopenDebtors(next);
  if (next.archive !== undefined) next.version = ARCHIVED_VERSION;
  else if (previous.version >= 3 || hasManualSale(next)) next.version = 3;
  else if (previous.version === 2 || extended(next)) next.version = 2;
  return sealResult(next, previous);
}

/**
 * Refuses a rule's result with the sentence of a list it would grow past its limit; a rule
 * calls it before validating, whose message would only say that the data is invalid.
 * @param {Record<string, any>} next
 * @param {Record<string, any>} previous
 */
export function refuseFullLists(next, previous) {
  const full = overfullList(next, previous);
  if (full !== null) fail(full);
}

// ---------------------------------------------------------------- operations

/**
 * Appends a value to an optional list of a copy, creating the list when absent. A list
 * that is present but broken is left for the validation to refuse.
 * @param {Record<string, any>} record
 * @param {string} field
 * @param {unknown} value
 */
export function appendTo(record, field, value) {
  const list = record[field];
  if (list === undefined) record[field] = [value];
  else if (Array.isArray(list)) ownList(record, field).push(value);
  else fail(messages.data);
}

// ---------------------------------------------------------------- copy on write
//
// A rule builds its result as a draft of the state it was given: the draft shares every list
// and record with that state until the rule takes one as its own to change it. What a sealed
// state holds is frozen, so anything frozen in a draft is still shared and must be copied
// before a change, and anything not frozen was made by the rule. A state that is not sealed
// (built by hand) may share objects with its caller that nothing protects: its draft is a
// whole copy, as every rule made before.

/**
 * The state a rule changes: shares everything with a sealed state, copies any other whole.
 * @param {BusinessState} state
 * @returns {BusinessState}
 */
export function draft(state) {
  return sealed.has(state) ? { ...state } : deepCopy(state);
}

/**
 * The list `record[field]` as the rule's own, copied when it is still shared; an absent list
 * becomes an empty one. `record` must already be the rule's own.
 * @param {Record<string, any>} record
 * @param {string} field
 * @returns {any[]}
 */
export function ownList(record, field) {
  const list = record[field];
  if (list === undefined) return (record[field] = []);
  if (!Array.isArray(list)) fail(messages.data);
  // Spread, not slice: slice copies a frozen list element by element, many times slower.
  return Object.isFrozen(list) ? (record[field] = [...list]) : list;
}

/**
 * The record `list[index]` as the rule's own, copied when it is still shared. `list` must
 * already be the rule's own.
 * @param {any[]} list
 * @param {number} index
 * @returns {Record<string, any>}
 */
export function ownRecord(list, index) {
  const record = list[index];
  if (!isRecord(record)) fail(messages.data);
  return Object.isFrozen(record) ? (list[index] = { ...record }) : record;
}

/**
 * The field `record[field]`, itself a record, as the rule's own; see ownRecord.
 * @param {Record<string, any>} record
 * @param {string} field
 * @returns {Record<string, any>}
 */
export function ownField(record, field) {
  const value = record[field];
  if (!isRecord(value)) fail(messages.data);
  return Object.isFrozen(value) ? (record[field] = { ...value }) : value;
}

/**
 * Renames the business and, when a logo is given, replaces its logo ('' removes it).
 * @param {BusinessState} state
 * @param {{ business?: unknown, businessLogo?: unknown }} input
 * @returns {BusinessState}
 */
export function saveBusiness(state, input) {
  const business = isRecord(input) && typeof input.business === 'string' ? input.business.trim() : '';
  if (isBlankName(business) || business.length > 100) fail(messages.businessName);
  const logo = isRecord(input) ? input.businessLogo : undefined;
  if (logo !== undefined && !validBusinessLogo(logo)) fail(messages.businessLogo);
  const next = draft(state);
  const settings = ownField(next, 'settings');
  settings.business = business;
  if (logo !== undefined) settings.businessLogo = logo;
  return finish(next, state);
}

/**
 * The state of a new, empty business.
 * @returns {BusinessState}
 */
export function seed() {
  return {
    version: 1,
    settings: { business: 'Meu negócio', fees: 0, goal: 0, revenue: 0, expenses: [], deliveryFee: 0 },
    materials: [],
    products: [],
    sales: [],
    cash: [],
  };
}
