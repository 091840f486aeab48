// The first draw of every list that can reach ten thousand rows, in Chromium, with the period
// "Todo o período": the area drawn and laid out from its link (the account: its dialog opened
// from its button), against one innerHTML of a plain table with the rows shown and their texts,
// laid out (goal: at most 2, and under a second). Each list shows its first page; the sales
// register shows its newest rows at once and the rest of its first page right after, so it is
// timed to that page in place.
//
//   the maximal state: materials, customers and sales at 10,000;
//   a state of long lists where the maximal one keeps few rows: 10,000 active products
//     (half of them recipe cards), cash movements on 10,000 days, and one customer whose
//     account holds every credit sale and payment;
//   a typical year's business, whose lists are short: there the screen around a list (its
//     heading, figures and toolbar) weighs as much as the rows, against the same plain table.
//
//   node bench/page-lists.bench.js [--runs=7]
//
// The states hold tens of megabytes of JSON, beyond what a browser's localStorage accepts, so
// the page gets an in-memory storage in the place the application's own storage takes.

import { chromium } from "playwright-core";
import { chromiumArgs } from "../tests/browser/harness.js";
import { startPageServer } from "../tools/page-server.js";
import { median, runsOption } from "./lib/options.js";
import { openSeededPage } from "./lib/page-open.js";
import { generateState, maximalState, typicalState } from "./state-generator.js";
import { PAGE_ROWS } from "../frontend/app/paging.js";
import { cashReport } from "../frontend/domain/cash.js";

const runs = runsOption(7, 1);

/** Ten thousand active products, customers and days of cash, which the maximal state does not list. */
function longListsState() {
  return generateState(
    {
      materials: 100,
      products: 10_000,
      sales: 10_000,
      cash: 10_000,
      customers: 10_000,
      creditShare: 0.3,
      days: 10_000,
    },
    3,
  );
}

/** One customer who bought everything on credit and paid each purchase in part. */
function accountState() {
  return generateState({ materials: 10, products: 20, sales: 10_000, cash: 0, customers: 1, creditShare: 1 }, 4);
}

// ── In the page ─────────────────────────────────────────────────────────────────────────

async function measureLists({ count, lists, pageRows }) {
  const layout = () => document.body.getBoundingClientRect().height;
  const escape = (text) => text.replace(/[&<>]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c]);
  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
  const rowsOf = (selector) => [...document.querySelectorAll(selector)];
  // A row's texts, cell by cell; a card is one cell.
  const plainRow = (row) =>
    `<tr>${(row.cells ? [...row.cells] : [row]).map((cell) => `<td>${escape(cell.textContent)}</td>`).join("")}</tr>`;
  const show = async (area) => {
    history.replaceState(null, "", `#${area}`);
    window.dispatchEvent(new HashChangeEvent("hashchange"));
    await pause();
  };
  await show("settings");
  const results = [];
  for (const { area, label, rows: selector, total, open } of lists) {
    const times = { draw: [], baseline: [], rows: 0 };
    for (let round = 0; round < count + 1; round += 1) {
      await show(open ? area : "settings");
      document.getElementById("editor")?.close();
      // The address changes before the clock starts, as in the selling bench: the browser's
      // own bookkeeping of a new address (a round trip to its other process, up to several
      // milliseconds on a busy machine) is no part of drawing the area.
      if (!open) history.replaceState(null, "", `#${area}`);
      layout();
      let start = performance.now();
      if (open) document.querySelector(open).click();
      else window.dispatchEvent(new HashChangeEvent("hashchange"));
      layout();
      // The sales register appends the rest of its first page in a task of its own.
      const page = Math.min(pageRows, total);
      while (area === "sales" && rowsOf(selector).length < page) {
        await pause();
        layout();
      }
      const draw = performance.now() - start;
      const rows = rowsOf(selector);
      const html = `<table><tbody>${rows.map(plainRow).join("")}</tbody></table>`;
      const plain = document.createElement("div");
      document.getElementById("main").append(plain);
      start = performance.now();
      plain.innerHTML = html;
      layout();
      const baseline = performance.now() - start;
      plain.remove();
      times.rows = rows.length;
      if (round >= 1) {
        times.draw.push(draw);
        times.baseline.push(baseline);
      }
    }
    results.push({ label, total, ...times });
  }
  document.getElementById("editor")?.close();
  return results;
}

// ── In Node ─────────────────────────────────────────────────────────────────────────────

const maximal = maximalState();
const long = longListsState();
const typical = typicalState();
const account = accountState();
const owner = account.customers[0];
const active = (records) => records.filter((record) => record.archived !== true);

const states = [
  {
    name: "maximal state",
    state: maximal,
    lists: [
      { area: "materials", label: "materials", rows: "#main tr[data-material-name]", total: maximal.materials.length },
      { area: "sales", label: "sales register", rows: "#main .sales-table tbody tr", total: maximal.sales.length },
    ],
  },
  {
    name: "long lists",
    state: long,
    lists: [
      { area: "products", label: "products", rows: "#products-table tbody tr", total: active(long.products).length },
      {
        area: "recipes",
        label: "recipe cards",
        rows: "#main .recipe-card",
        total: active(long.products).filter((product) => product.type === "recipe").length,
      },
      { area: "customers", label: "customers", rows: "#customer-table tbody tr", total: active(long.customers).length },
      {
        area: "cash",
        label: "cash book's days",
        rows: "#main .cash-table tbody tr",
        total: cashReport(long).days.length,
      },
    ],
  },
  {
    name: "typical year",
    state: typical,
    lists: [
      { area: "materials", label: "materials", rows: "#main tr[data-material-name]", total: typical.materials.length },
      { area: "products", label: "products", rows: "#products-table tbody tr", total: active(typical.products).length },
      {
        area: "recipes",
        label: "recipe cards",
        rows: "#main .recipe-card",
        total: active(typical.products).filter((product) => product.type === "recipe").length,
      },
      {
        area: "customers",
        label: "customers",
        rows: "#customer-table tbody tr",
        total: active(typical.customers).length,
      },
      {
        area: "cash",
        label: "cash book's days",
        rows: "#main .cash-table tbody tr",
        total: cashReport(typical).days.length,
      },
    ],
  },
  {
    name: "one customer's account",
    state: account,
    lists: [
      {
        area: "customers",
        label: "credit sales and payments",
        rows: "#dialog-body .account-card",
        total:
          account.sales.filter((sale) => sale.isCredit === true).length +
          account.creditPayments.filter((payment) => payment.customerId === owner.id).length,
        open: `[data-action="customer-ledger"][data-id="${owner.id}"]`,
      },
    ],
  },
];

const server = await startPageServer(process.env.QUINTARA_DOCUMENTS ? { root: process.env.QUINTARA_DOCUMENTS } : {});
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs], headless: true });
let failed = false;
try {
  console.log(`first draw of each long list, page of ${PAGE_ROWS} rows; fastest of ${runs} runs`);
  for (const { name, state, lists } of states) {
    const { context, page, errors } = await openSeededPage(browser, server, state);
    await page.selectOption("#period-mode", "all");
    await page.waitForSelector(".period-title:text('Todas as movimentações')");
    const results = await page.evaluate(measureLists, { count: runs, lists, pageRows: PAGE_ROWS });
    console.log(`  ${name}`);
    for (const { label, total, rows, draw, baseline } of results) {
      // The fastest of the alternated runs decides, so a busy machine does not; the medians
      // are printed beside them.
      const drawn = Math.min(...draw);
      const floor = Math.min(...baseline);
      const ratio = drawn / floor;
      const pass = ratio <= 2 && drawn < 1000;
      failed ||= !pass;
      console.log(
        `    ${label} (${rows} rows of ${total})`.padEnd(50) +
          `${drawn.toFixed(1).padStart(8)} ms   plain table ${floor.toFixed(1).padStart(7)} ms   ratio ${ratio.toFixed(2)}   (goal ≤ 2, < 1 s) ${pass ? "ok" : "MISSED"}` +
          `   medians ${median(draw).toFixed(1)} / ${median(baseline).toFixed(1)} ms`,
      );
    }
    if (errors.length) throw errors[0];
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
if (failed) process.exitCode = 1;
