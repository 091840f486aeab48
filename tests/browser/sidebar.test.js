// The sidebar on the built page: the stored collapsed choice, the rail of icons, and the
// slide-in menu of a narrow window with its focus rules.

import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { useBrowser } from "./harness.js";

const browser = useBrowser();
const PREFERENCE = "quintara-comercial-v1:sidebar-collapsed";

async function open(options = {}) {
  const opened = await browser.openPage(options);
  await opened.page.locator(".sidebar-toggle").waitFor();
  return opened;
}

const bodyClasses = (page) => page.evaluate(() => [...document.body.classList].sort());
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el.classList.contains("sidebar-toggle") ? "toggle" : el.getAttribute("href") ?? el.id ?? el.tagName;
  });
const toggle = (page) => page.locator(".sidebar-toggle");
const labelShown = (page, href) => page.locator(`#navigation a[href='${href}'] .nav-label`).isVisible();

describe("wide window", () => {
  test("the bar holds the brand, the caption and the navigation; the toggle and the business name lead the top bar", async () => {
    const { page, violations, errors } = await open();
    const layout = await page.evaluate(() => {
      const bar = document.getElementById("app-sidebar");
      const row = document.querySelector(".header-inner");
      return {
        barChildren: [...bar.children].map((el) => el.className || el.id),
        beforeMain: bar.nextElementSibling?.id,
        firstInRow: row.firstElementChild.className,
        second: row.children[1].classList.contains("top-business-name"),
        barWidth: bar.getBoundingClientRect().width,
        label: document.querySelector(".sidebar-toggle").getAttribute("aria-label"),
      };
    });
    assert.deepEqual(layout.barChildren, ["brand sidebar-brand", "sidebar-caption", "navigation"]);
    assert.equal(layout.beforeMain, "main");
    assert.equal(layout.firstInRow, "sidebar-toggle");
    assert.equal(layout.second, true);
    assert.equal(layout.barWidth, 236);
    assert.equal(layout.label, "Recolher menu");
    assert.deepEqual(await bodyClasses(page), ["has-sidebar"]);
    assert.deepEqual(errors, []);
    assert.deepEqual(violations, []);
  });

  test("navigation links get a label, a tooltip and an accessible name, also after each render", async () => {
    const { page } = await open();
    const marks = () =>
      page.locator("#navigation a").evaluateAll((links) =>
        links.map((a) => [a.querySelector(".nav-label")?.textContent, a.title, a.getAttribute("aria-label")]),
      );
    const first = await marks();
    assert.deepEqual(first[4], ["Caixa diário", "Caixa diário", "Caixa diário"]);
    await page.locator("#navigation a[href='#settings']").click();
    await page.waitForFunction(() => document.querySelector("#navigation .active .nav-label")?.textContent === "Custos");
    assert.deepEqual(await marks(), first);
  });

  test("collapsing is stored, survives a reload and shows a rail of icons named by tooltip", async () => {
    const { page } = await open();
    await toggle(page).click();
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), PREFERENCE), "true");
    await page.reload();
    await toggle(page).waitFor();
    assert.deepEqual(await bodyClasses(page), ["has-sidebar", "sidebar-collapsed"]);
    assert.equal(await page.locator("#app-sidebar").evaluate((el) => el.getBoundingClientRect().width), 84);
    assert.equal(await labelShown(page, "#products"), false);
    assert.equal(await page.getByRole("link", { name: "Produtos", exact: true }).getAttribute("title"), "Produtos");
    assert.equal(await toggle(page).getAttribute("aria-label"), "Expandir menu");
    assert.equal(await toggle(page).getAttribute("aria-expanded"), "false");
    await toggle(page).click();
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), PREFERENCE), "false");
    assert.equal(await labelShown(page, "#products"), true);
  });

  test("a stored value other than true starts expanded", async () => {
    const { page } = await open({ storage: { [PREFERENCE]: "TRUE" } });
    assert.deepEqual(await bodyClasses(page), ["has-sidebar"]);
  });
});

describe("top bar", () => {
  test("a long business name ends in an ellipsis and leaves the backup button in view", async () => {
    for (const width of [800, 700]) {
      const { page } = await open({ width });
      await page.evaluate(() => {
        const state = globalThis.Quintara.seed();
        state.settings.business = "Padaria e Confeitaria da Dona Maria das Graças e Filhos, Doces, Salgados e Bolos Caseiros Limitada";
        localStorage.setItem("quintara-comercial-v1", JSON.stringify(state));
      });
      await page.reload();
      await toggle(page).waitFor();
      const fit = await page.evaluate(() => {
        const backup = document.querySelector(".header-backup").getBoundingClientRect();
        const name = document.querySelector(".top-business-name");
        const text = name.querySelector(".commerce-name") ?? name;
        return { right: backup.right, clipped: text.scrollWidth > text.clientWidth, scroll: document.documentElement.scrollWidth };
      });
      assert.ok(fit.right <= width, `backup button inside the window at ${width}`);
      assert.equal(fit.clipped, true, `name cut at ${width}`);
      assert.equal(fit.scroll, width, `no sideways scrolling at ${width}`);
    }
  });
});

describe("narrow window", () => {
  const isOpen = async (page) => (await bodyClasses(page)).includes("sidebar-mobile-open");

  test("up to 1100 pixels the bar hides and is inert; at 1101 it is the wide bar", async () => {
    const { page } = await open({ width: 1100 });
    const bar = page.locator("#app-sidebar");
    assert.equal(await bar.evaluate((el) => el.inert), true);
    assert.ok((await bar.evaluate((el) => el.getBoundingClientRect().right)) <= 0);
    assert.equal(await toggle(page).getAttribute("aria-label"), "Abrir menu");
    assert.equal(await page.locator(".sidebar-backdrop").isVisible(), false);
    await page.setViewportSize({ width: 1101, height: 900 });
    await page.waitForFunction(() => !document.getElementById("app-sidebar").inert);
    assert.equal(await bar.evaluate((el) => el.getBoundingClientRect().left), 0);
    assert.equal(await toggle(page).getAttribute("aria-label"), "Recolher menu");
  });

  test("opening focuses the current link, Tab past the last link reaches the toggle, Escape closes", async () => {
    const { page } = await open({ width: 700 });
    await toggle(page).click();
    assert.equal(await isOpen(page), true);
    assert.equal(await toggle(page).getAttribute("aria-label"), "Fechar menu");
    assert.equal(await toggle(page).getAttribute("aria-expanded"), "true");
    assert.equal(await page.locator(".sidebar-backdrop").isVisible(), true);
    assert.equal(await focused(page), "#dashboard");
    await page.locator("#navigation a[href='#settings']").focus();
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "toggle");
    await page.keyboard.press("Escape");
    assert.equal(await isOpen(page), false);
    assert.equal(await focused(page), "toggle");
  });

  test("the close button and the backdrop close the menu and return the focus to the toggle", async () => {
    const { page } = await open({ width: 700 });
    for (const closer of [".sidebar-mobile-close", ".sidebar-backdrop"]) {
      await toggle(page).click();
      // The bar covers the toggle's side of the backdrop; click the part that stays uncovered.
      await page.locator(closer).click({ position: closer === ".sidebar-backdrop" ? { x: 600, y: 300 } : undefined });
      assert.equal(await isOpen(page), false, closer);
      assert.equal(await focused(page), "toggle", closer);
    }
  });

  test("choosing an area in the menu closes it and shows that area", async () => {
    const { page } = await open({ width: 700 });
    await toggle(page).click();
    await page.locator("#navigation a[href='#settings']").click();
    await page.waitForFunction(() => location.hash === "#settings");
    assert.equal(await isOpen(page), false);
    assert.equal(await page.locator("#navigation [aria-current='page']").getAttribute("href"), "#settings");
    assert.equal(await focused(page), "main");
  });

  test("crossing 1100 pixels closes the menu; the collapsed rail returns on a wide window", async () => {
    const { page } = await open({ width: 1200, storage: { [PREFERENCE]: "true" } });
    await page.setViewportSize({ width: 700, height: 900 });
    await page.waitForFunction(() => document.getElementById("app-sidebar").inert);
    await toggle(page).click();
    assert.equal(await labelShown(page, "#products"), true, "full labels in the narrow menu");
    await page.setViewportSize({ width: 1200, height: 900 });
    await page.waitForFunction(() => !document.body.classList.contains("sidebar-mobile-open"));
    assert.equal(await labelShown(page, "#products"), false);
    await page.setViewportSize({ width: 700, height: 900 });
    await page.waitForFunction(() => document.getElementById("app-sidebar").inert);
    await toggle(page).click();
    await page.setViewportSize({ width: 720, height: 900 });
    assert.equal(await isOpen(page), true, "a resize that stays narrow keeps the menu");
    await page.setViewportSize({ width: 1200, height: 900 });
    await page.waitForFunction(() => !document.body.classList.contains("sidebar-mobile-open"));
  });
});
