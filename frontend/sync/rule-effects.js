// What an operation does to the records it names, read from its rule and input alone: the
// fields it replaces (two devices replacing the same field is listed), the record it archives
// or deletes (a change to it made meanwhile on another device is refused), and the units of
// stock and shelf a sale takes (a shortage on replay is made up by a listed correction).

import { saleItems } from "../domain/sales.js";

/** @typedef {import('../domain/types.js').BusinessState} BusinessState */
/** @typedef {{record: string, fields: string[]}} Edit */
/** @typedef {{productId: string, origin: 'stock' | 'shelf', quantity: number}} Demand */

const CUSTOMER_FIELDS = ["name", "phone", "note"];
const CASH_FIELDS = ["date", "income", "outflow", "note", "paymentMethod"];
const PRODUCT_FIELDS = [
  "name",
  "type",
  "cost",
  "purchaseQuantity",
  "purchaseTotal",
  "price",
  "stock",
  "shelf",
  "recipe",
  "additionalCosts",
];
const MATERIAL_FIELDS = ["name", "unit", "useUnit", "quantity", "total"];
const SETTINGS_FIELDS = ["business", "revenue", "fees", "goal", "expenses"];
// Every field of a sale: an edit of a sale sends the whole order, not only what changed.
export const WHOLE = "*";

/** @param {unknown} value @returns {Record<string, unknown>} */
const record = (value) =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? /** @type {any} */ (value) : {};
/** @param {unknown} value @param {string[]} fields */
const named = (value, fields) =>
  fields.filter((field) => record(value)[field] !== undefined && record(value)[field] !== null);
/** @param {unknown} id */
const given = (id) => typeof id === "string" && id !== "";

/**
 * The fields of a stored record the operation replaces; null when it adds or replaces nothing.
 * @param {string} rule
 * @param {readonly unknown[]} input
 * @returns {Edit | null}
 */
export function editOf(rule, input) {
  const [first, second] = input;
  switch (rule) {
    case "saveCustomer":
      return given(second) ? { record: `customer:${second}`, fields: named(first, CUSTOMER_FIELDS) } : null;
    case "saveCash":
      return given(second) ? { record: `cash:${second}`, fields: named(first, CASH_FIELDS) } : null;
    case "saveProduct":
      return given(first)
        ? { record: `product:${first}`, fields: PRODUCT_FIELDS.filter((field) => Object.hasOwn(record(second), field)) }
        : null;
    case "changeMaterial":
      return given(record(first).id)
        ? { record: `material:${record(first).id}`, fields: named(first, MATERIAL_FIELDS) }
        : null;
    case "saveSettings":
      return { record: "settings", fields: named(first, SETTINGS_FIELDS) };
    case "saveBusiness":
      return { record: "settings", fields: ["business", ...named(first, ["businessLogo"])] };
    case "setDefaultDeliveryFee":
      return { record: "settings", fields: ["deliveryFee"] };
    case "setPaymentMethod":
      return given(first) ? { record: `sale:${first}`, fields: ["paymentMethod"] } : null;
    case "editSale":
      return given(first) ? { record: `sale:${first}`, fields: [WHOLE] } : null;
    default:
      return null;
  }
}

const ARCHIVERS = Object.freeze(
  /** @type {Record<string, string>} */ ({
    deleteCustomer: "customer",
    deleteProduct: "product",
    deleteRecipe: "product",
    deleteMaterial: "material",
    deleteSale: "sale",
    deleteCash: "cash",
  }),
);

/**
 * The record the operation archives or moves to the trash, or null.
 * @param {string} rule @param {readonly unknown[]} input
 */
export function archivedBy(rule, input) {
  const kind = ARCHIVERS[rule];
  return kind && given(input[0]) ? `${kind}:${input[0]}` : null;
}

/**
 * Whether the record is archived or in the trash in `state`.
 * @param {BusinessState} state @param {string} key
 */
export function isGone(state, key) {
  const [kind, id] = [key.slice(0, key.indexOf(":")), key.slice(key.indexOf(":") + 1)];
  /** @type {Record<string, readonly any[] | undefined>} */
  const lists = {
    customer: state.customers,
    product: state.products,
    material: state.materials,
    sale: state.sales,
    cash: state.cash,
  };
  const found = (lists[kind] ?? []).find((candidate) => candidate.id === id);
  return found === undefined || found.archived === true;
}

/** @param {unknown} items @returns {Demand[]} */
function demandOfItems(items) {
  if (!Array.isArray(items)) return [];
  return items
    .map(record)
    .filter(
      (item) =>
        (item.origin === "stock" || item.origin === "shelf") &&
        Number.isSafeInteger(item.quantity) &&
        Number(item.quantity) > 0,
    )
    .map((item) => ({
      productId: String(item.productId),
      origin: /** @type {'stock' | 'shelf'} */ (item.origin),
      quantity: Number(item.quantity),
    }));
}

/**
 * The units of stock and shelf the operation takes from `state`, by product and place (net of
 * what an edited sale gives back); empty for an operation that is not a sale.
 * @param {string} rule @param {readonly unknown[]} input @param {BusinessState} state
 * @returns {Demand[]}
 */
export function demandOf(rule, input, state) {
  /** @type {Demand[]} */
  let taken = [];
  /** @type {Demand[]} */
  let returned = [];
  if (rule === "bookOrder") taken = demandOfItems(record(input[0]).items);
  else if (rule === "bookSale") taken = demandOfItems([input[0]]);
  else if (rule === "restoreTrashed" && input[0] === "restoreLastSale") {
    const sale = (state.saleTrash ?? []).find((candidate) => candidate.id === input[1]);
    if (sale) taken = demandOfItems(saleItems(sale));
  } else if (rule === "restoreLastSale") {
    const trash = state.saleTrash ?? [];
    if (trash.length > 0) taken = demandOfItems(saleItems(trash[trash.length - 1]));
  } else if (rule === "editSale") {
    const sale = state.sales.find((candidate) => candidate.id === input[0]);
    taken = demandOfItems(record(input[1]).items);
    if (sale) returned = demandOfItems(saleItems(sale));
  }
  /** @type {Map<string, Demand>} */
  const net = new Map();
  for (const [units, sign] of /** @type {const} */ ([
    [taken, 1],
    [returned, -1],
  ])) {
    for (const { productId, origin, quantity } of units) {
      const key = `${productId}\u0000${origin}`;
      const known = net.get(key) ?? { productId, origin, quantity: 0 };
      net.set(key, { ...known, quantity: known.quantity + sign * quantity });
    }
  }
  return [...net.values()].filter((demand) => demand.quantity > 0);
}
