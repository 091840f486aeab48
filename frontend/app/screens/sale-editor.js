// The sale editor: the order form through which a sale is booked or changed. The markup is
// drawn once when the dialog opens; after that the form's own elements hold what the user
// typed, and every change runs the small steps below (preview, delivery, extras, credit). The
// bookkeeping of the total lives in sale-order.js. The product list shows a page at a time;
// the rows ticked stay drawn whatever the page or the search (sale-listing.js).

import { cash, empty, field, formFoot, html, icon, percent } from "../builders.js";
import { draw, drawAfter, update } from "../draw.js";
import { checkAmount, checkCount, checkDate } from "../field-checks.js";
import { showRefusal } from "../field-refusal.js";
import { messageOf } from "../failure.js";
import { readNumberOrNull, typedAmount } from "../formats.js";
import { counted } from "../../domain/counts.js";
import { PAGE_ROWS, moreHTML } from "../paging.js";
import { listedRows } from "./sale-listing.js";
import { openDialog } from "./selling-dialog.js";
import { originLabel, paymentOptions } from "./sales-presentations.js";
import { countedFee, extrasOf, movedTotal, orderInput, startingBook, totalField } from "./sale-order.js";

/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Sale} Sale */
/** @typedef {import("../../domain/types.js").Product} Product */
/** @typedef {ReturnType<typeof rowOf>} EditorRow */
/**
 * The form's first values.
 * @typedef {{rows: EditorRow[], manual: boolean, delivery: boolean, fee: number, isCredit: boolean, customerId: string, locked: boolean}} Start
 */

export const SALE_NOT_FOUND = "Venda não encontrada.";
export const NOTHING_TICKED = "Marque um produto ou selecione Venda sem produto cadastrado.";
// A business with no product yet: the list says where products come from.
const NO_PRODUCTS_YET = empty(
  "Nenhum produto cadastrado",
  "Cadastre produtos em Produtos (revenda) ou em Fichas (produção própria); até lá, marque Venda sem produto cadastrado.",
);
export const NO_CREDIT_CUSTOMER =
  "Escolha o cliente da conta, ou digite o nome de um cliente novo em “Cadastrar novo cliente sem sair do pedido”.";
const MAX_EXTRAS = 100;
const FEE_LABEL = "“Taxa de entrega (R$)”";
const collator = new Intl.Collator("pt-BR", { sensitivity: "base" });
/** @type {import("../paging.js").PagedList} */
const PRODUCTS = { name: "sale-product", one: "produto", many: "produtos" };

/**
 * A typed number for the preview: what the one reader makes of it, or NaN while it reads as none.
 * @param {unknown} text
 */
function typedValue(text) {
  return readNumberOrNull(text) ?? Number.NaN;
}

// ------------------------------------------------------------------ rows

/**
 * The product rows of the editor: active products, plus the archived ones the edited sale holds;
 * the sale's own products first. A product with several items in the sale gets a row per item.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Sale | undefined} sale
 */
export function productRows(rules, state, sale) {
  const earlier = sale ? rules.saleItems(sale) : [];
  const held = new Set(earlier.map((item) => item.productId));
  const listed = state.products.filter((product) => product.archived !== true || held.has(product.id));
  const ordered = sale
    ? [...listed.filter((product) => held.has(product.id)), ...listed.filter((product) => !held.has(product.id))]
    : listed;
  const rows = [];
  for (const product of ordered) {
    const items = earlier.filter((item) => item.productId === product.id);
    for (const item of items.length ? items : [undefined])
      rows.push(rowOf(rules, state, sale, product, item, items.length));
  }
  return rows;
}

/**
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {Sale | undefined} sale
 * @param {Product} product
 * @param {import("../../domain/types.js").SaleItem | undefined} item
 * @param {number} itemCount
 */
function rowOf(rules, state, sale, product, item, itemCount) {
  const origin =
    item?.origin ?? (product.type === "recipe" && product.stock === 0 && product.shelf === 0 ? "production" : "stock");
  const name = item ? item.name : product.name;
  const label = itemCount > 1 ? `${name} (${originLabel(origin)})` : name;
  /** @type {number | undefined} */
  let unitPrice;
  return {
    productId: product.id,
    label,
    origin,
    quantity: item ? item.quantity : 1,
    earlier: Boolean(item),
    canProduce: product.type === "recipe" || origin === "production",
    // Looked up when the row is first drawn: a long list draws a page of its rows, and each
    // lookup finds its product among all of them.
    get unitPrice() {
      unitPrice ??= rules.saleItemSnapshot(state, product.id, origin, sale).unitPrice;
      return unitPrice;
    },
    search: `${product.name} ${item?.name ?? ""}`.toLocaleLowerCase("pt-BR"),
  };
}

/**
 * What the user made of a row: ticked or not, its quantity and origin as typed. A row not drawn
 * yet starts as the sale left it.
 * @typedef {{ticked: boolean, quantity: string, origin: string}} Choice
 */

/**
 * @param {EditorRow} row
 * @returns {Choice}
 */
function startingChoice(row) {
  return { ticked: row.earlier, quantity: String(row.quantity), origin: row.origin };
}

/**
 * @param {EditorRow} row
 * @param {number} index
 * @param {Choice} [choice]
 * @param {boolean} [hidden]
 */
function rowHTML(row, index, choice = startingChoice(row), hidden = false) {
  const { label } = row;
  const origins = [
    ["stock", "Estoque"],
    ["shelf", "Prateleira"],
    ...(row.canProduce ? [["production", "Encomenda"]] : []),
  ].map(
    ([value, text]) => html`<option value="${value}"${value === choice.origin && html` selected`}>${text}</option>`,
  );
  const ticked = choice.ticked && html` checked`;
  const off = !choice.ticked && html` disabled`;
  return html`<div class="sale-product-row${choice.ticked ? " selected" : ""}" data-key="${index}" data-row="${index}" data-product-id="${row.productId}" data-search="${row.search}"${hidden && html` hidden`}><label class="sale-product-name"><input type="checkbox" class="sale-tick" aria-label="Selecionar ${label}"${ticked}><span><strong>${label}</strong><small class="cell-sub">${cash(row.unitPrice)}/un.${row.earlier ? " · registrado" : ""}</small></span></label><input type="text" inputmode="numeric" autocomplete="off" class="sale-quantity" aria-label="Quantidade de ${label}" value="${choice.quantity}"${off}><select class="sale-origin" aria-label="Origem de ${label}"${off}>${origins}</select></div>`;
}

/**
 * The rows of a listing, each drawn with what the user made of it (`choices`, by index).
 * @param {EditorRow[]} rows @param {import("./sale-listing.js").Listing} listing
 * @param {Map<number, Choice>} [choices]
 */
function listHTML(rows, listing, choices = new Map()) {
  return html`${listing.drawn.map(({ index, hidden }) => rowHTML(rows[index], index, choices.get(index), hidden))}`;
}

/**
 * The first page of a new editor: every row of the edited sale and the first rows of the list.
 * @param {EditorRow[]} rows
 */
function firstListing(rows) {
  const ticked = new Set(rows.flatMap((row, index) => (row.earlier ? [index] : [])));
  return listedRows(rows, { query: "", onlySelected: false, ticked, shown: PAGE_ROWS });
}

/**
 * @param {number} n
 * @param {{description: string, amount: number}} [line]
 */
function extraRowHTML(n, line = { description: "", amount: 0 }) {
  const amount = line.amount ? typedAmount(line.amount) : "";
  return html`<div class="sale-extra-row" data-extra="${n}"><div class="field"><label for="extra-description-${n}">Adicional ${n} (opcional)</label><input id="extra-description-${n}" class="extra-description" type="text" maxlength="300" placeholder="Ex.: bacon" value="${line.description}"></div><div class="field"><label for="extra-amount-${n}">Valor (R$)</label><input id="extra-amount-${n}" class="extra-amount" type="text" inputmode="decimal" autocomplete="off" placeholder="0,00" aria-label="Valor do adicional ${n}" value="${amount}"></div><button type="button" class="icon-button danger extra-remove" aria-label="Remover adicional ${n}" title="Remover adicional">${icon("trash")}</button></div>`;
}

// ---------------------------------------------------------------- credit

/**
 * The id of the customer added last: a new customer joins the end of the register.
 * @param {BusinessState} state
 */
function newestCustomer(state) {
  const customers = state.customers ?? [];
  return customers[customers.length - 1].id;
}

/**
 * @param {BusinessState} state
 * @param {string} chosenId
 */
function customerOptions(state, chosenId) {
  const customers = (state.customers ?? [])
    .filter((customer) => customer.archived !== true || customer.id === chosenId)
    .sort((a, b) => collator.compare(a.name, b.name));
  const options = customers.map(
    (customer) =>
      html`<option value="${customer.id}"${customer.id === chosenId && html` selected`}>${customer.name}${customer.phone && html` · ${customer.phone}`}</option>`,
  );
  return html`<option value="">Selecione um cliente cadastrado</option>${options}`;
}

/**
 * @param {BusinessState} state
 * @param {boolean} isCredit
 * @param {string} chosenId
 * @param {boolean} locked
 */
function creditHTML(state, isCredit, chosenId, locked) {
  const lock = locked && html` disabled`;
  const name = field("Nome do novo cliente", "creditNewName", "", "text", 'maxlength="100" autocomplete="off"');
  const phone = field(
    "Telefone do novo cliente (opcional)",
    "creditNewPhone",
    "",
    "tel",
    'maxlength="30" autocomplete="off"',
  );
  return html`<div class="full sale-credit"><label class="check-line"><input type="checkbox" id="sale-credit" name="isCredit"${isCredit && html` checked`}${lock}> Vender fiado · receber depois</label><div id="sale-credit-customer" class="sale-credit-customer"${!isCredit && html` hidden`}><div class="field"><label for="sale-customer-id">Cliente da conta</label><select id="sale-customer-id" name="creditCustomerId"${lock}>${customerOptions(state, chosenId)}</select><p id="sale-customer-error" class="form-error" role="alert"></p></div><p id="credit-customer-balance" class="hint"></p><details id="sale-new-customer"><summary>Cadastrar novo cliente sem sair do pedido</summary><div class="form-grid">${name}<p id="sale-new-customer-error" class="form-error full" role="alert"></p>${phone}<button type="button" class="button full" id="sale-create-customer"${lock}>Adicionar cliente ao cadastro</button></div></details><p class="form-tip">O pedido fica na conta do cliente e não entra no caixa agora. Se ele pagar uma parte, registre o pagamento em Clientes após salvar a venda.</p></div></div>`;
}

// ------------------------------------------------------------------ form

/**
 * @param {ScreenContext} ctx
 * @param {Sale | undefined} sale
 * @param {Start} start
 */
function formHTML(ctx, sale, start) {
  const { rules, state } = ctx;
  const extras = sale ? rules.saleExtras(sale) : [];
  const extraRows = (extras.length ? extras : [undefined]).map((line, i) => extraRowHTML(i + 1, line));
  const payment = sale?.paymentMethod ?? "";
  const manual = start.manual && html` checked`;
  const onlyManual = !start.manual && html` hidden`;
  const onlyCatalogue = start.manual && html` hidden`;
  const listing = firstListing(start.rows);
  const products = start.rows.length ? listHTML(start.rows, listing) : NO_PRODUCTS_YET;
  const customerName = field(
    "Nome do cliente (opcional)",
    "customerName",
    sale?.customerName ?? "",
    "text",
    'maxlength="100" autocomplete="off"',
  );
  const total = field(
    "Total cobrado pelo pedido (R$)",
    "total",
    start.manual && sale ? typedAmount(sale.total) : "",
    "text",
    'inputmode="decimal" autocomplete="off"',
  );
  const date = field("Data da venda", "date", sale?.date ?? rules.today(), "date");
  return html`<form id="sale-form" class="form-grid sale-form" novalidate><label class="check-line full"><input type="checkbox" id="sale-manual" name="manualSale"${manual}> Venda sem produto cadastrado</label><div id="manual-sale-fields" class="full"${onlyManual}><div class="field"><label for="sale-description">Descrição da venda</label><textarea id="sale-description" name="description" rows="2" maxlength="300" placeholder="Ex.: cerveja, lanche e refrigerante">${sale?.description ?? ""}</textarea></div><p class="form-tip">Informe o total abaixo. Esta venda não movimenta estoque e fica sem cálculo de custo e margem.</p></div><div id="catalog-sale-fields" class="full sale-picker"${onlyCatalogue}><div class="sale-picker-toolbar"><input type="search" id="sale-search" placeholder="Buscar produto..." aria-label="Buscar produto no pedido"><span id="selected-count" class="hint"></span></div><div class="sale-product-head" aria-hidden="true"><span>Produto</span><span>Qtd.</span><span>Origem</span></div><div id="sale-product-list" class="sale-product-list">${products}</div><div id="sale-product-paging" class="sale-product-paging">${moreHTML(PRODUCTS, listing.visible, listing.matches)}</div><div class="sale-selection-line"><span id="sale-selection-summary" class="hint"></span><button type="button" id="sale-show-selected" class="text-button" aria-pressed="false">Só selecionados</button></div></div><div id="sale-preview" class="full sale-preview" aria-live="polite"></div><details class="full sale-extras"><summary id="sale-extras-summary">Adicionais</summary><div id="sale-extra-rows">${extraRows}</div><button type="button" class="button" id="sale-extra-add">${icon("plus")}<span>Adicionar item adicional</span></button><small class="hint">Informe a descrição, o valor ou ambos. Os valores somam ao total do pedido. Adicionais avulsos não baixam materiais; o custo e a margem ficam pendentes.</small></details>${creditHTML(state, start.isCredit, start.customerId, start.locked)}${customerName}<div class="field"><label for="f-paymentMethod">Pagamento (opcional)</label><select id="f-paymentMethod" name="paymentMethod">${paymentOptions(rules.paymentMethods, payment)}</select></div>${total}${date}<div class="full sale-delivery"><label class="check-line"><input type="checkbox" id="sale-delivery" name="delivery"${start.delivery && html` checked`}> Entrega</label><div class="field"><label for="sale-delivery-fee">Taxa (R$)</label><input id="sale-delivery-fee" name="deliveryFee" type="text" inputmode="decimal" autocomplete="off" aria-label="Taxa de entrega (R$)" value="${typedAmount(start.fee)}"></div><button type="button" class="text-button" id="save-delivery-default">Salvar padrão</button><small id="delivery-fee-note" class="hint">Padrão para novos pedidos: ${cash(rules.defaultDeliveryFee(state))}.</small></div><button type="button" class="text-button full" id="reset-sale-total"${onlyCatalogue}>Usar total dos produtos</button><p id="sale-tip" class="form-tip"></p>${formFoot(sale ? "Salvar alterações" : "Confirmar venda")}</form>`;
}

// ---------------------------------------------------------------- editor

/**
 * Opens the sale editor on a sale (by id), or for a new sale, or for a new credit sale of a
 * customer (by id).
 * @param {ScreenContext} ctx
 * @param {string} [saleId]
 * @param {string} [customerId]
 */
export function openSaleEditor(ctx, saleId, customerId) {
  const { rules } = ctx;
  const state = ctx.state;
  const sale = saleId ? state.sales.find((candidate) => candidate.id === saleId) : undefined;
  if (saleId && !sale) throw new Error(SALE_NOT_FOUND);
  const rows = productRows(rules, state, sale);
  const manual = sale ? sale.manual === true : rules.activeProducts(state).length === 0;
  const delivery = sale?.delivery === true;
  const fee = delivery ? /** @type {{deliveryFee: number}} */ (sale).deliveryFee : rules.defaultDeliveryFee(state);
  const start = {
    rows,
    manual,
    delivery,
    fee,
    isCredit: Boolean(customerId) || sale?.isCredit === true,
    customerId: customerId || sale?.customerId || "",
    locked: Boolean(sale) && rules.creditPaid(state, /** @type {Sale} */ (sale).id) > 0,
  };
  const book = startingBook(sale, sale ? rules.saleItems(sale) : [], start);
  const title = sale ? "Editar venda" : "Registrar uma venda";
  openDialog(ctx, title, formHTML(ctx, sale, start), sale ? "EDITAR VENDA" : "NOVA VENDA");
  wireEditor(ctx, sale, rows, book);
}

/**
 * @param {ScreenContext} ctx
 * @param {Sale | undefined} sale
 * @param {EditorRow[]} rows
 * @param {ReturnType<typeof startingBook>} book
 */
function wireEditor(ctx, sale, rows, book) {
  const { document, rules } = ctx;
  const form = /** @type {HTMLFormElement} */ (document.getElementById("sale-form"));
  /** @param {string} id */
  const $ = (id) => /** @type {any} */ (document.getElementById(id));
  const list = $("sale-product-list");
  const rowElements = () => /** @type {any[]} */ ([...list.querySelectorAll(".sale-product-row")]);
  const totalInput = $("f-total");
  const feeInput = $("sale-delivery-fee");
  const errorLine = $("form-error");
  let onlySelected = false;
  let shown = PAGE_ROWS;
  // What the user made of every row drawn so far, by index: a row of the edited sale unticked,
  // then out of the list after a search, comes back unticked.
  /** @type {Map<number, Choice>} */
  const remembered = new Map();
  let confirmed = false;
  let extraCounter = form.querySelectorAll(".sale-extra-row").length;

  const isManual = () => $("sale-manual").checked;
  const ticked = () => rowElements().filter((row) => row.querySelector(".sale-tick").checked);
  const extraRows = () =>
    [...form.querySelectorAll(".sale-extra-row")].map((/** @type {any} */ row) => ({
      description: row.querySelector(".extra-description").value,
      amount: row.querySelector(".extra-amount").value,
    }));
  const currentFee = () => countedFee($("sale-delivery").checked, feeInput.value);

  function items() {
    if (isManual()) return [];
    return ticked().map((row) => ({
      productId: row.dataset.productId,
      quantity: row.querySelector(".sale-quantity").value,
      origin: row.querySelector(".sale-origin").value,
    }));
  }

  function preview() {
    const state = ctx.state;
    let products = 0;
    let units = 0;
    let cost = 0;
    let incomplete = false;
    const chosen = items();
    for (const item of chosen) {
      const quantity = typedValue(item.quantity) || 0;
      const snapshot = rules.saleItemSnapshot(state, item.productId, item.origin, sale);
      products += snapshot.unitPrice * quantity;
      units += quantity;
      if (snapshot.unitCost === null || snapshot.unitCost === undefined) incomplete = true;
      else cost += snapshot.unitCost * quantity;
    }
    if (chosen.length === 0) incomplete = true;
    const extras = extrasOf(extraRows());
    if (extras.lines.length) incomplete = true;
    let summary = "Adicionais";
    if (extras.lines.length) summary += ` (${extras.lines.length})`;
    if (extras.sum !== 0) summary += ` · ${cash(extras.sum)}`;
    $("sale-extras-summary").textContent = summary;
    $("sale-extra-add").disabled = form.querySelectorAll(".sale-extra-row").length >= MAX_EXTRAS;
    const fee = currentFee();
    if (!book.manualTotal && !isManual()) {
      totalInput.value = typedAmount(totalField(products + book.priceAdjustment + fee + extras.sum));
    }
    const total = typedValue(totalInput.value);
    const rate = sale ? sale.rate : rules.rates(state);
    const margin = incomplete || !(total > 0) ? null : 1 - rate / 100 - cost / total;
    $("selected-count").textContent = chosen.length
      ? counted(chosen.length, "selecionado", "selecionados")
      : "Nenhum selecionado";
    $("sale-selection-summary").textContent = chosen.length
      ? `${counted(units, "unidade", "unidades")} no pedido`
      : "Marque os produtos vendidos.";
    let first = "Produtos";
    let value = Math.round((products + fee + extras.sum) * 100) / 100;
    if (isManual()) {
      first = "Total informado";
      value = total || 0;
    } else {
      if (extras.sum !== 0) first += " + adicionais";
      if ($("sale-delivery").checked) first += " + entrega";
    }
    const below = margin !== null && margin * 100 < state.settings.goal;
    const marginLabel = extras.lines.length ? "Margem · custo dos adicionais pendente" : "Margem do pedido";
    draw(
      $("sale-preview"),
      html`<div class="preview-figure"><span>${first}</span><strong>${cash(value)}</strong></div><div class="preview-figure"><span>${marginLabel}</span><strong class="${below ? "negative" : "positive"}">${percent(margin)}</strong></div>`,
    );
    errorLine.textContent = "";
  }

  /** What the user made of each row drawn, by the row's index. */
  function choices() {
    /** @type {Map<number, Choice>} */
    const made = new Map();
    for (const row of rowElements()) {
      made.set(Number(row.dataset.row), {
        ticked: row.querySelector(".sale-tick").checked,
        quantity: row.querySelector(".sale-quantity").value,
        origin: row.querySelector(".sale-origin").value,
      });
    }
    return made;
  }

  /**
   * Draws the first `shown` rows that pass the search and the toggle, and every ticked row (out
   * of sight when it does not pass). After a search every other row goes, unless the whole list
   * fits in a page: its rows stay drawn and the search only hides and shows them. A row ticked or
   * a page more ("tick", "more") leaves the rows drawn in place, so nothing moves under the
   * user's eyes. A page more below every row drawn is appended, so each page costs what its own
   * rows cost.
   * @param {"search" | "tick" | "more"} why
   * @returns {number[]} the indices of the rows drawn anew
   */
  function relist(why) {
    if (rows.length === 0) return [];
    const made = choices();
    for (const [index, choice] of made) remembered.set(index, choice);
    const tickedRows = new Set([...made].filter(([, choice]) => choice.ticked).map(([index]) => index));
    const query = $("sale-search").value.trim().toLocaleLowerCase("pt-BR");
    const kept = why === "search" && rows.length > PAGE_ROWS ? undefined : new Set(made.keys());
    const listing = listedRows(rows, { query, onlySelected, ticked: tickedRows, shown, kept });
    const added = listing.drawn.filter(({ index }) => !made.has(index));
    const lastDrawn = [...made.keys()].reduce((last, index) => Math.max(last, index), -1);
    if (added.length === 0 && listing.drawn.length === made.size) {
      const hidden = new Map(listing.drawn.map((row) => [row.index, row.hidden]));
      for (const row of rowElements()) row.hidden = hidden.get(Number(row.dataset.row)) ?? false;
    } else {
      if (why === "more" && added.every(({ index }) => index > lastDrawn)) {
        drawAfter(
          list,
          html`${added.map(({ index, hidden }) => rowHTML(rows[index], index, remembered.get(index), hidden))}`,
        );
      } else update(list, listHTML(rows, listing, remembered));
      rowElements().forEach(enableRow);
    }
    update($("sale-product-paging"), moreHTML(PRODUCTS, listing.visible, listing.matches));
    return added.map(({ index }) => index);
  }

  // A new search, or the toggle, lists the first page of what passes.
  function search() {
    shown = PAGE_ROWS;
    relist("search");
  }

  /**
   * The button keeps the focus while more remain; with the last page it goes, and the first row
   * just listed takes the focus.
   * @param {HTMLElement} button
   */
  function showMoreProducts(button) {
    shown += PAGE_ROWS;
    const [first] = relist("more");
    if (button.isConnected || first === undefined) return;
    list.querySelector(`.sale-product-row[data-row="${first}"] .sale-tick`)?.focus();
  }

  /** @param {any} row one of the form's product rows */
  function enableRow(row) {
    const on = row.querySelector(".sale-tick").checked && !isManual();
    const quantity = row.querySelector(".sale-quantity");
    quantity.disabled = !on;
    row.querySelector(".sale-origin").disabled = !on;
    row.classList.toggle("selected", row.querySelector(".sale-tick").checked);
  }

  /** @param {boolean} byUser */
  function manualToggled(byUser) {
    const manual = isManual();
    $("manual-sale-fields").hidden = !manual;
    $("catalog-sale-fields").hidden = manual;
    $("sale-description").required = manual;
    rowElements().forEach(enableRow);
    $("reset-sale-total").hidden = manual;
    $("sale-tip").textContent = manual
      ? "Descreva o que foi vendido e informe o total. À vista entra no caixa na data da venda; no fiado, somente após registrar o pagamento em Clientes. Entrega acrescenta a taxa informada ao total."
      : "Marque os produtos e informe as quantidades. Revise o total, a entrega e a forma de pagamento antes de salvar.";
    if (byUser && manual) {
      book.manualTotal = true;
      book.priceAdjustment = 0;
    }
    preview();
  }

  // A total the user has not typed follows the delivery fee and the extras: each change moves it
  // by the difference since the last one.
  /**
   * @param {"lastDeliveryFee" | "lastExtrasAmount"} last
   * @param {number} value
   */
  function follow(last, value) {
    const moved = movedTotal({
      manualTotal: book.manualTotal,
      total: totalInput.value,
      before: book[last],
      after: value,
    });
    if (moved !== undefined) totalInput.value = typedAmount(moved);
    book[last] = value;
    preview();
  }

  function deliveryChanged() {
    follow("lastDeliveryFee", currentFee());
  }

  function extrasChanged() {
    follow("lastExtrasAmount", extrasOf(extraRows()).sum);
  }

  function creditSync() {
    const on = $("sale-credit").checked;
    const select = $("sale-customer-id");
    $("sale-credit-customer").hidden = !on;
    $("f-customerName").closest(".field").hidden = on;
    const payment = $("f-paymentMethod");
    payment.closest(".field").hidden = on;
    payment.disabled = on;
    $("credit-customer-balance").textContent = select.value
      ? `Saldo atual da conta: ${cash(rules.customerBalance(ctx.state, select.value))}`
      : "";
  }

  function addCustomer() {
    try {
      const typed = { name: $("f-creditNewName").value, phone: $("f-creditNewPhone").value };
      ctx.change([["saveCustomer", typed]], "Cliente cadastrado. Os itens do pedido foram mantidos.");
      draw($("sale-customer-id"), customerOptions(ctx.state, newestCustomer(ctx.state)));
      creditSync();
      $("sale-new-customer").open = false;
      $("f-creditNewName").value = "";
      $("f-creditNewPhone").value = "";
      errorLine.textContent = "";
    } catch (failure) {
      errorLine.textContent = /** @type {any} */ (failure)?.message ?? String(failure);
    }
  }

  /**
   * The customer a credit sale books against: the customer chosen, or the one whose name was
   * typed under "Cadastrar novo cliente", added to the register with the sale itself (the call
   * that adds them comes first in the change; the sale names the id it gave). null after saying
   * beside the field what is missing; a sale not on credit needs no one.
   * @returns {{calls: import("../change.js").Call[], customerId: (state: BusinessState) => string, added: boolean} | null}
   */
  function creditCustomer() {
    for (const id of ["sale-customer-error", "sale-new-customer-error"]) $(id).textContent = "";
    const chosen = $("sale-customer-id").value;
    if (!$("sale-credit").checked || chosen) return { calls: [], customerId: () => chosen, added: false };
    const typed = $("f-creditNewName").value;
    if (typed.trim() === "") return refusedBeside("sale-customer-error", NO_CREDIT_CUSTOMER, $("sale-customer-id"));
    const customer = { name: typed, phone: $("f-creditNewPhone").value };
    try {
      // Tried first, so a refusal is said beside the name rather than at the foot of the order.
      rules.saveCustomer(ctx.state, customer);
      return { calls: [["saveCustomer", customer]], customerId: newestCustomer, added: true };
    } catch (failure) {
      $("sale-new-customer").open = true;
      return refusedBeside("sale-new-customer-error", messageOf(failure), $("f-creditNewName"));
    }
  }

  /**
   * @param {string} lineId
   * @param {string} message
   * @param {HTMLElement} control
   */
  function refusedBeside(lineId, message, control) {
    errorLine.textContent = "";
    $(lineId).textContent = message;
    control.focus();
    return null;
  }

  function saveDefaultFee() {
    try {
      const fee = checkAmount(feeInput.value, FEE_LABEL, { field: feeInput });
      ctx.commit(rules.setDefaultDeliveryFee(ctx.state, fee), "Taxa padrão de entrega salva.");
      $("delivery-fee-note").textContent =
        `Padrão salvo: ${cash(rules.defaultDeliveryFee(ctx.state))}. As vendas anteriores não foram alteradas.`;
    } catch (failure) {
      showRefusal(form, errorLine, failure, messageOf(failure));
    }
  }

  function addExtra() {
    if (form.querySelectorAll(".sale-extra-row").length >= MAX_EXTRAS) return;
    extraCounter += 1;
    drawAfter($("sale-extra-rows"), extraRowHTML(extraCounter));
    $(`extra-description-${extraCounter}`).focus();
    extrasChanged();
  }

  form.addEventListener("input", (event) => {
    const target = /** @type {any} */ (event.target);
    if (target === $("sale-search")) search();
    else if (target === totalInput) {
      book.manualTotal = true;
      preview();
    } else if (target === feeInput) {
      $("delivery-fee-note").textContent = "Clique em Salvar padrão para usar esta taxa nos próximos pedidos.";
      deliveryChanged();
    } else if (target.closest(".sale-extra-row")) extrasChanged();
    else if (target.classList.contains("sale-quantity")) preview();
  });
  form.addEventListener("change", (event) => {
    const target = /** @type {any} */ (event.target);
    if (target.classList.contains("sale-tick")) {
      enableRow(target.closest(".sale-product-row"));
      preview();
      // Ticking changes what passes only under "Só selecionados".
      if (onlySelected) relist("tick");
    } else if (target.classList.contains("sale-origin")) preview();
    else if (target === $("sale-manual")) manualToggled(true);
    else if (target === $("sale-delivery")) deliveryChanged();
    else if (target === $("sale-credit") || target === $("sale-customer-id")) creditSync();
  });
  form.addEventListener("click", (event) => {
    const target = /** @type {any} */ (event.target).closest("button");
    if (!target) return;
    if (target.id === "sale-show-selected") {
      onlySelected = !onlySelected;
      target.setAttribute("aria-pressed", String(onlySelected));
      target.textContent = onlySelected ? "Mostrar todos" : "Só selecionados";
      search();
    } else if (target.dataset.action === "sale-product-more") showMoreProducts(target);
    else if (target.id === "sale-extra-add") addExtra();
    else if (target.classList.contains("extra-remove")) {
      target.closest(".sale-extra-row").remove();
      extrasChanged();
    } else if (target.id === "reset-sale-total") {
      book.manualTotal = false;
      book.priceAdjustment = 0;
      preview();
    } else if (target.id === "sale-create-customer") addCustomer();
    else if (target.id === "save-delivery-default") saveDefaultFee();
  });

  // Every number and date of the order, checked in screen order; a refusal names its field.
  function checkedNumbers() {
    const rows = isManual()
      ? []
      : ticked().map((row) => {
          const box = row.querySelector(".sale-quantity");
          return {
            productId: row.dataset.productId,
            quantity: checkCount(box.value, `“${box.getAttribute("aria-label")}”`, { field: box }),
            origin: row.querySelector(".sale-origin").value,
          };
        });
    const extras = [...form.querySelectorAll(".sale-extra-row")].map((/** @type {any} */ row) => {
      const box = row.querySelector(".extra-amount");
      const label = `“${box.getAttribute("aria-label")} (R$)”`;
      return {
        description: row.querySelector(".extra-description").value,
        amount: checkAmount(box.value, label, { field: box, optional: true }) ?? 0,
      };
    });
    const delivery = $("sale-delivery").checked;
    // Without delivery no fee is charged, whatever the fee field holds.
    const fee = delivery ? checkAmount(feeInput.value, FEE_LABEL, { field: feeInput }) : 0;
    const total = checkAmount(totalInput.value, "“Total cobrado pelo pedido (R$)”", { field: totalInput, min: 0.01 });
    const date = checkDate($("f-date").value, "“Data da venda”", { field: "date", latest: rules.today() });
    return { rows, extras, fee, total, date };
  }

  /**
   * A refused row out of sight of the search clears the search, so the refusal shows beside it.
   * @param {unknown} failure
   */
  function inSight(failure) {
    const row = /** @type {any} */ (failure)?.field?.closest?.(".sale-product-row");
    if (!row?.hidden) return;
    $("sale-search").value = "";
    search();
  }

  ctx.onSubmit(() => {
    if (confirmed) return;
    if (!isManual() && ticked().length === 0) throw new Error(NOTHING_TICKED);
    let checked;
    try {
      checked = checkedNumbers();
    } catch (failure) {
      inSight(failure);
      throw failure;
    }
    const credit = creditCustomer();
    if (!credit) return;
    const order = {
      manual: isManual(),
      description: $("sale-description").value,
      rows: checked.rows,
      total: checked.total,
      date: checked.date,
      customerName: $("f-customerName").value,
      paymentMethod: $("f-paymentMethod").value,
      isCredit: $("sale-credit").checked,
      delivery: $("sale-delivery").checked,
      deliveryFee: checked.fee,
      extras: checked.extras,
    };
    /** @type {import("../change.js").Step} */
    const booking = (state) => {
      const input = orderInput({ ...order, customerId: credit.customerId(state) });
      return sale ? ["editSale", sale.id, input] : ["bookOrder", input];
    };
    const booked = sale ? "Venda atualizada." : "Venda registrada.";
    ctx.change([...credit.calls, booking], credit.added ? `${booked} Cliente cadastrado.` : booked);
    confirmed = true;
    ctx.closeDialog();
  });

  manualToggled(false);
  creditSync();
  rowElements().forEach(enableRow);
  preview();
}
