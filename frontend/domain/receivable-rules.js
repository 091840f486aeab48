// The rules of sales, the cash book, customers and credit, and supplier
// purchases as the page sees them: joined with the core rules and the store
// into the page's `Quintara`. Rules that read the clock are bound to the real
// one here, with the page's own argument lists, so nothing the page passes can
// stand in for a clock.

import { systemClock } from './clock.js';
import {
  bookOrder,
  editSale,
  deleteSale,
  restoreLastSale,
  setPaymentMethod,
  bookSale,
  saleItemSnapshot,
  saleItems,
  saleCost,
  saleMargin,
  saleExtras,
  defaultDeliveryFee,
  setDefaultDeliveryFee,
} from './sales.js';
import { saveCash, deleteCash, restoreLastCash, daily, cashReport } from './cash.js';
import {
  saveCustomer,
  deleteCustomer,
  restoreCustomer,
  receiveCredit,
  voidCreditPayment,
  creditSales,
  creditPayments,
  creditPaid,
  creditDue,
  customerBalance,
  creditSummary,
} from './credit.js';
import { restockProducts } from './purchases.js';

/** @typedef {import('./types.js').BusinessState} BusinessState */

export const receivableRules = Object.freeze({
  bookOrder: (/** @type {BusinessState} */ state, /** @type {any} */ input) => bookOrder(state, input, systemClock),
  editSale: (/** @type {BusinessState} */ state, /** @type {string} */ id, /** @type {any} */ input) =>
    editSale(state, id, input, systemClock),
  deleteSale,
  restoreLastSale,
  setPaymentMethod,
  bookSale: (/** @type {BusinessState} */ state, /** @type {any} */ input) => bookSale(state, input, systemClock),
  saleItemSnapshot,
  saleItems,
  saleCost,
  saleMargin,
  saleExtras,
  defaultDeliveryFee,
  setDefaultDeliveryFee,
  saveCash: (/** @type {BusinessState} */ state, /** @type {any} */ input, /** @type {string | undefined} */ id) =>
    saveCash(state, input, id, systemClock),
  deleteCash,
  restoreLastCash,
  daily,
  cashReport,
  /**
   * @param {BusinessState} state @param {any} input @param {string} [id]
   * @returns {BusinessState & {customers: import('./types.js').Customer[]}} the state, its customers holding the one saved
   */
  saveCustomer: (state, input, id) =>
    /** @type {BusinessState & {customers: import('./types.js').Customer[]}} */ (
      saveCustomer(state, input, id, systemClock)
    ),
  deleteCustomer,
  restoreCustomer,
  receiveCredit: (/** @type {BusinessState} */ state, /** @type {any} */ input) =>
    receiveCredit(state, input, systemClock),
  voidCreditPayment,
  creditSales,
  creditPayments,
  creditPaid,
  creditDue,
  customerBalance,
  creditSummary,
  restockProducts: (/** @type {BusinessState} */ state, /** @type {any} */ items, /** @type {any} */ payment = null) =>
    restockProducts(state, items, payment, systemClock),
});
