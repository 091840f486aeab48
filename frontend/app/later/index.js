// The later screens' document (see later-screens.js): hands their tables to the page. Every
// module it shares with the page's main document is the page's own instance, not a copy
// (tools/build-documents.js), so what these screens build is drawn like any other screen's.
import { mergeActions } from "../actions.js";
import * as accountantExports from "../screens/accountant-exports.js";
import * as customerSheets from "../screens/customer-sheets.js";
import * as paymentReminder from "../screens/payment-reminder.js";
import * as revenueReport from "../screens/revenue-report.js";

globalThis.QuintaraLater?.arrive({
  actions: mergeActions(
    paymentReminder.actions,
    customerSheets.actions,
    revenueReport.actions,
    accountantExports.actions,
  ),
  inputs: mergeActions(revenueReport.inputs),
  changeActions: mergeActions(revenueReport.changeActions),
});
