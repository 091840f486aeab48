// The rules for the accountant and the customers as the page sees them: the business's record
// for them, the Pix code of a payment reminder, the monthly revenue report and the spreadsheet
// exports. Joined with the other rules into the page's `Quintara`.

import { defaultAccounting, formatCnpj, saveAccounting, setInvoiced, validateAccounting } from './accounting.js';
import { brCode, pixKey } from './pix.js';

export const accountingRules = Object.freeze({
  defaultAccounting,
  validateAccounting,
  saveAccounting,
  setInvoiced,
  formatCnpj,
  brCode,
  pixKey,
});
