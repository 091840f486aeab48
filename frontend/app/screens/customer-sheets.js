// What the business hands its customers: the "Comprovante" of a sale or of a fiado payment, and
// the "Tabela de preços" of the products it chooses. Each opens in the dialog as a sheet with
// three ways out: an image saved through the host's save dialog, the sheet printed alone (the
// print style of the monthly report) and its text copied for a message. Nothing stored changes.

import { cash, html } from "../builders.js";
import { draw } from "../draw.js";
import { count } from "../formats.js";
import { openDialog } from "./selling-dialog.js";
import { accountingOf } from "./accountant-settings.js";
import { COPY_FAILED, qrSvg } from "./payment-reminder.js";
import { visibleProducts } from "./products.js";
import { drawSheet, pngBase64, priceListBlocks, receiptBlocks } from "../sheet-image.js";
import {
  GROUPINGS,
  ORDERS,
  messages,
  paymentReceipt,
  priceList,
  priceListText,
  receiptHeading,
  receiptRows,
  receiptText,
  saleReceipt,
  unpricedLine,
} from "../../domain/receipts.js";
import { displayName, isolatedParts } from "../../domain/names.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../../domain/receipts.js").Receipt} Receipt */
/** @typedef {import("../../domain/receipts.js").PriceList} PriceList */

export const TEXT_COPIED = "Texto copiado. Cole no aplicativo de mensagens do cliente.";
export const IMAGE_SAVED = "Imagem salva.";
export const NO_PRODUCTS = messages.noProducts;
// The web view lays a table out whole, about a millisecond a row: the preview of a long list
// shows its first rows, and the whole list is laid out only to be printed.
export const PREVIEW_ROWS = 300;
export const CHOICES = Object.freeze({
  all: "Todos os produtos ativos",
  shown: "Os da busca e do filtro da tela",
  picked: "Escolher produtos",
});

// The sheet on show, by its dialog, for the three ways out.
/** @type {WeakMap<object, {kind: 'receipt' | 'price-list', blocks: () => any[], text: string, whole?: (() => any) | null}>} */
const shown = new WeakMap();

/**
 * The business's Pix data, or null when it has none or its record cannot be read.
 * @param {ScreenContext} ctx
 */
function pixOf(ctx) {
  try {
    const { pix } = accountingOf(ctx);
    return pix.key ? pix : null;
  } catch {
    // A damaged record only costs the receipt its Pix code; the settings screen reports it.
    return null;
  }
}

/**
 * Text from the domain comes with names wrapped in isolates; on the page each goes in a <bdi>.
 * @param {string} text
 */
function shownText(text) {
  return isolatedParts(text).map((part) => (part.isolated ? html`<bdi>${displayName(part.text)}</bdi>` : part.text));
}

/**
 * @param {string} logo
 * @param {string} defaultLogo
 */
function logoOf(logo, defaultLogo) {
  const src = logo || defaultLogo;
  return src ? html`<img class="sheet-logo" src="${src}" alt="">` : "";
}

/**
 * The printable sheet of a receipt.
 * @param {Receipt} receipt
 * @param {string} [defaultLogo]
 */
export function receiptSheet(receipt, defaultLogo = "") {
  const [first, ...rest] = receiptHeading(receipt);
  const rows = receiptRows(receipt).map(
    (row) =>
      html`<tr class="sheet-${row.kind}"><th scope="row">${shownText(row.label)}</th><td class="num">${shownText(row.value)}</td></tr>`,
  );
  const pix = receipt.pixCode
    ? html`<div class="sheet-pix">${qrSvg(receipt.pixCode)}<div><p class="kicker">PIX COPIA E COLA · ${cash(receipt.balance)}</p><p class="pix-code">${receipt.pixCode}</p></div></div>`
    : "";
  return html`<article class="customer-sheet" aria-label="${receipt.title}">${logoOf(receipt.logo, defaultLogo)}<h3>${shownText(first)}</h3>${rest.map(
    (line) => html`<p class="sheet-sub">${shownText(line)}</p>`,
  )}<table class="sheet-table"><tbody>${rows}</tbody></table>${pix}<p class="sheet-note">${receipt.note}</p></article>`;
}

/**
 * The list cut to its first `limit` products, group by group.
 * @param {PriceList} list
 * @param {number} limit
 * @returns {PriceList}
 */
function firstRows(list, limit) {
  let room = limit;
  const groups = [];
  for (const group of list.groups) {
    if (room <= 0) break;
    groups.push({ ...group, items: group.items.slice(0, room) });
    room -= group.items.length;
  }
  return { ...list, groups };
}

/**
 * The printable sheet of a price list; `limit` products at most, for the preview.
 * @param {PriceList} list
 * @param {string} [defaultLogo]
 * @param {number} [limit]
 */
export function priceListSheet(list, defaultLogo = "", limit = Infinity) {
  const cut = list.listed > limit;
  const groups = (cut ? firstRows(list, limit) : list).groups.map(
    (group) =>
      html`${group.title ? html`<h4>${group.title}</h4>` : ""}<table class="sheet-table"><tbody>${group.items.map(
        (item) =>
          html`<tr><th scope="row"><bdi>${displayName(item.name)}</bdi></th><td class="num">${cash(item.price)}</td></tr>`,
      )}</tbody></table>`,
  );
  const more = cut ? html`<p class="sheet-note" id="price-list-more">${previewLine(limit, list.listed)}</p>` : "";
  return html`<article class="customer-sheet" aria-label="Tabela de preços">${logoOf(list.logo, defaultLogo)}<h3>${list.business ? html`<bdi>${displayName(list.business)}</bdi>` : "Tabela de preços"}</h3>${list.business ? html`<p class="sheet-sub">Tabela de preços</p>` : ""}${list.note ? html`<p class="sheet-sub"><bdi>${list.note}</bdi></p>` : ""}${groups}${more}</article>`;
}

/**
 * The line under a preview that shows only the first products.
 * @param {number} shownRows
 * @param {number} listed
 */
export function previewLine(shownRows, listed) {
  return `A prévia mostra os primeiros ${count(shownRows)} de ${count(listed)} produtos; a impressão e o texto trazem todos.`;
}

/** @param {string} text */
function tools(text) {
  return html`<div class="sheet-tools"><button type="button" class="button primary" data-action="sheet-image">Salvar imagem</button><button type="button" class="button" data-action="sheet-print">Imprimir</button><button type="button" class="button" data-action="sheet-copy">Copiar texto</button></div><details class="sheet-text-box"><summary>Texto para mensagem</summary><textarea id="sheet-text" class="reminder-text" rows="10" readonly aria-label="Texto para mensagem">${text}</textarea></details>`;
}

/**
 * @param {ScreenContext} ctx
 * @param {Receipt} receipt
 */
function openReceipt(ctx, receipt) {
  const text = receiptText(receipt);
  const markup = html`<div class="sheet-dialog">${tools(text)}<div class="sheet-preview">${receiptSheet(receipt, ctx.defaultBusinessLogo)}</div></div>`;
  const dialog = openDialog(ctx, receipt.title, markup, "COMPROVANTE");
  shown.set(dialog, { kind: "receipt", blocks: () => receiptBlocks(receipt, ctx.defaultBusinessLogo), text });
}

/**
 * Opens the receipt of sale `id`.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function saleReceiptDialog(ctx, id) {
  openReceipt(ctx, saleReceipt(ctx.state, id, pixOf(ctx)));
}

/**
 * Opens the receipt of fiado payment `id`.
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function paymentReceiptDialog(ctx, id) {
  openReceipt(ctx, paymentReceipt(ctx.state, id, pixOf(ctx)));
}

// ------------------------------------------------------------------ price list

/**
 * @param {Readonly<Record<string, string>>} table
 * @param {string} selected
 */
function options(table, selected) {
  return Object.entries(table).map(
    ([value, label]) => html`<option value="${value}"${value === selected ? html` selected` : ""}>${label}</option>`,
  );
}

/** @param {ScreenContext} ctx */
function choiceForm(ctx) {
  const products = ctx.rules.activeProducts(ctx.state);
  const radios = Object.entries(CHOICES).map(
    ([value, label]) =>
      html`<label class="check-line"><input type="radio" name="choice" value="${value}"${value === "all" ? html` checked` : ""}> ${label}</label>`,
  );
  const picks = products.map(
    (product) =>
      html`<label class="check-line"><input type="checkbox" name="pick" value="${product.id}"> <bdi>${displayName(product.name)}</bdi> <small class="muted">${product.price > 0 ? cash(product.price) : "sem preço"}</small></label>`,
  );
  return html`<form id="price-list-form" class="price-list-form"><fieldset class="price-list-choice"><legend>Produtos</legend>${radios}</fieldset><div class="price-list-picks" id="price-list-picks" hidden>${picks}</div><div class="field"><label for="f-list-order">Ordem</label><select id="f-list-order" name="order">${options(ORDERS, "list")}</select></div><div class="field"><label for="f-list-grouping">Grupos</label><select id="f-list-grouping" name="grouping">${options(GROUPINGS, "none")}</select></div><div class="field full"><label for="f-list-note">Observação (opcional)</label><input id="f-list-note" name="note" maxlength="300" placeholder="Horário de atendimento, como fazer o pedido…"></div></form>`;
}

/**
 * The price list the form asks for.
 * @param {ScreenContext} ctx
 * @param {HTMLFormElement} form
 */
function chosenList(ctx, form) {
  const data = new FormData(form);
  const choice = String(data.get("choice") ?? "all");
  let productIds = null;
  if (choice === "shown") {
    const view = ctx.page === "products" ? ctx.view : {};
    productIds = visibleProducts(ctx.rules, ctx.state, view.search ?? "", view.filter ?? "all").map((p) => p.id);
  } else if (choice === "picked") {
    productIds = data.getAll("pick").map(String);
  }
  return priceList(ctx.state, {
    productIds,
    order: String(data.get("order") ?? "list"),
    grouping: String(data.get("grouping") ?? "none"),
    note: String(data.get("note") ?? ""),
  });
}

/**
 * @param {ScreenContext} ctx
 * @param {HTMLDialogElement} dialog
 * @param {HTMLFormElement} form
 */
function showList(ctx, dialog, form) {
  const list = chosenList(ctx, form);
  const picks = /** @type {HTMLElement} */ (ctx.document.getElementById("price-list-picks"));
  picks.hidden = new FormData(form).get("choice") !== "picked";
  const text = priceListText(list);
  const empty = list.listed === 0 ? html`<p class="form-tip">${NO_PRODUCTS}</p>` : "";
  draw(
    /** @type {Element} */ (ctx.document.getElementById("price-list-preview")),
    html`${empty}${priceListSheet(list, ctx.defaultBusinessLogo, PREVIEW_ROWS)}`,
  );
  /** @type {HTMLElement} */ (ctx.document.getElementById("price-list-left")).textContent = unpricedLine(list);
  /** @type {HTMLTextAreaElement} */ (ctx.document.getElementById("sheet-text")).value = text;
  shown.set(dialog, {
    kind: "price-list",
    blocks: () => priceListBlocks(list, ctx.defaultBusinessLogo),
    text,
    whole: list.listed > PREVIEW_ROWS ? () => priceListSheet(list, ctx.defaultBusinessLogo) : null,
  });
}

/**
 * Opens the price list, every active product chosen at first.
 * @param {ScreenContext} ctx
 */
export function priceListDialog(ctx) {
  const markup = html`<div class="sheet-dialog price-list-dialog">${choiceForm(ctx)}${tools("")}<div class="sheet-preview" id="price-list-preview"></div><p id="price-list-left" class="muted" role="status"></p></div>`;
  const dialog = openDialog(ctx, "Tabela de preços", markup, "PARA O CLIENTE");
  const form = /** @type {HTMLFormElement} */ (ctx.document.getElementById("price-list-form"));
  const redraw = () => showList(ctx, dialog, form);
  form.addEventListener("change", redraw);
  form.addEventListener("input", redraw);
  form.addEventListener("submit", (event) => event.preventDefault());
  redraw();
}

// ------------------------------------------------------------------ the ways out

/** @param {ScreenContext} ctx */
function current(ctx) {
  const dialog = ctx.document.getElementById("editor");
  const sheet = dialog && shown.get(dialog);
  if (!sheet) throw new Error("Abra o comprovante ou a tabela de novo.");
  return sheet;
}

/** @param {ScreenContext} ctx */
async function copyText(ctx) {
  const { text } = current(ctx);
  try {
    await ctx.window.navigator.clipboard.writeText(text);
  } catch {
    const area = /** @type {HTMLTextAreaElement | null} */ (ctx.document.getElementById("sheet-text"));
    const box = area?.closest("details");
    if (box) box.open = true;
    area?.focus();
    area?.select();
    if (!area || !ctx.document.execCommand("copy")) throw new Error(COPY_FAILED);
  }
  ctx.toast(TEXT_COPIED);
}

/**
 * Prints the sheet alone; a long price list is laid out whole first.
 * @param {ScreenContext} ctx
 */
function printSheet(ctx) {
  const sheet = current(ctx);
  const preview = ctx.document.getElementById("price-list-preview");
  if (sheet.whole && preview) {
    draw(preview, sheet.whole());
    sheet.whole = null;
  }
  ctx.window.print();
}

/** @param {ScreenContext} ctx */
async function saveImage(ctx, bridge = globalThis.QuintaraDesktop) {
  const sheet = current(ctx);
  const canvas = await drawSheet(ctx.document, sheet.blocks(), sheet.kind);
  if ((await bridge.saveImage(await pngBase64(canvas))) === true) ctx.toast(IMAGE_SAVED);
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "sale-receipt": (ctx, id) => saleReceiptDialog(ctx, id),
  "payment-receipt": (ctx, id) => paymentReceiptDialog(ctx, id),
  "price-list": (ctx) => priceListDialog(ctx),
  "sheet-print": (ctx) => printSheet(ctx),
  "sheet-copy": (ctx) => copyText(ctx),
  "sheet-image": (ctx) => saveImage(ctx),
};
