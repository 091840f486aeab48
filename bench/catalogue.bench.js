// Cost of the catalogue screens in Chromium, on a typical year's business and on the maximal
// one (10,000 products and materials), each figure a ratio to a baseline timed in the same page:
//   drawing the products, recipe cards and materials screens, against assigning one innerHTML
//   with a plain table of the same rows and texts (the floor of drawing them; goal ≤ 2);
//   one keystroke in the products search box and in the product editor's price (the preview),
//   against one structuredClone of the state (goal ≤ 0.1);
//   one stepper click (rule, commit, save, redraw), against JSON.stringify + setItem (goal ≤ 2).
//
// The typical year runs in Chromium. The maximal business (about 20 M characters) does not fit
// Chromium's localStorage, so it runs in the real application, over its own storage.
//
//   node bench/catalogue.bench.js [--runs=9]

import { chromium } from "playwright-core";
import { chromiumArgs } from "../tests/browser/harness.js";
import { startPageServer } from "../tools/page-server.js";
import { median, runsOption } from "./lib/options.js";
import { pageScript } from "./lib/bundle.js";
import { maximalState, typicalState } from "./state-generator.js";
import { createRunner } from "../tests/e2e/harness.js";

const ROOT = "quintara-comercial-v1";
const runs = runsOption(9, 3);
const callLimitMs = 1_800_000;

// Runs in the page: every measure alternates with its baseline so both see the same load.
// `key` is the stored record of the business; the storage is the application's own where the
// page has it, else the browser's localStorage.
// The first `skip` rounds warm up and are not kept.
function measureInPage({ key, count, skip = 1 }) {
  const storage = globalThis.quintaraStorage ?? localStorage;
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
  for (let round = 0; round < count + skip; round += 1) {
    const keep = round >= skip;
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
    const state = JSON.parse(storage.getItem(key));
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
    const stored = storage.getItem(key);
    const save = time(() => storage.setItem(key, JSON.stringify(state)));
    storage.setItem(key, stored);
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

/** The typical year in Chromium; answers the timings, or null when the state does not fit. */
async function inChromium(browser, server, state) {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 900 },
    locale: "pt-BR",
    timezoneId: "America/Sao_Paulo",
  });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(`${server.url}/index.html`);
    const stored = await page.evaluate(
      ([key, value]) => {
        try {
          localStorage.setItem(key, value);
          return true;
        } catch {
          return false;
        }
      },
      [ROOT, JSON.stringify(state)],
    );
    if (!stored) return null;
    await page.reload();
    await page.waitForSelector("#main .page-heading");
    const times = await page.evaluate(measureInPage, { key: ROOT, count: runs });
    if (errors.length) throw errors[0];
    return times;
  } finally {
    await context.close();
  }
}

/** The maximal business in the real application: stored through the business store, then the page started on it. */
async function inRealApplication() {
  const generators = await pageScript(
    `import { maximalState } from './bench/state-generator.js'; globalThis.CatalogueBench = { maximalState };`,
  );
  const runner = createRunner();
  await runner.start();
  try {
    let app = await runner.launch();
    await app.waitForLoad();
    const inPage = (script, args = []) =>
      app.session.send("POST", "/execute/sync", { script, args }, callLimitMs + 5_000);
    await app.session.setTimeouts({ script: callLimitMs });
    await inPage(generators);
    const key = await inPage(
      `const store = Quintara.createBusinessStore(quintaraStorage, arguments[0], QuintaraProfile.seed);
       store.load();
       store.save(Quintara.validateState(CatalogueBench.maximalState()));
       return store.currentKey;`,
      [ROOT],
    );
    app = await app.restart();
    await app.waitForLoad();
    await app.session.setTimeouts({ script: callLimitMs });
    await inPage(
      `return new Promise((done) => { const wait = () => document.querySelector("#main .page-heading") ? done(true) : setTimeout(wait, 50); wait(); });`,
    );
    // One round per call: a call that runs for minutes outlasts the HTTP client's wait.
    const times = {};
    for (let round = 0; round < runs; round += 1) {
      const one = await inPage(`return (${measureInPage})(arguments[0]);`, [
        { key, count: 1, skip: round === 0 ? 1 : 0 },
      ]);
      for (const [name, values] of Object.entries(one)) (times[name] ??= []).push(...values);
      console.log(`  maximal business: round ${round + 1} of ${runs} measured`);
    }
    await app.end();
    return times;
  } finally {
    await runner.stop();
  }
}

const server = await startPageServer({});
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs], headless: true });
try {
  const typical = typicalState();
  const times = await inChromium(browser, server, typical);
  report(
    `catalogue: typical year in Chromium (${typical.products.length} products, ${typical.materials.length} materials), median of ${runs} runs`,
    times,
  );
} finally {
  await browser.close();
  await server.close();
}
const maximal = maximalState();
report(
  `catalogue: maximal business in the application (${maximal.products.length} products, ${maximal.materials.length} materials), median of ${runs} runs`,
  await inRealApplication(),
);
