// Right after a restock or a material's new purchase cost: the products the dearer cost left
// below the margin goal, each opening its product editor, so repricing is one step away.

import { cash, html, name, percent } from "../builders.js";
import { openDialog } from "./selling-dialog.js";

/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").BusinessState} BusinessState */

export const TITLE = "Produtos abaixo da meta com o novo custo";

/**
 * Makes the change the calls name (ctx.change) with `message`, then shows the products it left
 * below the goal, if any; otherwise closes the dialog as a plain save would.
 * @param {ScreenContext} ctx
 * @param {readonly import("../change.js").Step[]} calls
 * @param {string} message
 */
export function commitAndReview(ctx, calls, message) {
  const before = ctx.state;
  ctx.change(calls, message);
  const fallen = ctx.rules.newlyBelowGoal(before, ctx.state);
  if (fallen.length === 0) {
    ctx.closeDialog();
    return;
  }
  const rows = fallen.map(
    (product) =>
      html`<tr><td>${name(product.name)}</td><td class="num">${cash(product.cost)}</td><td class="num">${cash(product.price)}</td><td class="num">${cash(product.suggested)}</td><td class="num negative">${product.margin === null ? "—" : percent(product.margin)}</td><td><button type="button" class="text-button" data-action="edit-product" data-id="${product.id}">Editar produto</button></td></tr>`,
  );
  const markup = html`<p class="form-tip">O custo subiu e estes produtos ficaram abaixo da meta de margem de ${percent(ctx.state.settings.goal / 100)}. Revise o preço de venda.</p><div class="table-wrap"><table class="data-table price-review"><thead><tr><th>Produto</th><th class="num">Novo custo</th><th class="num">Preço atual</th><th class="num">Preço sugerido</th><th class="num">Margem</th><th></th></tr></thead><tbody>${rows}</tbody></table></div><div class="form-foot"><button type="button" class="button" data-action="close">Fechar</button></div>`;
  openDialog(ctx, TITLE, markup, "ATENÇÃO AO PREÇO");
}
