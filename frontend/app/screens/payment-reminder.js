// "Lembrete de cobrança": a polite message to a customer who owes, with the open credit sales,
// the balance and a Pix code for it, shown with its QR code and copied with one press. The QR
// code is drawn here from the library's module grid as one SVG path: nothing leaves the page.

import qrcode from "qrcode-generator";
import { cash, day, html } from "../builders.js";
import { accountingOf } from "./accountant-settings.js";
import { openDialog } from "./selling-dialog.js";
import { counted } from "../../domain/counts.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */

export const COPIED = "Mensagem copiada. Cole no aplicativo de mensagens do cliente.";
export const CODE_COPIED = "Código Pix copiado.";
export const COPY_FAILED = "Não foi possível copiar. Selecione o texto da mensagem e copie-o manualmente.";
export const NO_PIX =
  "Cadastre a chave Pix, o nome e a cidade em Custos › Dados fiscais e Pix para incluir o código Pix no lembrete.";
const QUIET_ZONE = 4;
const LISTED_SALES = 8;

/**
 * The message of the reminder.
 * @param {{business: string, customer: string, sales: {date: string, total: number, due: number}[],
 *   balance: number, code: string}} input the open sales with what is still due on each; code '' for none
 */
export function reminderText({ business, customer, sales, balance, code }) {
  const line = (/** @type {{date: string, total: number, due: number}} */ { date, total, due }) =>
    due < total ? `• ${day(date)}: ${cash(total)} (faltam ${cash(due)})` : `• ${day(date)}: ${cash(total)}`;
  // A long account would drown the message: the latest sales are listed, the older ones summed.
  const older = sales.slice(0, Math.max(0, sales.length - LISTED_SALES));
  const olderDue = older.reduce((sum, sale) => sum + Math.round(sale.due * 100), 0) / 100;
  const lines = [
    ...(older.length ? [`• ${counted(older.length, "compra anterior", "compras anteriores")}: ${cash(olderDue)}`] : []),
    ...sales.slice(older.length).map(line),
  ];
  const pix = code ? ["", "Para pagar por Pix, use o código copia e cola:", code] : [];
  return [
    `Olá, ${customer}! Tudo bem?`,
    `Aqui é da ${business}. Passando para lembrar, com carinho, das compras que ficaram em aberto:`,
    ...lines,
    `Saldo em aberto: ${cash(balance)}.`,
    ...pix,
    "",
    "Se já pagou, por favor desconsidere esta mensagem. Obrigado pela preferência!",
  ].join("\n");
}

/**
 * The QR code of `text` as SVG markup: one path over a white square, with its quiet zone.
 * @param {string} text
 */
export function qrSvg(text) {
  const code = qrcode(0, "M");
  code.addData(text, "Byte");
  code.make();
  const count = code.getModuleCount();
  const size = count + 2 * QUIET_ZONE;
  let path = "";
  for (let row = 0; row < count; row += 1) {
    for (let column = 0; column < count; column += 1) {
      if (code.isDark(row, column)) path += `M${column + QUIET_ZONE} ${row + QUIET_ZONE}h1v1h-1z`;
    }
  }
  return html`<svg class="pix-qr" viewBox="0 0 ${size} ${size}" role="img" aria-label="QR code do Pix" shape-rendering="crispEdges"><rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 */
function customerOf(ctx, id) {
  const customer = (ctx.state.customers ?? []).find((candidate) => candidate.id === id);
  if (!customer) throw new Error("Cliente não encontrado.");
  return customer;
}

/**
 * What the reminder of customer `id` says and asks for.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function reminderOf(ctx, id) {
  const { rules, state } = ctx;
  const customer = customerOf(ctx, id);
  const balance = rules.customerBalance(state, id);
  const sales = rules
    .creditSales(state, id)
    .map((sale) => ({ date: sale.date, total: sale.total, due: rules.creditDue(state, sale) }))
    .filter((sale) => sale.due > 0);
  const { pix } = accountingOf(ctx);
  const code = pix.key ? rules.brCode({ ...pix, amount: balance }) : "";
  const text = reminderText({ business: state.settings.business, customer: customer.name, sales, balance, code });
  return { customer, balance, code, text };
}

/**
 * Opens the reminder of customer `id`.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function reminderDialog(ctx, id) {
  const { customer, balance, code, text } = reminderOf(ctx, id);
  if (!(balance > 0)) throw new Error("Este cliente não tem saldo pendente.");
  const pix = code
    ? html`<div class="pix-box">${qrSvg(code)}<div><p class="kicker">PIX COPIA E COLA · ${cash(balance)}</p><p class="pix-code" id="pix-code">${code}</p><button type="button" class="text-button" data-action="reminder-copy-code">Copiar código Pix</button></div></div>`
    : html`<p class="form-tip">${NO_PIX}</p>`;
  const markup = html`<div class="reminder"><label for="reminder-text">Mensagem</label><textarea id="reminder-text" class="reminder-text" rows="12" readonly>${text}</textarea>${pix}<div class="form-foot"><button type="button" class="button" data-action="customer-ledger" data-id="${id}">Voltar à conta</button><button type="button" class="button primary" data-action="reminder-copy">Copiar mensagem</button></div></div>`;
  openDialog(ctx, `Lembrete para ${customer.name}`, markup, "LEMBRETE DE COBRANÇA");
}

/**
 * Copies `text`: the clipboard interface where the page may use it, else the selection of `source`.
 * @param {ScreenContext} ctx
 * @param {string} text
 * @param {HTMLTextAreaElement | null} source
 */
async function copy(ctx, text, source) {
  try {
    await ctx.window.navigator.clipboard.writeText(text);
    return true;
  } catch {
    if (!source) return false;
    source.focus();
    source.select?.();
    return ctx.document.execCommand("copy");
  }
}

/**
 * @param {ScreenContext} ctx
 * @param {string} text
 * @param {HTMLTextAreaElement | null} source
 * @param {string} message
 */
async function copyAndTell(ctx, text, source, message) {
  const copied = await copy(ctx, text, source).catch(() => false);
  if (!copied) throw new Error(COPY_FAILED);
  ctx.toast(message);
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "payment-reminder": (ctx, id) => reminderDialog(ctx, id),
  "reminder-copy": (ctx) => {
    const area = /** @type {HTMLTextAreaElement} */ (ctx.document.getElementById("reminder-text"));
    return copyAndTell(ctx, area.value, area, COPIED);
  },
  "reminder-copy-code": (ctx) => {
    const code = /** @type {HTMLElement} */ (ctx.document.getElementById("pix-code"));
    return copyAndTell(ctx, /** @type {string} */ (code.textContent), null, CODE_COPIED);
  },
};
