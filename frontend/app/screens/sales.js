// The sales screen: the period's four figures, every sale with its payment select in place,
// delete with its confirmation and the restore of the last deleted sale.

import { cash, day, edit, esc, heading, icon } from "../builders.js";
import { drawAfter } from "../draw.js";
import { raw } from "../markup.js";
import { openSaleEditor } from "./sale-editor.js";
import { originLabel, paymentOptions, recentSales, saleRows } from "./sales-presentations.js";

export const SALE_NOT_FOUND = "Venda não encontrada.";

// A register of thousands of sales is drawn a screenful first; the older rows follow in batches
// between other work, so a commit or a change of period shows the screen at once.
const FIRST_ROWS = 100;
const BATCH_ROWS = 400;

function figures(ctx, sales) {
  let total = 0;
  let units = 0;
  for (const sale of sales) {
    total += sale.total;
    units += sale.quantity;
  }
  const average = sales.length ? total / sales.length : 0;
  return (
    `<section class="kpis" aria-label="Indicadores de vendas">` +
    ctx.kpi("Total vendido", cash(total), "Valor dos pedidos · inclui fiado", "cart", "accent") +
    ctx.kpi("Vendas registradas", String(sales.length), "No período selecionado", "file") +
    ctx.kpi("Unidades vendidas", String(units), "Estoque, prateleira e encomendas", "box") +
    ctx.kpi("Ticket médio", cash(average), "Valor médio por venda", "wallet") +
    `</section>`
  );
}

/** The two management cells of a row: how it was paid, and its pencil and bin. */
export function manageCells(ctx) {
  const { rules, state } = ctx;
  return {
    payment(sale) {
      if (sale.isCredit === true) {
        const due = rules.creditDue(state, sale);
        return (
          `<td><button type="button" class="text-button" data-action="customer-ledger" data-id="${esc(sale.customerId)}">` +
          `Ver conta · ${cash(due)} pendente</button></td>`
        );
      }
      return (
        `<td><select class="payment-select" aria-label="Forma de pagamento" data-sale-payment="${esc(sale.id)}">` +
        `${paymentOptions(rules.paymentMethods, sale.paymentMethod ?? "")}</select></td>`
      );
    },
    actions(sale) {
      return (
        `<td><div class="row-actions">${edit("edit-sale", sale.id, "Editar venda")}` +
        `<button type="button" class="icon-button danger" data-action="delete-sale" data-id="${esc(sale.id)}" ` +
        `aria-label="Excluir venda" title="Excluir venda">${icon("trash")}</button></div></td>`
      );
    },
  };
}

/** @param {import("../context.js").ScreenContext} ctx */
export function render(ctx) {
  const sales = ctx.periodSales();
  const trash = (ctx.state.saleTrash ?? []).length > 0;
  const end = trash
    ? `<button type="button" class="text-button" data-action="restore-sale">Restaurar última venda excluída</button>`
    : `<span>Pagamento pode ser informado ou alterado após o registro.</span>`;
  return (
    heading("REGISTRO DE VENDAS", "Cada venda, registrada.", "Preço, custo e margem ficam preservados no histórico.") +
    ctx.periodHTML() +
    figures(ctx, sales) +
    `<section class="panel sales-panel">` +
    recentSales(ctx, sales, FIRST_ROWS, manageCells(ctx)) +
    `<div class="table-foot"><span>Fiado compõe o total vendido; o recebimento aparece no Caixa diário quando o cliente paga.</span>` +
    `<span class="table-foot-end">${end}</span></div></section>`
  );
}

/** Appends the rows after the first screenful, a batch at a time, while the table is shown. */
export function mount(ctx, main) {
  const rest = [...ctx.periodSales()].reverse().slice(FIRST_ROWS);
  const body = main.querySelector(".sales-table tbody");
  if (!body || rest.length === 0) return;
  const manage = manageCells(ctx);
  let next = 0;
  const step = () => {
    if (!body.isConnected) return;
    drawAfter(body, saleRows(ctx, rest.slice(next, next + BATCH_ROWS), manage));
    next += BATCH_ROWS;
    if (next < rest.length) ctx.window.setTimeout(step, 0);
  };
  ctx.window.setTimeout(step, 0);
}

function deleteBody(rules, sale) {
  const who = sale.customerName ? `<strong>${esc(sale.customerName)}</strong> · ` : "";
  const bullets =
    sale.manual === true
      ? `<li>${esc(sale.description)}</li>`
      : rules
          .saleItems(sale)
          .map((item) => `<li>${esc(item.quantity)} × ${esc(item.name)} · ${originLabel(item.origin)}</li>`)
          .join("");
  const money =
    sale.isCredit === true
      ? "A dívida desta venda será retirada da conta do cliente. Havendo pagamentos ativos, estorne-os antes de excluir."
      : "O valor será retirado do caixa desta data.";
  return (
    `<p class="full">${who}${day(sale.date)} · <strong>${cash(sale.total)}</strong></p>` +
    `<ul class="full confirm-list">${bullets}</ul>` +
    `<p class="form-tip">${money} Os itens de estoque e prateleira serão devolvidos à origem; encomendas não movimentam estoque.</p>` +
    `<p class="full">Você poderá desfazer pela opção “Restaurar última venda excluída”.</p>`
  );
}

/** The delete confirmation of a sale. */
export function deleteSaleEditor(ctx, id) {
  const sale = ctx.state.sales.find((candidate) => candidate.id === id);
  if (!sale) throw new Error(SALE_NOT_FOUND);
  ctx.openEditor({
    title: "Excluir esta venda?",
    kicker: "VENDAS",
    id: "delete-sale-form",
    body: raw(deleteBody(ctx.rules, sale)),
    submitLabel: "Excluir venda",
    submit: () => ctx.rules.deleteSale(ctx.state, id),
    message: "Venda excluída. Caixa e quantidades atualizados.",
  });
}

/** A payment select changed: save the method, or put the select back and say why. */
function paymentChanged(ctx, select) {
  const id = select.dataset.salePayment;
  const stored = ctx.state.sales.find((sale) => sale.id === id)?.paymentMethod ?? "";
  try {
    ctx.commit(ctx.rules.setPaymentMethod(ctx.state, id, select.value), "Forma de pagamento atualizada.");
  } catch (failure) {
    select.value = stored;
    throw failure;
  }
}

export const actions = {
  sale: (ctx) => openSaleEditor(ctx),
  "edit-sale": (ctx, id) => openSaleEditor(ctx, id),
  "delete-sale": (ctx, id) => deleteSaleEditor(ctx, id),
  "restore-sale": (ctx) =>
    ctx.commit(ctx.rules.restoreLastSale(ctx.state), "Venda restaurada. Caixa e quantidades atualizados."),
};

export const changes = { "data-sale-payment": paymentChanged };
