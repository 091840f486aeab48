// Opening the editors whose product pickers can list ten thousand products, in Chromium: the
// sale editor (from the sales screen) and the restock editor (from the products screen), from
// the click on their button to the dialog laid out. Each is timed on a state of 10,000 active
// products (half of them resale products, the ones a restock offers) against the same editor
// on a state of two pages of products, whose pickers list a full page too, everything else
// alike (10,000 customers, sales and days of cash), in two pages timed in turn (goal: at most
// 2, as for the other long lists; the pickers draw one page of rows however long the list).
//
//   node bench/page-pickers.bench.js [--runs=7]
//
// The states hold tens of megabytes of JSON, beyond what a browser's localStorage accepts, so
// the page gets an in-memory storage in the place the application's own storage takes.

import { chromium } from "playwright-core";
import { chromiumArgs } from "../tests/browser/harness.js";
import { startPageServer } from "../tools/page-server.js";
import { median, runsOption } from "./lib/options.js";
import { openSeededPage } from "./lib/page-open.js";
import { generateState } from "./state-generator.js";
import { PAGE_ROWS } from "../frontend/app/paging.js";

const runs = runsOption(7, 1);
const GOAL = 2;
const FEW = 2 * PAGE_ROWS;

/** A business with `products` active products and long lists of everything else. */
function stateWith(products) {
  return generateState(
    { materials: 100, products, sales: 10_000, cash: 10_000, customers: 10_000, creditShare: 0.3, days: 10_000 },
    3,
  );
}

const editors = [
  {
    label: "sale editor",
    area: "sales",
    opener: "#main .page-heading [data-action=sale]",
    rows: "#sale-product-list .sale-product-row:not([hidden])",
  },
  {
    label: "restock editor",
    area: "products",
    opener: "#main .page-heading [data-action=restock]",
    rows: "#restock-rows .restock-results button",
  },
];

// ── In the page ─────────────────────────────────────────────────────────────────────────

/** Opens the editor from its button on its screen; the time to the dialog laid out, and its rows. */
async function openOnce({ area, opener, rows }) {
  const layout = () => document.body.getBoundingClientRect().height;
  document.getElementById("editor")?.close();
  if (location.hash !== `#${area}`) {
    history.replaceState(null, "", `#${area}`);
    window.dispatchEvent(new HashChangeEvent("hashchange"));
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  layout();
  const start = performance.now();
  document.querySelector(opener).click();
  layout();
  const time = performance.now() - start;
  const listed = document.querySelectorAll(rows).length;
  document.getElementById("editor")?.close();
  return { time, listed };
}

// ── In Node ─────────────────────────────────────────────────────────────────────────────

const server = await startPageServer(process.env.QUINTARA_DOCUMENTS ? { root: process.env.QUINTARA_DOCUMENTS } : {});
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs], headless: true });
let failed = false;
try {
  const long = await openSeededPage(browser, server, stateWith(10_000));
  const short = await openSeededPage(browser, server, stateWith(FEW));
  console.log(`opening an editor: 10,000 products against ${FEW}; fastest of ${runs} runs, each page in turn`);
  for (const editor of editors) {
    const times = { long: [], short: [] };
    let listed = { long: 0, short: 0 };
    for (let round = 0; round < runs + 1; round += 1) {
      const many = await long.page.evaluate(openOnce, editor);
      const few = await short.page.evaluate(openOnce, editor);
      listed = { long: many.listed, short: few.listed };
      if (round >= 1) {
        times.long.push(many.time);
        times.short.push(few.time);
      }
    }
    for (const { errors } of [long, short]) if (errors.length) throw errors[0];
    const drawn = Math.min(...times.long);
    const floor = Math.min(...times.short);
    const ratio = drawn / floor;
    const pass = ratio <= GOAL;
    failed ||= !pass;
    console.log(
      `  ${editor.label} (${listed.long} rows listed of 10,000 products; ${listed.short} of ${FEW})`.padEnd(70) +
        `${drawn.toFixed(1).padStart(8)} ms   against ${floor.toFixed(1).padStart(7)} ms   ratio ${ratio.toFixed(2)}   (goal ≤ ${GOAL}) ${pass ? "ok" : "MISSED"}` +
        `   medians ${median(times.long).toFixed(1)} / ${median(times.short).toFixed(1)} ms`,
    );
  }
  await long.context.close();
  await short.context.close();
} finally {
  await browser.close();
  await server.close();
}
if (failed) process.exitCode = 1;
