// Archiving closed periods in the page: the dialog from Custos with its preview, refused when
// another window saved first, the archived rows marked and read-only in the reports, live booking after archiving, a missing archive
// year named while the live records stay, and screenshots of the dialog and of a sales list
// with archived rows (written to build/screenshots/ for a person to look at).

import { before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { repoRoot, useBrowser } from "./harness.js";
import {
  ROOT,
  installation,
  openWith,
  overflowing,
  showAllPeriod,
  showArea,
  toastText,
} from "../fixtures/screens-page.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { planArchive } from "../../frontend/domain/archive-plan.js";

const browser = useBrowser();
const folder = path.join(repoRoot, "build", "screenshots");
const R = (text) => `R$\u00a0${text}`;
// Before it: the cash sale, the sale without products and both manual entries of March 2024. The
// credit sales stay live with their payment, one of them being still owed.
const CUTOFF = "2025-01-01";

before(() => mkdir(folder, { recursive: true }));

const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()));
const archiveKeys = (page) =>
  page.evaluate(
    (prefix) => Object.keys(localStorage).filter((key) => key.startsWith(prefix)),
    `${ROOT}:archive:primary:`,
  );

// Runs before the page's scripts: the shell's save dialog answers each backup with what the test
// queued in `__saveAnswers` ("true" saved, "false" cancelled), saved when nothing is queued.
function shellStandIn() {
  globalThis.__saveAnswers = [];
  globalThis.quintaraShell = {
    invoke(command) {
      if (command === "save_backup_part" || command === "discard_backup_parts") return Promise.resolve(true);
      if (command !== "save_backup") return Promise.reject("Comando desconhecido.");
      return Promise.resolve((globalThis.__saveAnswers.shift() ?? "true") === "true");
    },
  };
}

const archiveEnabled = (page) => page.isEnabled("#archive-form button[type=submit]");

/** The shop already archived before CUTOFF, as storage holds it; `keep` false leaves the record out. */
function archivedInstallation({ keep = true } = {}) {
  const plan = planArchive(sellingShop({ withPayment: true }).state, CUTOFF, () => null);
  const storage = installation([plan.state]);
  if (keep) for (const write of plan.writes) storage[`${ROOT}:archive:primary:${write.entry.id}`] = write.text;
  return storage;
}

/** The sales screen over the whole period: its rows as [text, whether it offers edit or delete]. */
async function salesRows(page) {
  await showArea(page, "sales");
  await showAllPeriod(page);
  return page.$$eval(".sales-table tbody tr", (rows) =>
    rows.map((row) => [
      row.querySelector(".archived-mark")?.textContent ?? "",
      row.querySelector(
        "[data-action=edit-sale], [data-action=delete-sale], [data-action=choose-payment], [data-sale-payment]",
      ) !== null,
    ]),
  );
}

test("archiving through the dialog marks the old rows, keeps the figures and live booking", async () => {
  const { state } = sellingShop({ withPayment: true });
  const { page, errors, violations } = await openWith(browser, [state], { width: 1366, initScript: shellStandIn });
  await showArea(page, "settings");
  await page.click("#main [data-action=archive-open]");
  await page.waitForSelector("#archive-form");
  assert.equal(await page.textContent("#dialog-title"), "Arquivar períodos encerrados");
  await page.fill("#archive-cutoff", "2024-03-02");
  await page.waitForSelector("#archive-preview :text('Será arquivada 1 venda anterior a 02/03/2024')");
  await page.fill("#archive-cutoff", CUTOFF);
  const preview = await page.textContent("#archive-preview");
  assert.match(preview, /Serão arquivados 2 vendas e 2 lançamentos de caixa anteriores a 01\/01\/2025/);
  assert.match(preview, /Continuam ativos: 2 vendas e 1 recebimento de fiado\./);
  assert.match(preview, /O fiado em aberto continua ativo: 1 venda fiada anterior a essa data segue/);
  await page.screenshot({ path: path.join(folder, "archive-dialog-1366.png") });

  // The backup is a step of the dialog: "Arquivar" waits for it, Enter in the date archives
  // nothing, and a save dialog cancelled does not count.
  assert.equal(await archiveEnabled(page), false);
  await page.press("#archive-cutoff", "Enter");
  await page.evaluate(() => globalThis.__saveAnswers.push("false"));
  await page.click("#archive-form [data-action=archive-backup]");
  await page.waitForFunction(() => globalThis.__saveAnswers.length === 0);
  assert.deepEqual([await archiveEnabled(page), await archiveKeys(page)], [false, []]);
  await page.click("#archive-form [data-action=archive-backup]");
  await page.waitForSelector("#archive-backup-status:text('Backup salvo. Agora você pode arquivar.')");
  assert.equal(await archiveEnabled(page), true);

  // Another window saves the business first: nothing is archived, and the toast offers to reload.
  await page.evaluate((key) => {
    const other = JSON.parse(localStorage.getItem(key));
    other.settings.revenue = 7000;
    localStorage.setItem(key, JSON.stringify(other));
  }, ROOT);
  await page.click("#archive-form button[type=submit]");
  assert.match(await toastText(page), /^Este negócio foi alterado em outra janela do Quintara\..*Recarregar dados$/);
  assert.deepEqual(await archiveKeys(page), []);
  assert.equal(await page.isVisible("#editor"), false);
  await Promise.all([page.waitForEvent("load"), page.click("#toast [data-action='reload-data']")]);
  await page.waitForSelector("#main .page-heading");
  await page.click("#main [data-action=archive-open]");
  await page.waitForSelector("#archive-form");
  await page.fill("#archive-cutoff", CUTOFF);
  // A backup saved in an earlier dialog does not count; ticking the box does.
  assert.equal(await archiveEnabled(page), false);
  await page.check("#archive-skip-backup");
  assert.equal(await archiveEnabled(page), true);
  await page.uncheck("#archive-skip-backup");
  assert.equal(await archiveEnabled(page), false);
  await page.check("#archive-skip-backup");
  await page.click("#archive-form button[type=submit]");
  assert.equal(
    await toastText(page),
    "Períodos arquivados: 2 vendas e 2 lançamentos de caixa anteriores a 01/01/2025.",
  );
  assert.equal(await page.isVisible("#editor"), false);
  assert.equal((await archiveKeys(page)).length, 1);
  assert.match(await page.textContent("#main .archive-panel"), /anteriores a 01\/01\/2025 estão arquivados \(2024\)/);

  const rows = await salesRows(page);
  assert.deepEqual(rows.map(([mark, controls]) => [mark, controls]).sort(), [
    ["", true],
    ["", true],
    ["Arquivado", false],
    ["Arquivado", false],
  ]);
  assert.deepEqual((await texts(page, ".kpi-value")).slice(0, 2), [R("72,00"), "4"]);
  await page.screenshot({ path: path.join(folder, "archived-sales-1366.png"), fullPage: true });
  assert.deepEqual(await overflowing(page, true), { page: false, tables: [] });

  await page.click("#main .page-heading [data-action=sale]");
  await page.check("#sale-manual");
  await page.fill("#sale-description", "Lanche");
  await page.fill("#f-total", "12.5");
  await page.click("#sale-form button[type=submit]");
  assert.equal(await toastText(page), "Venda registrada.");
  assert.deepEqual((await texts(page, ".kpi-value")).slice(0, 2), [R("84,50"), "5"]);
  const live = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), ROOT);
  assert.deepEqual([live.version, live.sales.length, live.archive.cutoff], [4, 3, CUTOFF]);
  assert.deepEqual([errors, violations], [[], []]);
});

test("a stored archive is read on opening; at 760 pixels the list and the dialog fit", async () => {
  const { page, errors, violations } = await openWith(browser, [], { width: 760, storage: archivedInstallation() });
  const rows = await salesRows(page);
  assert.equal(rows.filter(([mark]) => mark === "Arquivado").length, 2);
  await page.screenshot({ path: path.join(folder, "archived-sales-760.png"), fullPage: true });
  assert.deepEqual(await overflowing(page, false), { page: false, tables: [] });
  await showArea(page, "settings");
  await page.click("#main [data-action=archive-open]");
  await page.waitForSelector("#archive-form");
  assert.match(await page.textContent("#archive-form"), /Último arquivamento: registros anteriores a 01\/01\/2025/);
  await page.screenshot({ path: path.join(folder, "archive-dialog-760.png") });
  assert.deepEqual([errors, violations], [[], []]);
});

test("a missing archive year is named while the live records and booking go on", async () => {
  const { page, errors, violations } = await openWith(browser, [], { storage: archivedInstallation({ keep: false }) });
  const rows = await salesRows(page);
  assert.deepEqual(rows, [
    ["", true],
    ["", true],
  ]);
  assert.match(
    await page.textContent("#main .archive-problems"),
    /^Os registros arquivados de 2024 não foram encontrados\. Os relatórios mostram os demais períodos/,
  );
  await showArea(page, "cash");
  await page.click("#main .page-heading [data-action=cash-entry]");
  await page.fill("#f-income", "5");
  await page.click("#dialog-body button[type=submit]");
  assert.equal(await toastText(page), "Lançamento salvo no caixa.");
  assert.match(await page.textContent("#main .archive-problems"), /2024 não foram encontrados/);
  assert.deepEqual([errors, violations], [[], []]);
});
