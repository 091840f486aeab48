// The restock editor: one supplier delivery of resale products, existing or new, with what was
// paid for each row, an optional new selling price, and the optional payment booked in the cash
// book. The whole list goes to the rule as one batch: all of it is saved or nothing is. The
// picker of each row lists the products that match its search a page at a time.

import { cash, html, icon } from "../builders.js";
import { commitAndReview } from "./price-review.js";
import { draw, drawAfter } from "../draw.js";
import { count, foldName, quantity, readNumberOrNull } from "../formats.js";
import { checkAmount, checkCount, checkDate } from "../field-checks.js";
import { MAX, PURCHASE_ROW_LIMIT } from "../../domain/limits.js";
import { moreHTML, showMore, shownCount } from "../paging.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */
/** @typedef {import("../../domain/types.js").Product} Product */

export const NEW_PRODUCT = "__new__";
export const ROW_WITHOUT_PRODUCT = "Selecione o produto de cada item ou remova as linhas vazias.";
export const SAVED_PAID = "Reposição salva e pagamento lançado no Caixa diário.";
export const SAVED_UNPAID = "Reposição salva sem saída no caixa.";

const byName = new Intl.Collator("pt-BR", { sensitivity: "base", numeric: true });

/**
 * The products a delivery can bring: active resale products by name.
 * @param {Rules} rules
 * @param {BusinessState} state
 */
export function restockCatalogue(rules, state) {
  return rules
    .activeProducts(state)
    .filter((product) => product.type === "direct")
    .sort((a, b) => byName.compare(a.name, b.name));
}

const lenient = readNumberOrNull;

/**
 * The summary of the rows that have a product: count, units and total (in whole centavos, then
 * reais), and each row's unit cost text. `rows` hold the typed texts.
 * @param {{product: string, quantity: string, total: string}[]} rows
 */
export function restockSummary(rows) {
  let items = 0;
  let units = 0;
  let centavos = 0;
  const unitCosts = rows.map((row) => {
    if (!row.product) return "—";
    items += 1;
    const amount = lenient(row.quantity);
    const total = lenient(row.total);
    if (amount !== null && Number.isFinite(amount) && amount > 0) units += amount;
    if (total !== null && Number.isFinite(total) && total >= 0) centavos += Math.round(total * 100);
    return amount !== null && amount > 0 && total !== null && Number.isFinite(total) ? cash(total / amount) : "—";
  });
  return { items, units, total: centavos / 100, unitCosts };
}

/**
 * The batch items of the rows, or the refusal of the first row without a product, or of the
 * first number typed wrongly, named by its row ("a quantidade do item 2"). `n` is the row's
 * number in its fields' ids (rows removed leave gaps), the position when absent.
 * @param {{product: string, name: string, quantity: string, total: string, price: string, n?: string}[]} rows
 */
export function restockItems(rows) {
  return rows.map((row, position) => {
    if (!row.product) throw new Error(ROW_WITHOUT_PRODUCT);
    const which = `do item ${position + 1}`;
    const n = row.n ?? String(position + 1);
    /** @type {Record<string, any>} */
    const item = row.product === NEW_PRODUCT ? { name: row.name } : { productId: row.product };
    item.quantity = checkCount(row.quantity, `a quantidade ${which}`, { field: `restock-qty-${n}` });
    item.total = checkAmount(row.total, `o valor da compra ${which}`, { field: `restock-paid-${n}` });
    item.price = checkAmount(row.price, `o preço de venda ${which}`, {
      field: `restock-price-${n}`,
      min: 0.01,
      optional: true,
    });
    return item;
  });
}

/**
 * The products of the catalogue whose name holds the search.
 * @param {Product[]} catalogue
 * @param {unknown} query
 */
function matching(catalogue, query) {
  const folded = foldName(String(query).trim());
  return folded ? catalogue.filter((product) => foldName(product.name).includes(folded)) : catalogue;
}

/**
 * @param {Product[]} products
 * @param {string} current
 */
function resultButtons(products, current) {
  return products.map(
    (product) =>
      html`<button type="button" class="text-button" data-action="restock-choose" data-id="${product.id}" aria-pressed="${product.id === current ? "true" : "false"}">${product.name}</button>`,
  );
}

/**
 * The results of the picker of row `n`: each row's list has ids of its own, and one action.
 * @param {number | string} n
 * @returns {import("../paging.js").PagedList}
 */
function resultsList(n) {
  return { name: `restock-results-${n}`, action: "restock-more", one: "produto", many: "produtos" };
}

/**
 * The first page of the results, and the line that lists more, of the products found.
 * @param {Product[]} found
 * @param {number | string} n
 * @param {string} current
 */
function firstResults(found, n, current) {
  const shown = shownCount(undefined, found.length);
  return {
    buttons: resultButtons(found.slice(0, shown), current),
    more: moreHTML(resultsList(n), shown, found.length, String(n)),
  };
}

/**
 * One row of the delivery, numbered `n`; `fresh` makes it a new-product row.
 * @param {Product[]} catalogue
 * @param {number} n
 * @param {boolean} [fresh]
 */
export function restockRow(catalogue, n, fresh = false) {
  const { buttons: results, more } = firstResults(catalogue, n, "");
  return html`<div class="restock-row" data-row="${n}" data-product="${fresh ? NEW_PRODUCT : ""}"><div class="restock-product"><span class="cell-label">${fresh ? "Novo produto" : "Produto recebido"}</span><details class="picker"${fresh ? html` hidden` : html` open`}><summary data-action="restock-open">Selecione um produto</summary><div class="picker-panel"><input type="search" data-input="restock-search" placeholder="Buscar produto..." aria-label="Buscar produto do item ${n}" autocomplete="off"><div class="restock-results" role="group" aria-label="Resultados do item ${n}">${results}</div><div class="picker-more">${more}</div><p class="picker-none"${results.length ? html` hidden` : ""}>Nenhum produto encontrado.</p></div></details>${fresh ? html`<input type="text" data-field="name" maxlength="100" required placeholder="Nome do novo produto" aria-label="Nome do novo produto do item ${n}" autocomplete="off">` : ""}</div><label><span class="cell-label">Quantidade</span><input type="text" inputmode="numeric" id="restock-qty-${n}" data-field="quantity" placeholder="0" aria-label="Quantidade do item ${n}" autocomplete="off"${fresh ? html` required` : html` disabled`}></label><label><span class="cell-label">Valor da compra (R$)</span><input type="text" inputmode="decimal" id="restock-paid-${n}" data-field="total" placeholder="0,00" aria-label="Total pago no item ${n}" autocomplete="off"${fresh ? html` required` : html` disabled`}></label><div><span class="cell-label">Custo por unidade</span><output class="restock-unit-cost" aria-label="Custo unitário do item ${n}">—</output></div><label><span class="cell-label">Preço de venda (R$)</span><input type="text" inputmode="decimal" id="restock-price-${n}" data-field="price" placeholder="Manter preço" aria-label="Preço de venda do item ${n}" autocomplete="off"${fresh ? html` required` : html` disabled`}></label><button type="button" class="icon-button danger" data-action="restock-remove" aria-label="Remover item ${n}" title="Remover item">${icon("trash")}</button></div>`;
}

/** @param {ScreenContext} ctx */
function restockBody(ctx) {
  const catalogue = restockCatalogue(ctx.rules, ctx.state);
  return html`<p class="form-tip full">Dê entrada em vários produtos de revenda de uma só vez. Busque um produto existente ou use o botão <strong>Cadastrar novo produto</strong> para incluir um item novo nesta reposição.</p><div class="restock-head full" aria-hidden="true"><span>Produto recebido</span><span>Quantidade</span><span>Valor da compra (R$)</span><span>Custo/un.</span><span>Preço de venda (R$)</span><span></span></div><div id="restock-rows" class="full">${restockRow(catalogue, 1)}</div><div class="restock-buttons full"><button type="button" class="button" id="restock-add" data-action="restock-add">${icon("plus")}<span>Adicionar item</span></button><button type="button" class="button primary" id="restock-new" data-action="restock-new">${icon("plus")}<span>Cadastrar novo produto</span></button></div><div class="restock-summary full info-list"><div class="info-row"><span>Itens na lista</span><strong id="restock-count">0</strong></div><div class="info-row"><span>Unidades recebidas</span><strong id="restock-units">0</strong></div><div class="info-row"><span>Total da compra</span><strong id="restock-total">${cash(0)}</strong></div></div><p class="form-tip full">O custo unitário é o valor da compra dividido pela quantidade e passa a ser o custo da última compra. O preço de venda pode ser mantido ou atualizado. A quantidade recebida soma ao <strong>estoque</strong>; a prateleira não muda.</p><div class="full"><label class="check"><input type="checkbox" id="restock-paid-now" data-change="restock-paid-now"> Registrar pagamento no caixa</label><p class="form-tip">Marque somente se você já pagou. Para boleto ou pagamento a prazo, deixe desmarcado e registre a saída no Caixa diário quando pagar.</p></div><div id="restock-payment-fields" class="full form-grid" hidden><div class="field"><label for="restock-payment-amount">Valor pago (R$) <small class="hint">Você pode informar um pagamento parcial.</small></label><input type="text" inputmode="decimal" id="restock-payment-amount" data-input="restock-payment-amount" autocomplete="off" disabled></div><div class="field"><label for="restock-payment-date">Data do pagamento</label><input type="date" id="restock-payment-date" max="${ctx.rules.today()}" value="${ctx.rules.today()}" disabled></div><div class="field full"><label for="restock-payment-note">Identificação (opcional)</label><input type="text" id="restock-payment-note" maxlength="160" placeholder="Fornecedor, nota ou observação" autocomplete="off" disabled></div></div>`;
}

/** @param {ParentNode} form */
function rowsOf(form) {
  return /** @type {HTMLElement[]} */ ([...form.querySelectorAll(".restock-row")]);
}

/**
 * @param {ParentNode} row
 * @param {string} name
 */
function fieldText(row, name) {
  return /** @type {HTMLInputElement | null} */ (row.querySelector(`[data-field="${name}"]`))?.value ?? "";
}

/** @param {ParentNode} form */
function readRows(form) {
  return rowsOf(form).map((row) => ({
    n: row.dataset.row ?? "",
    product: row.dataset.product ?? "",
    name: fieldText(row, "name"),
    quantity: fieldText(row, "quantity"),
    total: fieldText(row, "total"),
    price: fieldText(row, "price"),
  }));
}

/**
 * Recomputes the summary, the unit costs, the payment amount and the add buttons.
 * @param {ScreenContext} ctx
 * @param {HTMLFormElement} form
 */
export function recompute(ctx, form) {
  const summary = restockSummary(readRows(form));
  rowsOf(form).forEach((row, index) => {
    /** @type {HTMLElement} */ (row.querySelector(".restock-unit-cost")).textContent = summary.unitCosts[index];
  });
  /** @param {string} id */
  const byId = (id) => /** @type {HTMLInputElement} */ (form.querySelector(`#${id}`));
  byId("restock-count").textContent = count(summary.items);
  byId("restock-units").textContent = quantity(summary.units);
  const total = ctx.rules.money(summary.total);
  byId("restock-total").textContent = cash(total);
  const amount = byId("restock-payment-amount");
  if (form.dataset.paymentEdited !== "true") amount.value = total > 0 ? quantity(total) : "";
  amount.dataset.max = String(Math.min(total, MAX));
  const full = rowsOf(form).length >= PURCHASE_ROW_LIMIT;
  byId("restock-add").disabled = full;
  byId("restock-new").disabled = full;
}

/** @param {ScreenContext} ctx */
function openForm(ctx) {
  return /** @type {HTMLFormElement | null} */ (ctx.document.getElementById("restock-form"));
}

/** @param {HTMLFormElement} form */
function nextNumber(form) {
  const n = Number(form.dataset.nextRow ?? "2");
  form.dataset.nextRow = String(n + 1);
  return n;
}

/**
 * @param {ScreenContext} ctx
 * @param {boolean} fresh
 */
function addRow(ctx, fresh) {
  const form = openForm(ctx);
  if (!form || rowsOf(form).length >= PURCHASE_ROW_LIMIT) return;
  if (fresh)
    rowsOf(form)
      .find((row) => !row.dataset.product)
      ?.remove();
  const rows = /** @type {HTMLElement} */ (form.querySelector("#restock-rows"));
  drawAfter(rows, restockRow(restockCatalogue(ctx.rules, ctx.state), nextNumber(form), fresh));
  const added = /** @type {HTMLElement} */ (rows.lastElementChild);
  /** @type {HTMLElement | null} */ (
    added.querySelector(fresh ? "[data-field='name']" : "input[type='search']")
  )?.focus();
  recompute(ctx, form);
}

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 * @param {HTMLElement} button
 */
function choose(ctx, id, button) {
  const form = openForm(ctx);
  const row = /** @type {HTMLElement | null} */ (button.closest(".restock-row"));
  const product = ctx.state.products.find((candidate) => candidate.id === id);
  if (!form || !row || !product) return;
  row.dataset.product = id;
  const picker = /** @type {HTMLDetailsElement} */ (row.querySelector("details"));
  /** @type {HTMLElement} */ (picker.querySelector("summary")).textContent = product.name;
  picker.open = false;
  for (const result of row.querySelectorAll("[data-action='restock-choose']")) {
    result.setAttribute("aria-pressed", result.getAttribute("data-id") === id ? "true" : "false");
  }
  /** @param {string} name */
  const field = (name) => /** @type {HTMLInputElement} */ (row.querySelector(`[data-field="${name}"]`));
  for (const name of ["quantity", "total", "price"]) field(name).disabled = false;
  field("quantity").required = true;
  field("total").required = true;
  field("price").value = quantity(product.price);
  recompute(ctx, form);
}

/**
 * The row of a control, with its number, its search and the products the search finds.
 * @param {ScreenContext} ctx
 * @param {Element} element
 */
function pickerOf(ctx, element) {
  const row = /** @type {HTMLElement | null} */ (element.closest(".restock-row"));
  const input = /** @type {HTMLInputElement | null | undefined} */ (row?.querySelector("input[type='search']"));
  if (!row || !input) return null;
  const found = matching(restockCatalogue(ctx.rules, ctx.state), input.value);
  /** @param {string} selector */
  const part = (selector) => /** @type {HTMLElement} */ (row.querySelector(selector));
  return { row, n: row.dataset.row ?? "", found, current: row.dataset.product ?? "", part };
}

/**
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} input
 */
function search(ctx, input) {
  const picker = pickerOf(ctx, input);
  if (!picker) return;
  const { buttons, more } = firstResults(picker.found, picker.n, picker.current);
  draw(picker.part(".restock-results"), html`${buttons}`);
  draw(picker.part(".picker-more"), more);
  picker.part(".picker-none").hidden = picker.found.length > 0;
}

/**
 * Lists the next page of a picker's results.
 * @param {ScreenContext} ctx
 * @param {Element} element
 */
function showMoreResults(ctx, element) {
  const picker = pickerOf(ctx, element);
  if (!picker) return;
  const { found, current } = picker;
  showMore(
    resultsList(picker.n),
    picker.part(".restock-results"),
    found.length,
    (from, to) => html`${resultButtons(found.slice(from, to), current)}`,
  );
}

/**
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} box
 */
function togglePayment(ctx, box) {
  const form = openForm(ctx);
  if (!form) return;
  const fields = /** @type {HTMLElement} */ (form.querySelector("#restock-payment-fields"));
  fields.hidden = !box.checked;
  for (const input of fields.querySelectorAll("input")) {
    input.disabled = !box.checked;
    if (input.id !== "restock-payment-note") input.required = box.checked;
  }
}

/**
 * @param {ParentNode} form
 * @param {string} today
 */
function readPayment(form, today) {
  const box = /** @type {HTMLInputElement} */ (form.querySelector("#restock-payment-amount"));
  if (!(/** @type {HTMLInputElement} */ (form.querySelector("#restock-paid-now")).checked)) return null;
  /** @param {string} id */
  const value = (id) => /** @type {HTMLInputElement} */ (form.querySelector(`#${id}`)).value;
  return {
    amount: checkAmount(box.value, "“Valor pago (R$)”", { field: "restock-payment-amount", min: 0.01 }),
    date: checkDate(value("restock-payment-date"), "“Data do pagamento”", {
      field: "restock-payment-date",
      latest: today,
    }),
    note: value("restock-payment-note"),
  };
}

/**
 * Opens "Registrar reposição" in the dialog's wide form.
 * @param {ScreenContext} ctx
 */
export function restockEditor(ctx) {
  let saved = false;
  let paid = false;
  ctx.openEditor({
    title: "Registrar reposição",
    kicker: "ENTRADA DE PRODUTOS",
    id: "restock-form",
    wide: true,
    body: restockBody(ctx),
    submitLabel: "Salvar reposição",
    focus: "#restock-rows input[type='search']",
    read: (form) => form,
    submit: (form) => {
      if (saved) return undefined;
      const items = restockItems(readRows(form));
      const payment = readPayment(form, ctx.rules.today());
      paid = payment !== null;
      const before = ctx.state;
      try {
        commitAndReview(ctx, [["restockProducts", items, payment]], paid ? SAVED_PAID : SAVED_UNPAID);
      } finally {
        // Once stored, the restock is never booked again by a second press, whatever follows.
        saved = ctx.state !== before;
      }
      return undefined;
    },
  });
  const form = openForm(ctx);
  if (form) {
    form.setAttribute("data-input", "restock-totals");
    recompute(ctx, form);
  }
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  restock: (ctx) => restockEditor(ctx),
  "restock-add": (ctx) => addRow(ctx, false),
  "restock-new": (ctx) => addRow(ctx, true),
  "restock-choose": (ctx, id, element) => choose(ctx, id, element),
  "restock-more": (ctx, _id, element) => showMoreResults(ctx, element),
  "restock-open": (ctx, _id, element) => {
    const input = /** @type {HTMLInputElement | null} */ (
      element.closest("details")?.querySelector("input[type='search']") ?? null
    );
    if (input) {
      input.value = "";
      search(ctx, input);
    }
  },
  "restock-remove": (ctx, _id, element) => {
    const form = openForm(ctx);
    element.closest(".restock-row")?.remove();
    if (form) recompute(ctx, form);
  },
};

/** @type {Record<string, ScreenInput>} */
export const inputs = {
  "restock-totals": (ctx) => {
    const form = openForm(ctx);
    if (form) recompute(ctx, form);
  },
  "restock-search": (ctx, element) => search(ctx, element),
  "restock-payment-amount": (ctx) => {
    const form = openForm(ctx);
    if (form) form.dataset.paymentEdited = "true";
  },
};

/** @type {Record<string, ScreenInput>} */
export const changeActions = {
  "restock-paid-now": (ctx, element) => togglePayment(ctx, element),
};
