// The rules for the accountant and the customers as the page sees them: the business's record
// for them, the Pix code of a payment reminder, the monthly revenue report and the spreadsheet
// exports; and the products a dearer purchase left below the margin goal. Joined with the other
// rules into the page's `Quintara`.

import { defaultAccounting, formatCnpj, saveAccounting, setInvoiced, validateAccounting } from './accounting.js';
import { brCode, pixKey } from './pix.js';
import { cashCsv, receivablesCsv, salesCsv, stockCsv } from './exports.js';
import { systemClock } from './clock.js';
import { newlyBelowGoal } from './price-review.js';
import { GRAND_TOTAL, REPORT_SECTIONS, TOLERANCE, monthlyReport, reportCsv, yearToDate } from './revenue-report.js';
import { today } from './money-and-dates.js';

export const accountingRules = Object.freeze({
  defaultAccounting,
  validateAccounting,
  saveAccounting,
  setInvoiced,
  formatCnpj,
  brCode,
  pixKey,
  salesCsv,
  cashCsv,
  receivablesCsv: (/** @type {any} */ state, /** @type {{start: string, end: string}} */ period) =>
    receivablesCsv(state, period, today(systemClock)),
  stockCsv,
  monthlyReport,
  yearToDate,
  reportCsv,
  REPORT_SECTIONS,
  GRAND_TOTAL,
  TOLERANCE,
  newlyBelowGoal,
});
