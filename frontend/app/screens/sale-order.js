// The sale editor's bookkeeping, apart from the page: how the total follows the items, the
// earlier discount or surcharge of a sale being edited, what the fee and the extras already
// added to the total, and the input record handed to the rules. Pure functions over plain
// values, so every case is a line of a table test.

import { readNumberOrNull } from "../formats.js";

/** @typedef {import("../../domain/types.js").Sale} Sale */
/** @typedef {import("../../domain/types.js").SaleItem} SaleItem */

/**
 * Reais rounded to centavos, as the rules' `money` does.
 * @param {unknown} value
 */
function money(value) {
  return Math.round((Number(value) + Number.EPSILON) * 100) / 100;
}

/**
 * Whole centavos of an amount in reais.
 * @param {unknown} value
 */
function centavos(value) {
  return Math.round(Number(value) * 100);
}

/**
 * An amount as the user typed it, in reais, read by the page's one reader (formats.js): "12",
 * "12,5", "1.234,56" and "1.234" (a thousand) are read as a Brazilian means them; NaN when the
 * text is not one amount ("1,234.56", "1.2.3,4", letters) or is below zero. Empty gives 0.
 * @param {string | number | null | undefined} text
 */
export function parseAmount(text) {
  if (typeof text === "number") return Number.isFinite(text) ? text : NaN;
  if (String(text ?? "").trim() === "") return 0;
  const value = readNumberOrNull(text);
  return value === null || value < 0 ? NaN : value;
}

/**
 * A number for an amount field: the amount, or "" when it is not above 0.
 * @param {number} amount
 */
export function totalField(amount) {
  return amount > 0 ? money(amount) : "";
}

/**
 * The extras lines of the rows: the rows with a trimmed description or an amount, each with
 * its trimmed description and its amount (0 when empty), and their sum in whole centavos.
 * @param {{description: string, amount: string | number}[]} rows
 */
export function extrasOf(rows) {
  const lines = [];
  for (const row of rows) {
    const description = String(row.description ?? "").trim();
    const amount = parseAmount(row.amount);
    const value = Number.isFinite(amount) ? amount : 0;
    if (description === "" && value === 0) continue;
    lines.push({ description, amount: value });
  }
  const sum = lines.reduce((total, line) => total + centavos(line.amount), 0) / 100;
  return { lines, sum };
}

/**
 * The earlier discount (negative) or surcharge of an existing sale: what was charged beyond its
 * items at their recorded prices, its fee and its extras; 0 for a new sale.
 * @param {Sale | undefined} sale the stored sale, or undefined for a new one
 * @param {SaleItem[]} items its items (`saleItems` of the rules)
 */
export function priceAdjustment(sale, items) {
  if (!sale) return 0;
  const products = items.reduce((sum, item) => sum + item.unitPrice * item.quantity, 0);
  return money(sale.total - products - (sale.deliveryFee ?? 0) - (sale.extras?.amount ?? 0));
}

/**
 * The working values the editor starts with.
 * @param {Sale | undefined} sale the stored sale, or undefined for a new one
 * @param {SaleItem[]} items its items
 * @param {{manual: boolean, delivery: boolean, fee: number}} start the form's first values
 */
export function startingBook(sale, items, start) {
  return {
    manualTotal: start.manual,
    priceAdjustment: priceAdjustment(sale, items),
    lastDeliveryFee: start.delivery ? start.fee : 0,
    lastExtrasAmount: sale ? (sale.extras?.amount ?? 0) : 0,
  };
}

/**
 * The fee the total counts: the fee field's number while Delivery is ticked, else 0.
 * @param {boolean} delivery
 * @param {string | number} feeText
 */
export function countedFee(delivery, feeText) {
  if (!delivery) return 0;
  const fee = parseAmount(feeText);
  return Number.isFinite(fee) ? fee : 0;
}

/**
 * The total while it follows the items: products + adjustment + fee + extras, "" when not above 0.
 * @param {{products: number, adjustment: number, fee: number, extras: number}} parts
 */
export function followedTotal({ products, adjustment, fee, extras }) {
  return totalField(products + adjustment + fee + extras);
}

/**
 * A user's own total moved by the change of one part already in it (the fee or the extras);
 * a total that follows the items is left to the preview.
 * @param {{manualTotal: boolean, total: string | number, before: number, after: number}} change
 * @returns {string | number | undefined} the new total field, or undefined to leave it
 */
export function movedTotal({ manualTotal, total, before, after }) {
  if (!manualTotal) return undefined;
  const typed = parseAmount(total);
  return totalField((Number.isFinite(typed) ? typed : 0) + after - before);
}

/**
 * The input record of `bookOrder` and `editSale` from the form's values.
 * @param {object} form
 * @param {boolean} form.manual
 * @param {string} form.description
 * @param {{productId: string, quantity: string | number, origin: string}[]} form.rows the ticked rows
 * @param {string | number} form.total
 * @param {string} form.date
 * @param {string} form.customerName
 * @param {string} form.paymentMethod
 * @param {boolean} form.isCredit
 * @param {string} form.customerId
 * @param {boolean} form.delivery
 * @param {string | number} form.deliveryFee
 * @param {{description: string, amount: string | number}[]} form.extras the extras rows
 */
export function orderInput(form) {
  /** @type {import("../../domain/sales.js").OrderInput} */
  const input = {
    manual: form.manual,
    description: form.description,
    items: form.manual
      ? []
      : form.rows.map((row) => ({ productId: row.productId, quantity: parseAmount(row.quantity), origin: row.origin })),
    total: parseAmount(form.total),
    date: form.date,
    customerName: form.customerName,
    paymentMethod: form.isCredit ? "" : form.paymentMethod,
    isCredit: form.isCredit,
    delivery: form.delivery,
    deliveryFee: parseAmount(form.deliveryFee),
    extras: { items: extrasOf(form.extras).lines },
  };
  if (form.isCredit) input.customerId = form.customerId;
  return input;
}
