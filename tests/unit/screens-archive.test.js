import test from "node:test";
import assert from "node:assert/strict";

import {
  BACKUP_OR_TICK,
  agreeing,
  archivedMessage,
  archivePanel,
  openArchiveDialog,
  previewMarkup,
  problemsLine,
} from "../../frontend/app/screens/archive.js";
import { render as renderCash, cashDayEditor } from "../../frontend/app/screens/cash.js";
import { customerLedger } from "../../frontend/app/screens/customer-account.js";
import { render as renderSales } from "../../frontend/app/screens/sales.js";
import { fixedClock } from "../../frontend/domain/clock.js";
import { planArchive } from "../../frontend/domain/archive-plan.js";
import { readArchive } from "../../frontend/domain/archive-view.js";
import { makeCash, makeContext, makeDirectProduct, makeOrder, makeState, rules } from "./screens-fixtures.js";

const TODAY = "2025-06-30";
const ana = { id: "customer-1", name: "Ana", phone: "", note: "" };

function creditSale(id, date, total) {
  return makeOrder({ id, date, total, isCredit: true, customerId: ana.id, customerName: "Ana" });
}

function payment(id, date, saleId, amount) {
  return { id, customerId: ana.id, date, amount, method: "pix", note: "", allocations: [{ saleId, amount }] };
}

/**
 * Two sales and a cash entry in 2024, a settled credit sale of 2024 and one still owed, and a
 * sale of 2025: archiving before 2025 moves the 2024 records except the open credit sale.
 */
function business() {
  return makeState({
    version: 2,
    products: [makeDirectProduct()],
    customers: [ana],
    sales: [
      makeOrder({ id: "sale-a", date: "2024-02-10", paymentMethod: "pix" }),
      makeOrder({ id: "sale-b", date: "2024-08-05", total: 20 }),
      creditSale("credit-paid", "2024-03-01", 30),
      creditSale("credit-open", "2024-04-01", 40),
      makeOrder({ id: "sale-new", date: "2025-02-01", total: 15 }),
    ],
    creditPayments: [payment("pay-1", "2024-05-01", "credit-paid", 30)],
    cash: [makeCash({ id: "cash-old", date: "2024-08-05", note: "Aluguel", income: 0, outflow: 50 })],
  });
}

/** The business archived before 2025, with a store that reads the records written. */
function archived(missing = false) {
  const plan = planArchive(business(), "2025-01-01", () => null, fixedClock(TODAY));
  const texts = new Map(missing ? [] : plan.writes.map((write) => [write.entry.id, write.text]));
  const businessStore = { currentId: "primary", readArchive: (entry) => readArchive(entry, texts.get(entry.id)) };
  return { state: plan.state, businessStore };
}

const text = (markup) =>
  String(markup)
    .replace(/<[^>]+>/g, " ")
    .replace(/\s+/g, " ")
    .trim();

test("the preview counts what moves per year, what stays and the open credit, or says why it cannot", () => {
  const state = business();
  const preview = text(previewMarkup(rules, state, "2025-01-01", TODAY));
  assert.match(preview, /Serão arquivados 3 vendas, 1 lançamento de caixa e 1 recebimento de fiado anteriores a 01\/01\/2025/);
  assert.match(preview, /2024 : 3 vendas, 1 lançamento de caixa e 1 recebimento de fiado/);
  assert.match(preview, /Continuam ativas: 2 vendas\./);
  assert.match(preview, /O fiado em aberto continua ativo: 1 venda fiada anterior a essa data segue na conta do cliente até ser quitada/);

  const later = archived().state;
  for (const [current, cutoff, sentence] of [
    [state, "2025-13-01", rules.archiveMessages.cutoff],
    [state, "2025-07-01", rules.archiveMessages.cutoff],
    [state, "2024-01-01", rules.archiveMessages.nothingToArchive],
    [later, "2024-12-01", rules.archiveMessages.cutoffBefore],
  ]) {
    assert.match(String(previewMarkup(rules, current, cutoff, TODAY)), new RegExp(`<p class="archive-preview-problem">${sentence}`), cutoff);
  }
});

test("the words around the counts agree with them in number and gender", () => {
  const forms = ["arquivado", "arquivada", "arquivados", "arquivadas"];
  const cases = [
    [{ sales: 1 }, "arquivada"],
    [{ sales: 2 }, "arquivadas"],
    [{ cash: 1 }, "arquivado"],
    [{ creditPayments: 3 }, "arquivados"],
    [{ sales: 1, cash: 1 }, "arquivados"],
    [{ sales: 0, cash: 1 }, "arquivado"],
    [{}, "arquivado"],
  ];
  for (const [counts, expected] of cases) assert.equal(agreeing(counts, forms), expected, JSON.stringify(counts));
  const one = text(previewMarkup(rules, business(), "2024-02-11", TODAY));
  assert.match(one, /^Será arquivada 1 venda anterior a 11\/02\/2024:/);
  assert.equal(
    archivedMessage({ sales: [1, 2], cash: [1] }, { sales: [1], cash: [] }, "2025-01-01"),
    "Períodos arquivados: 1 venda e 1 lançamento de caixa anteriores a 01/01/2025.",
  );
  assert.equal(
    archivedMessage({ cash: [1] }, { cash: [] }, "2025-01-01"),
    "Períodos arquivados: 1 lançamento de caixa anterior a 01/01/2025.",
  );
});

// The dialog's form as the submission sees it: a backup saved from it, or the box ticked, or neither.
const formWith = ({ backedUp = false, ticked = false } = {}) => ({
  hasAttribute: (name) => name === "data-backed-up" && backedUp,
  querySelector: (selector) => (selector === "#archive-skip-backup" ? { checked: ticked } : null),
});

test("the dialog proposes the cut-off, previews it and asks for a backup before archiving", () => {
  const shown = [];
  const ctx = makeContext(business(), { openEditor: (spec) => shown.push(spec) });
  openArchiveDialog(ctx);
  const [spec] = shown;
  assert.equal(spec.title, "Arquivar períodos encerrados");
  assert.equal(spec.submitLabel, "Arquivar");
  const body = String(spec.body);
  const proposed = rules.proposeCutoff(ctx.state, rules.today());
  assert.match(body, new RegExp(`<input id="archive-cutoff" name="cutoff" type="date" required value="${proposed}"`));
  assert.match(body, /<div id="archive-preview" class="full archive-preview" role="status">/);
  assert.match(body, /salve um backup de todos os negócios.*<button type="button" class="button" data-action="archive-backup">/);
  assert.match(body, /<input type="checkbox" id="archive-skip-backup" name="skipBackup" data-change="archive-skip-backup"> Arquivar sem um backup novo/);
  assert.match(body, /não podem mais ser editados, excluídos nem estornados/);
});

test("archiving closes the dialog with what moved; a failure is an error toast, over the dialog unless it has a remedy", async () => {
  const shown = [];
  const next = archived().state;
  const ctx = makeContext(business(), { openEditor: (spec) => shown.push(spec) });
  ctx.archivePeriods = async (cutoff) => {
    assert.equal(cutoff, "2025-01-01");
    ctx.state = next;
    return next;
  };
  openArchiveDialog(ctx);
  await assert.rejects(shown[0].submit({ cutoff: "2025-01-01" }, formWith()), { message: BACKUP_OR_TICK });
  assert.equal(ctx.state.archive, undefined);
  await shown[0].submit({ cutoff: "2025-01-01" }, formWith({ backedUp: true }));
  assert.equal(ctx.calls.closed, 1);
  assert.deepEqual(ctx.calls.toasts, [
    {
      message: "Períodos arquivados: 3 vendas, 1 lançamento de caixa e 1 recebimento de fiado anteriores a 01/01/2025.",
      error: false,
    },
  ]);

  const remedies = [];
  const refused = makeContext(business(), {
    openEditor: (spec) => shown.push(spec),
    toast: (message, error, remedy) => remedies.push({ message, error, remedy }),
  });
  refused.archivePeriods = async () => {
    throw Object.assign(new Error("Outra janela salvou."), { remedy: "reload" });
  };
  openArchiveDialog(refused);
  await shown[1].submit({ cutoff: "2025-01-01" }, formWith({ ticked: true }));
  assert.equal(refused.calls.closed, 1);
  refused.archivePeriods = async () => {
    throw new Error("Não foi possível salvar.");
  };
  await shown[1].submit({ cutoff: "2025-01-01" }, formWith({ ticked: true }));
  assert.equal(refused.calls.closed, 1);
  assert.deepEqual(remedies, [
    { message: "Outra janela salvou.", error: true, remedy: "reload" },
    { message: "Não foi possível salvar.", error: true, remedy: "" },
  ]);
  await assert.rejects(shown[1].submit({ cutoff: "" }, formWith({ ticked: true })), {
    message: rules.archiveMessages.cutoff,
  });
});

test("archived rows carry the mark and no controls that change them", () => {
  const { state, businessStore } = archived();
  const ctx = makeContext(state, { businessStore });
  const sales = String(renderSales(ctx));
  const rows = [...sales.matchAll(/<tr[^>]*>(.*?)<\/tr>/gs)].map((match) => match[1]).slice(1);
  assert.equal(rows.length, 5);
  const archivedRows = rows.filter((row) => row.includes("Arquivado"));
  assert.equal(archivedRows.length, 3);
  for (const row of archivedRows) assert.doesNotMatch(row, /data-action="(edit-sale|delete-sale|choose-payment)"|data-sale-payment/);
  assert.match(archivedRows.find((row) => row.includes("Fiado")), /Fiado · Quitado.*Fiado quitado/s);
  assert.match(text(sales), /Total vendido R\$ 115,00/);

  const shown = [];
  const element = { querySelector: () => null, addEventListener: () => {} };
  const document = { getElementById: () => element };
  const dialogs = makeContext(state, { businessStore, document, show: (title, html) => shown.push(html) });
  customerLedger(dialogs, ana.id);
  cashDayEditor(dialogs, "2024-08-05");
  const [account, day] = shown.map(String);
  assert.match(text(account), /Compras fiadas R\$ 70,00 Pagamentos recebidos R\$ 30,00 Saldo devedor R\$ 40,00/);
  assert.equal([...account.matchAll(/archived-mark/g)].length, 2);
  assert.equal([...account.matchAll(/data-action="(edit-sale|credit-void)"/g)].length, 1);
  assert.match(day, /Aluguel.*archived-mark/s);
  assert.doesNotMatch(day, /data-action="(edit-cash|delete-cash)"/);
});

test("a missing archive year is named on the screen while the live records stay", () => {
  const { state, businessStore } = archived(true);
  const markup = String(renderCash(makeContext(state, { businessStore })));
  assert.match(markup, /<p class="archive-problems muted" role="status">Os registros arquivados de 2024 não foram encontrados\./);
  assert.match(text(markup), /Entradas totais R\$ 15,00/);
  assert.equal(String(problemsLine({ problems: [] })), "");
  assert.match(String(problemsLine({ problems: ["<b>"] })), /&lt;b&gt;/);
});

test("the Custos panel says what is archived and always offers the dialog", () => {
  for (const [state, status] of [
    [business(), /Nenhum período arquivado/],
    [archived().state, /anteriores a 01\/01\/2025 estão arquivados \(2024\)/],
  ]) {
    const panel = String(archivePanel(state));
    assert.match(panel, status);
    assert.match(panel, /data-action="archive-open">Arquivar períodos encerrados</);
  }
  assert.equal(
    archivedMessage({ sales: [1, 2], cash: [1] }, { sales: [2], cash: [1] }, "2025-01-01"),
    "Períodos arquivados: 1 venda anterior a 01/01/2025.",
  );
});
