import { test } from "node:test";
import assert from "node:assert/strict";
import { PAGE_ROWS, listedText, moreHTML, moreText, shownCount } from "../../frontend/app/paging.js";

const materials = { name: "material", one: "material", many: "materiais" };

test("a list shows at least a page, what was asked beyond it, and never more than it has", () => {
  const cases = [
    [undefined, 10_000, PAGE_ROWS],
    ["", 10_000, PAGE_ROWS],
    [50, 10_000, PAGE_ROWS],
    [600, 10_000, 600],
    [600, 450, 450],
    [undefined, 3, 3],
    [2.5, 10_000, PAGE_ROWS],
    [undefined, 0, 0],
  ];
  for (const [asked, total, shown] of cases) assert.equal(shownCount(asked, total), shown, `${asked} of ${total}`);
});

test("the line and the button count the way Brazilians write, singular for one", () => {
  const cases = [
    [200, 10_000, "Exibindo 200 de 10.000 materiais.", "Mostrar mais 200 materiais"],
    [9_800, 10_000, "Exibindo 9.800 de 10.000 materiais.", "Mostrar mais 200 materiais"],
    [200, 350, "Exibindo 200 de 350 materiais.", "Mostrar mais 150 materiais"],
    [200, 201, "Exibindo 200 de 201 materiais.", "Mostrar mais 1 material"],
  ];
  for (const [shown, total, line, button] of cases) {
    assert.equal(listedText(materials, shown, total), line);
    assert.equal(moreText(materials, shown, total), button);
  }
  const sales = { ...materials, listed: (shown, total) => `as últimas ${shown} de ${total}` };
  assert.equal(listedText(sales, 200, 300), "as últimas 200 de 300");
});

test("the line is drawn only while rows are left, its button naming the list's action and owner", () => {
  assert.equal(String(moreHTML(materials, 10, 10)), "");
  const markup = String(moreHTML({ name: "account-sales", one: "compra", many: "compras" }, 200, 201, "c<1>"));
  assert.match(markup, /id="account-sales-more"/);
  assert.match(markup, /<span id="account-sales-more-status" role="status">Exibindo 200 de 201 compras\.<\/span>/);
  assert.match(markup, /data-action="account-sales-more" data-id="c&lt;1&gt;">Mostrar mais 1 compra</);
});

test("lists of one kind, each named its own way, share the action of their button", () => {
  const picker = { name: "restock-results-3", action: "restock-more", one: "produto", many: "produtos" };
  const markup = String(moreHTML(picker, 200, 5_000, "3"));
  assert.match(markup, /id="restock-results-3-more"/);
  assert.match(markup, /id="restock-results-3-more-status"/);
  assert.match(markup, /data-action="restock-more" data-id="3">Mostrar mais 200 produtos</);
});
