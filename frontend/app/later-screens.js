// The screens the first draw never shows (the payment reminder, receipts and price lists, the
// monthly revenue report, the accountant's spreadsheets) come in their own document, loaded once
// the first screen is drawn (later-documents.js), so the page starts without parsing them.
// Until that document arrives their actions, inputs and changes stand here under their names;
// one used before it arrives (a click in the first instants) runs as soon as it does.
//
// Usage: const later = createLaterScreens(); later.actions / later.inputs / later.changeActions
// join the screens' tables, and the later document calls later.arrive({actions, inputs,
// changeActions}) (published as globalThis.QuintaraLater).

/** The names each later screen serves; a unit test holds them to the screens' own tables. */
export const LATER_NAMES = Object.freeze({
  actions: Object.freeze([
    "payment-reminder",
    "reminder-copy",
    "reminder-copy-code",
    "sale-receipt",
    "payment-receipt",
    "price-list",
    "sheet-print",
    "sheet-copy",
    "sheet-image",
    "revenue-report",
    "report-print",
    "report-save",
    "accountant-exports",
  ]),
  inputs: Object.freeze(["report-month"]),
  changeActions: Object.freeze(["report-month"]),
});

/** @typedef {(...args: any[]) => any} Handler */
/** @typedef {{ actions: Record<string, Handler>, inputs: Record<string, Handler>, changeActions: Record<string, Handler> }} LaterTables */
/** @typedef {keyof LaterTables} TableName */

export function createLaterScreens() {
  /** @type {LaterTables | null} */
  let arrived = null;
  /** @type {(tables: LaterTables) => void} */
  let settle = () => {};
  /** @type {Promise<LaterTables>} */
  const arrival = new Promise((resolve) => {
    settle = resolve;
  });

  /**
   * @param {TableName} table
   * @param {string} name
   * @returns {Handler}
   */
  function standIn(table, name) {
    return (...args) => {
      if (arrived) return arrived[table][name](...args);
      return arrival.then((tables) => tables[table][name](...args));
    };
  }

  /** @param {TableName} table */
  const tableOf = (table) =>
    Object.freeze(Object.fromEntries(LATER_NAMES[table].map((name) => [name, standIn(table, name)])));

  return Object.freeze({
    actions: tableOf("actions"),
    inputs: tableOf("inputs"),
    changeActions: tableOf("changeActions"),
    /** @param {LaterTables} tables */
    arrive(tables) {
      if (arrived) return;
      for (const table of /** @type {TableName[]} */ (Object.keys(LATER_NAMES))) {
        for (const name of LATER_NAMES[table]) {
          if (typeof tables[table]?.[name] !== "function") throw new Error(`Ação tardia ausente: ${name}`);
        }
      }
      arrived = tables;
      settle(tables);
    },
  });
}
