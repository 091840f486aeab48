// A business that syncs, driven as the user drives it: what the page changes is stored with the
// operations that made it in the business's log, beside the state; what a rule refuses is said
// as always and recorded nowhere.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";
import { ROOT, openWith, showAllPeriod, toastText } from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { markOf } from "../../frontend/store/sync-record.js";
import { newLog } from "../../frontend/sync/operation-log.js";

const browser = useBrowser();
const SYNC_KEY = `${ROOT}:sync:primary`;

/** The stored state and the stored log of the business. */
const stored = (page) =>
  page.evaluate(
    ([root, key]) => ({
      state: JSON.parse(localStorage.getItem(root)),
      log: JSON.parse(localStorage.getItem(key)).log,
    }),
    [ROOT, SYNC_KEY],
  );

test("sales booked and deleted while the business syncs are found as operations in its stored log", async () => {
  const { state, secondCredit, cashSale } = sellingShop({ withPayment: true });
  const text = JSON.stringify(state);
  const record = { before: null, after: markOf(text), log: newLog("device-a", state) };
  const { page, errors, violations } = await openWith(browser, [state], {
    storage: { [ROOT]: text, [SYNC_KEY]: JSON.stringify(record) },
  });
  await page.click('a.nav-item[href="#sales"]');
  await showAllPeriod(page);

  // A refusal is said beside the form, as when the business does not sync, and recorded nowhere.
  await page.click(`[data-action="delete-sale"][data-id="${secondCredit.id}"]`);
  await page.click("#dialog-body button[type=submit]");
  assert.equal(
    await page.textContent("#form-error"),
    "Esta venda tem pagamentos recebidos. Estorne-os na conta do cliente antes de excluir a venda.",
  );
  assert.deepEqual((await stored(page)).log.operations, []);
  await page.keyboard.press("Escape");

  // A credit sale to a customer typed in the order: two operations, the sale naming the new id.
  await page.click("#main .page-heading [data-action=sale]");
  await page.check('[aria-label="Selecionar Bolo"]');
  await page.check("#sale-credit");
  await page.click("#sale-new-customer summary");
  await page.fill("#f-creditNewName", "Dora");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda registrada. Cliente cadastrado.");

  await page.click(`[data-action="delete-sale"][data-id="${cashSale.id}"]`);
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Venda excluída. Caixa e quantidades atualizados.");

  const { state: saved, log } = await stored(page);
  const [added, booked, deleted] = log.operations;
  assert.deepEqual(
    log.operations.map((operation) => [operation.id, operation.rule]),
    [
      ["0.device-a.1", "saveCustomer"],
      ["0.device-a.2", "bookOrder"],
      ["0.device-a.3", "deleteSale"],
    ],
  );
  assert.deepEqual(
    [added.input[0].name, booked.input[0].customerId, deleted.input],
    ["Dora", added.ids[0], [cashSale.id]],
  );
  assert.deepEqual(
    [saved.customers.at(-1).id, saved.sales.find((sale) => sale.id === booked.ids[0])?.customerId],
    [added.ids[0], added.ids[0]],
  );
  assert.deepEqual([errors, violations], [[], []]);
});
