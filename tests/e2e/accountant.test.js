// A spreadsheet for the accountant in the real application: chosen in the page, saved through the
// system's save dialog, and found on disk byte for byte as the page made it.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { dialogLocale, dialogsOf } from "./dialogs.js";
import { useApp } from "./harness.js";
import { click, launchLoaded, waitForScreen, waitForToast } from "./page-actions.js";
import { sellingShop } from "../fixtures/selling-page.js";

const e2e = useApp();
const { typeInSaveDialog } = dialogsOf(e2e);
const ROOT = "quintara-comercial-v1";

test("the sales of a month are saved as CSV through the save dialog and read back byte for byte", async () => {
  const { session } = await launchLoaded(e2e, { env: dialogLocale });
  await session.executeScript("quintaraStorage.setItem(arguments[0], arguments[1]);", [
    ROOT,
    JSON.stringify(sellingShop({ withPayment: true }).state),
  ]);
  await session.refresh();
  await waitForScreen(session, "VISÃO GERAL");
  await click(session, 'a.nav-item[href="#settings"]');
  await waitForScreen(session, "CONFIGURAÇÃO DO NEGÓCIO");
  await click(session, '#main [data-action="accountant-exports"]');
  await session.executeScript(
    "document.getElementById('f-start').value = '2024-03-01'; document.getElementById('f-end').value = '2024-03-31';",
  );
  await click(session, '#accountant-exports-form button[type="submit"]');
  const file = path.join(e2e.tempFolder("quintara-csv-"), "vendas");
  await typeInSaveDialog(file, "Salvar planilha para o contador");
  await waitForToast(session, "Planilha salva. Envie o arquivo ao seu contador.");

  const expected = await session.executeScript(
    'return Quintara.salesCsv(JSON.parse(quintaraStorage.getItem(arguments[0])), { start: "2024-03-01", end: "2024-03-31" });',
    [ROOT],
  );
  const saved = readFileSync(`${file}.csv`);
  assert.ok(saved.equals(Buffer.from(expected, "utf8")));
  assert.deepEqual([...saved.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.ok(saved.toString("utf8").includes("\r\n02/03/2024;1 × Bolo;Estoque;;Sim;José da Silva;0,00;0,00;10,00;50,0\r\n"));
});
