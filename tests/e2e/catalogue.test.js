// The catalogue in the real application: costs, materials, a recipe product and a resale
// product, a stock step and a restock with its payment, all found again after a restart.

import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, waitFor } from "./harness.js";
import { click, launchLoaded, textOf, type, uiWaitMs, waitForScreen, waitForToast } from "./page-actions.js";

const e2e = useApp();

/** Chooses the option whose text is `label` in a select, as a click in the list would. */
const choose = (session, selector, label) =>
  session.executeScript(
    `const box = document.querySelector(arguments[0]);
     box.value = [...box.options].find((option) => option.textContent === arguments[1]).value;
     box.dispatchEvent(new Event('change', { bubbles: true }));`,
    [selector, label],
  );

const productRows = (session) =>
  session.executeScript(
    'return [...document.querySelectorAll("#products-table tbody tr")].map((row) => [...row.children].slice(0, 8).map((c) => c.textContent.trim()));',
  );

async function go(session, area, kicker) {
  await click(session, `a.nav-item[href="#${area}"]`);
  await waitForScreen(session, kicker);
}

async function addMaterial(session, [name, quantity, unit, total]) {
  await click(session, '#main [data-action="material"]');
  await type(session, "#material-form #f-name", name);
  await type(session, "#material-form #f-quantity", quantity);
  await choose(session, "#material-form #f-unit", unit);
  await type(session, "#material-form #f-total", total);
  await click(session, '#material-form button[type="submit"]');
  await waitForToast(session, "Material salvo. Os custos das fichas foram atualizados.");
}

test("a catalogue built from an empty data folder is found as it was after a restart", async () => {
  const first = await launchLoaded(e2e);
  const { session } = first;
  await go(session, "settings", "CONFIGURAÇÃO DO NEGÓCIO");
  await click(session, '#main [data-action="settings-edit"]');
  await type(session, "#settings-form #f-revenue", "10000");
  await type(session, "#settings-form #f-fees", "5");
  await type(session, "#settings-form #f-goal", "30");
  await click(session, '#settings-form button[type="submit"]');
  await waitForToast(session, "Custos atualizados. O histórico de vendas foi preservado.");

  await go(session, "materials", "BASE DE CUSTOS");
  for (const material of [
    ["Farinha", "1", "kg — quilograma", "40"],
    ["Embalagem", "100", "un — unidade", "45"],
    ["Hora de trabalho", "10", "h — hora", "200"],
  ]) {
    await addMaterial(session, material);
  }

  await go(session, "recipes", "PRODUÇÃO E SERVIÇOS");
  await click(session, '#main [data-action="recipe"]');
  await type(session, "#product-form #f-name", "Bolo de cenoura");
  await type(session, "#product-form #f-price", "45");
  for (const [material, amount] of [
    ["Farinha", "500"],
    ["Hora de trabalho", "1"],
    ["Embalagem", "1"],
  ]) {
    await click(session, "#add-ingredient");
    await choose(session, "#ingredient-rows .cost-line:last-child .picker-box", material);
    await type(session, "#ingredient-rows .cost-line:last-child .line-quantity", amount);
  }
  await click(session, '#product-form button[type="submit"]');
  await waitForToast(session, "Produto cadastrado.");

  await go(session, "products", "PRECIFICAÇÃO E ESTOQUE");
  await click(session, '#main [data-action="product"]');
  await type(session, "#product-form #f-name", "Refrigerante");
  await type(session, "#product-form #f-purchaseQuantity", "12");
  await type(session, "#product-form #f-purchaseTotal", "44");
  await type(session, "#product-form #f-price", "6");
  await click(session, '#product-form button[type="submit"]');
  await waitForToast(session, "Produto cadastrado.");

  const rows = await productRows(session);
  assert.deepEqual(
    rows.map((row) => row.slice(1, 5)),
    [
      ["R$\u00a040,45", "R$\u00a045,00", "R$\u00a062,24", "5,11%"],
      ["R$\u00a03,67", "R$\u00a06,00", "R$\u00a05,65", "33,89%"],
    ],
  );
  await click(session, '[data-action="inventory-adjust"][data-location="stock"][data-delta="1"]');
  await waitForToast(session, "Quantidade atualizada e salva.");

  await click(session, '#main [data-action="restock"]');
  await waitFor(() => session.find('#restock-form [data-action="restock-choose"]'), uiWaitMs, "the restock results");
  await click(session, '#restock-form [data-action="restock-choose"]');
  await type(session, "#restock-qty-1", "12");
  await type(session, "#restock-paid-1", "44");
  await click(session, "#restock-paid-now");
  await click(session, '#restock-form button[type="submit"]');
  await waitForToast(session, "Reposição salva e pagamento lançado no Caixa diário.");
  const before = await productRows(session);
  assert.equal(before[1][6].replace(/\D/g, ""), "12");

  const app = await first.restart();
  await app.waitForLoad();
  await waitForScreen(app.session, "VISÃO GERAL");
  await go(app.session, "products", "PRECIFICAÇÃO E ESTOQUE");
  assert.deepEqual(await productRows(app.session), before);
  assert.equal(await textOf(app.session, "#main .kpi-value"), "R$\u00a084,45");
});
