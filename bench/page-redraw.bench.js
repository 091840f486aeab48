// The redraw that follows a change, in Chromium, on a typical year's business: the page's own
// timing of its last redraw (the user-timing entry the controller leaves) plus the style and
// layout it leaves to do, against one innerHTML of a plain table with the same rows and texts,
// laid out (goal: at most 0.3 of it, since a redraw changes only what differs):
//   after a stepper click on the products screen;
//   after booking a sale from the editor, with the sales screen on "Todo o período".
// And the stepper click end to end (the rule, the commit's check and save, the redraw, laid out)
// against the least any save must do, JSON.stringify of the state and setItem of the text, timed
// in the same page (goal: at most 1.6).
//
//   node bench/page-redraw.bench.js [--runs=9]

import { chromium } from "playwright-core";
import { chromiumArgs } from "../tests/browser/harness.js";
import { startPageServer } from "../tools/page-server.js";
import { median, runsOption } from "./lib/options.js";
import { storageScript } from "./lib/page-storage.js";
import { typicalState } from "./state-generator.js";

const runs = runsOption(9, 3);

// Runs in the page: each round changes something, times the redraw, then the floor of the same
// rows; the first round warms up and is not kept.
function measureInPage({ area, count }) {
  const main = document.getElementById("main");
  const layout = () => document.body.getBoundingClientRect().height;
  const escape = (text) => text.replace(/[&<>]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c]);
  const rowsOf = { products: "#products-table tbody tr", sales: "#main .sales-table tbody tr" };
  const change = {
    products: (round) => {
      const steps = [
        ...document.querySelectorAll('[data-action="inventory-adjust"][data-location="shelf"]:not(:disabled)'),
      ];
      steps[round % steps.length].click();
    },
    sales: (round) => {
      document.querySelector('#main .page-heading [data-action="sale"]').click();
      const manual = document.getElementById("sale-manual");
      if (!manual.checked) manual.click();
      document.getElementById("sale-description").value = `Venda ${round}`;
      document.getElementById("f-total").value = "12.5";
      document.getElementById("sale-form").requestSubmit();
    },
  };
  const times = { redraw: [], floor: [], whole: [], save: [], rows: 0 };
  const key = "quintara-comercial-v1";
  for (let round = 0; round < count + 1; round += 1) {
    const stored = quintaraStorage.getItem(key);
    const state = JSON.parse(stored);
    const saveStart = performance.now();
    // Beside the record, as a write of the same size: the record's revision stays the page's.
    quintaraStorage.setItem(`${key}:baseline`, JSON.stringify(state));
    const save = performance.now() - saveStart;
    quintaraStorage.removeItem(`${key}:baseline`);
    layout();
    performance.clearMeasures("quintara-redraw");
    const wholeStart = performance.now();
    change[area](round);
    const entry = performance.getEntriesByName("quintara-redraw").at(-1);
    if (!entry) throw new Error(`no redraw after the change on ${area}`);
    const start = performance.now();
    layout();
    const end = performance.now();
    const redraw = entry.duration + end - start;
    const rows = [...document.querySelectorAll(rowsOf[area])];
    const html = `<table><tbody>${rows
      .map((row) => `<tr>${[...row.cells].map((cell) => `<td>${escape(cell.textContent)}</td>`).join("")}</tr>`)
      .join("")}</tbody></table>`;
    const plain = document.createElement("div");
    main.append(plain);
    const floorStart = performance.now();
    plain.innerHTML = html;
    layout();
    const floor = performance.now() - floorStart;
    plain.remove();
    times.rows = rows.length;
    if (round >= 1) {
      times.redraw.push(redraw);
      times.floor.push(floor);
      times.whole.push(end - wholeStart);
      times.save.push(save);
    }
  }
  return times;
}

const state = typicalState();
const text = JSON.stringify(state);
const server = await startPageServer(process.env.QUINTARA_DOCUMENTS ? { root: process.env.QUINTARA_DOCUMENTS } : {});
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs], headless: true });
try {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 900 },
    locale: "pt-BR",
    timezoneId: "America/Sao_Paulo",
  });
  await context.addInitScript({ content: storageScript(text) });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.setDefaultTimeout(300_000);
  console.log(`typical year: ${state.products.length} products, ${state.sales.length} sales; median of ${runs} runs`);
  for (const [area, label] of [
    ["products", "redraw after a stepper click (products)"],
    ["sales", "redraw after booking a sale (sales, all period)"],
  ]) {
    await page.goto(`${server.url}/index.html#${area}`);
    await page.waitForSelector("#main .page-heading");
    if (area === "sales") {
      await page.selectOption("#period-mode", "all");
      await page.waitForSelector(".period-title:text('Todas as movimentações')");
      await page.waitForTimeout(200);
    }
    const times = await page.evaluate(measureInPage, { area, count: runs });
    const redraw = median(times.redraw);
    const floor = median(times.floor);
    console.log(`  plain table of the ${times.rows} rows (baseline)`.padEnd(52) + `${floor.toFixed(1).padStart(8)} ms`);
    console.log(
      `  ${label}`.padEnd(52) +
        `${redraw.toFixed(1).padStart(8)} ms   ratio ${(redraw / floor).toFixed(3)}   (goal ≤ 0.3)`,
    );
    if (area === "products") {
      const save = median(times.save);
      const whole = median(times.whole);
      console.log(
        `  JSON.stringify + setItem of the state (baseline)`.padEnd(52) + `${save.toFixed(1).padStart(8)} ms`,
      );
      console.log(
        `  stepper click end to end (rule, save, redraw)`.padEnd(52) +
          `${whole.toFixed(1).padStart(8)} ms   ratio ${(whole / save).toFixed(3)}   (goal ≤ 1.6)`,
      );
    }
  }
  if (errors.length) throw errors[0];
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
