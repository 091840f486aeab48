// A day of selling in the real application, on a fresh data folder: a cash sale with an extra
// and a delivery, a credit sale to a customer created inside the order, part of the debt
// received in Pix and a manual outgoing entry; the sales, cash and customers screens and the
// dashboard agree, and all of it is there again after a restart.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, waitFor } from './harness.js';
import {
  click,
  launchLoaded as launchOn,
  textOf,
  type,
  uiWaitMs,
  waitForScreen,
  waitForText,
  waitForToast,
} from './page-actions.js';

const e2e = useApp();
const R = (text) => `R$\u00a0${text}`;

/** The first four card values of the current screen. */
const figures = (session) =>
  session.executeScript('return [...document.querySelectorAll("#main .kpi-value")].slice(0, 4).map((v) => v.textContent);');

/** Sets a select's value as a choice of the user does, change event included. */
const choose = (session, selector, value) =>
  session.executeScript(
    'const s = document.querySelector(arguments[0]); s.value = arguments[1]; s.dispatchEvent(new Event("change", { bubbles: true }));',
    [selector, value],
  );

async function area(session, key, kicker) {
  await click(session, `a.nav-item[href="#${key}"]`);
  await waitForScreen(session, kicker);
}

/** What each screen shows of the day, in one record. */
async function theDay(session) {
  await area(session, 'sales', 'REGISTRO DE VENDAS');
  const sales = await figures(session);
  await area(session, 'cash', 'CONTROLE FINANCEIRO');
  const cash = await figures(session);
  await area(session, 'customers', 'CLIENTES E FIADO');
  const customers = (await figures(session)).slice(0, 3);
  await area(session, 'dashboard', 'VISÃO GERAL');
  const dashboard = [...(await figures(session)).slice(0, 3), await textOf(session, '.credit-amount')];
  return { sales, cash, customers, dashboard };
}

test('a day of selling agrees on every screen and survives a restart', async () => {
  const first = await launchOn(e2e);
  const { session } = first;
  // The product is written through the rules' own validation, as the catalogue would store it.
  await session.executeScript(`
    const state = Quintara.seed();
    state.settings.deliveryFee = 4;
    state.products.push({ id: 'product-1', name: 'Bolo', type: 'direct', price: 10, cost: 4, stock: 10, shelf: 0, recipe: [], additionalCosts: [] });
    quintaraStorage.setItem(QuintaraProfile.key, JSON.stringify(Quintara.validateState(state)));
    window.beforeReload = true;
    location.reload();`);
  await waitFor(() => session.executeScript('return !window.beforeReload && !!document.querySelector("#main .kpis");'), uiWaitMs, 'the reload');

  // A cash sale of two units with an extra of 3,00 and the default delivery fee of 4,00.
  await click(session, '#main .page-heading [data-action="sale"]');
  await click(session, '[aria-label="Selecionar Bolo"]');
  await type(session, '[aria-label="Quantidade de Bolo"]', '2');
  await click(session, '#sale-extras-summary');
  await type(session, '#extra-description-1', 'Vela');
  await type(session, '[aria-label="Valor do adicional 1"]', '3');
  await click(session, '#sale-delivery');
  await choose(session, '#f-paymentMethod', 'cash');
  await waitForText(session, '#sale-preview .preview-figure strong', R('27,00'));
  await click(session, '#sale-form button[type="submit"]');
  await waitForToast(session, 'Venda registrada.');

  // A credit sale of one unit to a customer registered without leaving the order.
  await click(session, '#main .page-heading [data-action="sale"]');
  await click(session, '[aria-label="Selecionar Bolo"]');
  await click(session, '#sale-credit');
  await click(session, '#sale-new-customer summary');
  await type(session, '#f-creditNewName', 'Maria');
  await click(session, '#sale-create-customer');
  await waitForText(session, '#credit-customer-balance', `Saldo atual da conta: ${R('0,00')}`);
  await click(session, '#sale-form button[type="submit"]');
  await waitForToast(session, 'Venda registrada.');

  // Four of the ten owed, received in Pix.
  await area(session, 'customers', 'CLIENTES E FIADO');
  await click(session, '[aria-label="Ver conta de Maria"]');
  await click(session, '#dialog-body [data-action="credit-receive"]');
  await type(session, '#f-amount', '4');
  await choose(session, '#f-method', 'pix');
  await click(session, '#credit-payment-form button[type="submit"]');
  await waitForToast(session, 'Pagamento registrado e saldo atualizado.');
  // The account now opens at its top and lists each payment's split, so "Fechar" lies below the
  // dialog's fold; the driver does not scroll inside a dialog, a person does.
  await session.executeScript(
    'document.querySelector(\'#dialog-body [data-action="close"]\').scrollIntoView({ block: "nearest" });',
    [],
  );
  await click(session, '#dialog-body [data-action="close"]');

  // A manual outgoing entry.
  await area(session, 'cash', 'CONTROLE FINANCEIRO');
  await click(session, '#main .page-heading [data-action="cash-entry"]');
  await type(session, '#f-note', 'Gás');
  await type(session, '#f-outflow', '5');
  await click(session, '#cash-form button[type="submit"]');
  await waitForToast(session, 'Lançamento salvo no caixa.');

  const expected = {
    sales: [R('37,00'), '2', '3', R('18,50')],
    cash: [R('31,00'), R('31,00'), R('5,00'), R('26,00')],
    customers: [R('6,00'), '1', R('4,00')],
    dashboard: [R('31,00'), R('5,00'), R('26,00'), R('6,00')],
  };
  assert.deepEqual(await theDay(session), expected);

  const again = await first.restart();
  await again.waitForLoad();
  await waitForScreen(again.session, 'VISÃO GERAL');
  assert.deepEqual(await theDay(again.session), expected);
});
