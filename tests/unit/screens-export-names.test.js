// The file names the save dialog proposes for the contador's spreadsheets: which table, and which
// period, so a folder of several months reads at a glance.

import { test } from "node:test";
import assert from "node:assert/strict";
import { exportFileName } from "../../frontend/app/screens/accountant-exports.js";
import { reportFileName } from "../../frontend/app/screens/revenue-report.js";

test("each table's file is named by the table and its period: a month, a year, a day, a range or everything", () => {
  const today = "2025-11-14";
  const cases = [
    ["sales", "2025-10-01", "2025-10-31", "vendas-2025-10.csv"],
    ["cash", "2025-10-01", "2025-10-31", "caixa-2025-10.csv"],
    ["receivables", "2025-10-01", "2025-10-31", "contas-a-receber-2025-10.csv"],
    ["sales", "2024-02-01", "2024-02-29", "vendas-2024-02.csv"],
    ["sales", "2025-02-01", "2025-02-28", "vendas-2025-02.csv"],
    ["sales", "2025-02-01", "2025-02-27", "vendas-2025-02-01-a-2025-02-27.csv"],
    ["sales", "2025-10-02", "2025-10-31", "vendas-2025-10-02-a-2025-10-31.csv"],
    ["sales", "2025-09-01", "2025-10-31", "vendas-2025-09-01-a-2025-10-31.csv"],
    ["cash", "2025-01-01", "2025-12-31", "caixa-2025.csv"],
    ["cash", "2024-01-01", "2025-12-31", "caixa-2024-01-01-a-2025-12-31.csv"],
    ["cash", "2025-10-14", "2025-10-14", "caixa-2025-10-14.csv"],
    ["sales", "2025-10-08", "2025-10-14", "vendas-2025-10-08-a-2025-10-14.csv"],
    ["sales", "2025-10-01", "", "vendas-desde-2025-10-01.csv"],
    ["sales", "", "2025-10-31", "vendas-ate-2025-10-31.csv"],
    ["receivables", "", "", "contas-a-receber-todo-o-periodo.csv"],
    ["stock", "2025-10-01", "2025-10-31", "estoque-2025-11-14.csv"],
    ["stock", "", "", "estoque-2025-11-14.csv"],
  ];
  for (const [table, start, end, name] of cases) {
    assert.equal(exportFileName(table, { start, end }, today), name, `${table} ${start}…${end}`);
  }
  assert.equal(exportFileName("sales", {}, today), "vendas-todo-o-periodo.csv");
});

test("the monthly report's file is named by its month", () => {
  assert.equal(reportFileName("2025-10"), "relatorio-mensal-2025-10.csv");
});
