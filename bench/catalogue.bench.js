// Cost of the catalogue screens in Chromium, on a typical year's business and on the maximal
// one (10,000 products and materials), each figure a ratio to a baseline timed in the same page:
//   drawing the products, recipe cards and materials screens, against assigning one innerHTML
//   with a plain table of the same rows and texts (the floor of drawing them; goal ≤ 2);
//   one keystroke in the products search box and in the product editor's price (the preview),
//   against one structuredClone of the state (goal ≤ 0.1);
//   one stepper click (rule, commit, save, redraw), against JSON.stringify + setItem (goal ≤ 2).
//
//   node bench/catalogue.bench.js [--runs=9]

import { chromium } from "playwright-core";
import { chromiumArgs } from "../tests/browser/harness.js";
import { startPageServer } from "../tools/page-server.js";
import { median, runsOption } from "./lib/options.js";
import { maximalState, typicalState } from "./state-generator.js";

const ROOT = "quintara-comercial-v1";
const runs = runsOption(9, 3);

// Runs in the page: every measure alternates with its baseline so both see the same load.
function measureInPage({ root, count }) {
  const main = document.getElementById("main");
  const layout = () => document.body.getBoundingClientRect().height;
  const result = {};
  const add = (name, value) => (result[name] ??= []).push(value);
  const time = (run) => {
    const start = performance.now();
    run();
    layout();
    return performance.now() - start;
  };
  const show = (area) => {
    history.replaceState(null, "", `#${area}`);
    window.dispatchEvent(new HashChangeEvent("hashchange"));
  };
  const floorOf = (selector) => {
    const rows = [...main.querySelectorAll(selector)].map(
      (row) => `<tr>${[...row.children].map((cell) => `<td>${cell.textContent}</td>`).join("")}</tr>`,
    );
    return `<table>${rows.join("")}</table>`;
  };
  const screens = [
    ["products", "#products-table tbody tr"],
    ["recipes", ".recipe-card"],
    ["materials", "tr[data-material-name]"],
  ];
  for (let round = 0; round < count + 1; round += 1) {
    const keep = round > 0;
    for (const [area, selector] of screens) {
      const drawn = time(() => show(area));
      const floor = floorOf(selector);
      const box = document.createElement("div");
      main.append(box);
      const plain = time(() => {
        box.innerHTML = floor;
      });
      box.remove();
      if (keep) {
        add(`${area}: draw`, drawn);
        add(`${area}: floor`, plain);
      }
    }
    show("products");
    const state = JSON.parse(localStorage.getItem(root));
    const clone = time(() => structuredClone(state));
    const search = document.getElementById("product-search");
    search.value = round % 2 ? "bo" : "b";
    const keystroke = time(() => search.dispatchEvent(new Event("input", { bubbles: true })));
    search.value = "";
    search.dispatchEvent(new Event("input", { bubbles: true }));
    const target = state.products.find((product) => product.archived !== true);
    document.querySelector(`[data-action="edit-product"][data-id="${CSS.escape(target.id)}"]`).click();
    const price = document.getElementById("f-price");
    price.value = String(round + 1);
    const preview = time(() => price.dispatchEvent(new Event("input", { bubbles: true })));
    document.getElementById("editor").close();
    const stored = localStorage.getItem(root);
    const save = time(() => localStorage.setItem(root, JSON.stringify(state)));
    localStorage.setItem(root, stored);
    const step = document.querySelector(`[data-action="inventory-adjust"][data-location="shelf"]:not(:disabled)`);
    const click = time(() => step.click());
    if (keep) {
      add("clone", clone);
      add("search keystroke", keystroke);
      add("preview keystroke", preview);
      add("save", save);
      add("stepper click", click);
    }
  }
  return result;
}

function report(label, times) {
  const m = (name) => median(times[name]);
  console.log(label);
  for (const area of ["products", "recipes", "materials"]) {
    const ratio = m(`${area}: draw`) / m(`${area}: floor`);
    console.log(
      `  draw ${area.padEnd(10)} ${m(`${area}: draw`).toFixed(1)} ms vs plain table ${m(`${area}: floor`).toFixed(1)} ms   ratio ${ratio.toFixed(2)} (goal ≤ 2)`,
    );
  }
  for (const name of ["search keystroke", "preview keystroke"]) {
    console.log(
      `  ${name.padEnd(18)} ${m(name).toFixed(2)} ms vs structuredClone ${m("clone").toFixed(1)} ms   ratio ${(m(name) / m("clone")).toFixed(3)} (goal ≤ 0.1)`,
    );
  }
  console.log(
    `  stepper click      ${m("stepper click").toFixed(1)} ms vs stringify + setItem ${m("save").toFixed(1)} ms   ratio ${(m("stepper click") / m("save")).toFixed(2)} (goal ≤ 2)`,
  );
}

const server = await startPageServer({});
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs], headless: true });
try {
  for (const [label, state] of [
    ["typical year", typicalState()],
    ["maximal business", maximalState()],
  ]) {
    const context = await browser.newContext({
      viewport: { width: 1366, height: 900 },
      locale: "pt-BR",
      timezoneId: "America/Sao_Paulo",
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(`${server.url}/index.html`);
    const text = JSON.stringify(state);
    const stored = await page.evaluate(
      ([key, value]) => {
        try {
          localStorage.setItem(key, value);
          return true;
        } catch {
          return false;
        }
      },
      [ROOT, text],
    );
    if (!stored) {
      // The browser layer stores in the web view's localStorage (5 MiB per origin); the
      // application's own storage has no such bound, but this benchmark runs in Chromium.
      console.log(
        `catalogue: ${label}: ${(text.length / 1e6).toFixed(1)} M characters do not fit Chromium's localStorage; not measured`,
      );
      await context.close();
      continue;
    }
    await page.reload();
    await page.waitForSelector("#main .page-heading");
    report(
      `catalogue: ${label} (${state.products.length} products, ${state.materials.length} materials), median of ${runs} runs`,
      await page.evaluate(measureInPage, { root: ROOT, count: runs }),
    );
    if (errors.length) throw errors[0];
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
