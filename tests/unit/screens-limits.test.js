import test from "node:test";
import assert from "node:assert/strict";

import * as limits from "../../frontend/app/screens/limits.js";
import { makeState, rules } from "./screens-fixtures.js";

const { fillText, sizeText } = limits;
// The panel and the warning are Markup; these cases read the text it stands for.
const limitsPanel = (...args) => String(limits.limitsPanel(...args));
const limitsWarning = (...args) => String(limits.limitsWarning(...args));

const records = (count) => Array.from({ length: count }, (_, i) => ({ id: `r-${i}` }));
// Only the list lengths matter to these figures.
const stateWith = (lists) => ({ ...makeState(), ...lists });

test("nothing is shown while every list is at half its limit or less", () => {
  const state = stateWith({ sales: records(5000), cash: records(5000) });
  assert.equal(limitsPanel(rules, state, 12_300_000), "");
  assert.equal(limitsWarning(rules, state), "");
});

test("the Custos panel shows each list past half its limit and the space on disk", () => {
  const html = limitsPanel(rules, stateWith({ sales: records(7412), cash: records(4000) }), 12_345_678);
  assert.match(html, /<span>Vendas<\/span><strong>7\.412 de 10\.000<\/strong>/);
  assert.doesNotMatch(html, /Lançamentos de caixa/);
  assert.match(html, /12,3 MB/);
  assert.doesNotMatch(limitsPanel(rules, stateWith({ sales: records(7412) }), null), /MB/);
  assert.equal(fillText({ label: "Vendas", count: 7412, limit: 10_000 }), "Vendas: 7.412 de 10.000");
  assert.equal(sizeText(710_000_000), "710,0 MB");
});

test("the dashboard warns of the other lists from 90 % with what to do", () => {
  assert.equal(limitsWarning(rules, stateWith({ customers: records(8999), version: 2 })), "");
  const warning = limitsWarning(rules, stateWith({ products: records(9000), customers: records(9500), version: 2 }));
  assert.match(warning, /Produtos: 9\.000 de 10\.000; Clientes: 9\.500 de 10\.000\./);
  assert.match(warning, /Perto do limite, novos registros serão recusados: salve um backup e cadastre um novo negócio/);
  assert.doesNotMatch(warning, /archive-open/);
});

test("from 80 % of sales, cash or payments the dashboard offers archiving", () => {
  for (const [lists, expected] of [
    [{ sales: records(7999) }, null],
    [{ sales: records(8000) }, /Vendas: 8\.000 de 10\.000\. Arquive os períodos encerrados para continuar registrando\./],
    [{ cash: records(9100) }, /Lançamentos de caixa: 9\.100 de 10\.000\. Perto do limite, novos registros serão recusados: arquive/],
    [
      { sales: records(8500), customers: records(9600), version: 2 },
      /Vendas: 8\.500 de 10\.000\. Arquive .*\. Clientes: 9\.600 de 10\.000\. Perto do limite, .*cadastre um novo negócio/,
    ],
  ]) {
    const warning = limitsWarning(rules, stateWith(lists));
    if (expected === null) {
      assert.equal(warning, "");
      continue;
    }
    assert.match(warning, expected);
    assert.match(warning, /<button type="button" class="button" data-action="archive-open">Arquivar períodos encerrados<\/button>/);
  }
});
