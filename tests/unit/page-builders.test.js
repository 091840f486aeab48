import { test } from "node:test";
import assert from "node:assert/strict";
import * as builders from "../../frontend/app/builders.js";
import * as template from "../../frontend/app/markup.js";

// The builders return Markup; these cases read the text it stands for.
const asText =
  (build) =>
  (...args) =>
    String(build(...args));
const [button, edit, empty, esc, field, formFoot, heading, icon, kpi] = [
  builders.button,
  builders.edit,
  builders.empty,
  template.esc,
  builders.field,
  builders.formFoot,
  builders.heading,
  builders.icon,
  builders.kpi,
].map(asText);
const { cash, day, percent } = builders;
const { html, raw } = template;

const NBSP = "\u00a0";

test("esc replaces the five markup characters, shows a NUL as the replacement character and turns null and undefined into empty text", () => {
  const cases = [
    [`<b>x</b>`, "&lt;b&gt;x&lt;/b&gt;"],
    ["A&B", "A&amp;B"],
    [`"quoted" 'single'`, "&quot;quoted&quot; &#39;single&#39;"],
    [null, ""],
    [undefined, ""],
    [0, "0"],
    ["&amp;", "&amp;amp;"],
    ["Pão\0de mel", "Pão\uFFFDde mel"],
  ];
  for (const [value, expected] of cases) assert.equal(esc(value), expected, String(value));
});

test("cash formats reais the pt-BR way and shows a dash for null", () => {
  const cases = [
    [0, `R$${NBSP}0,00`],
    [1234.56, `R$${NBSP}1.234,56`],
    [-10, `-R$${NBSP}10,00`],
    [1000000, `R$${NBSP}1.000.000,00`],
    [0.005, `R$${NBSP}0,01`],
    [null, "—"],
    [undefined, "—"],
  ];
  for (const [amount, expected] of cases) assert.equal(cash(amount), expected, String(amount));
});

test("percent shows the decimals the value needs, with a comma and no space before the sign", () => {
  const cases = [
    [0.1, "10%"],
    [0.125, "12,5%"],
    [0.3025, "30,25%"],
    [0, "0%"],
    [-0.05, "-5%"],
    [null, "—"],
  ];
  for (const [fraction, expected] of cases) assert.equal(percent(fraction), expected, String(fraction));
});

test("day writes dd/mm/yyyy and a dash for an empty or unreadable text", () => {
  const cases = [
    ["2024-03-05", "05/03/2024"],
    ["2024-02-29", "29/02/2024"],
    ["2023-12-31", "31/12/2023"],
    ["", "—"],
    [null, "—"],
    ["not a day", "—"],
  ];
  for (const [text, expected] of cases) assert.equal(day(text), expected, String(text));
});

test("icon is an empty element of the icon's class, hidden from assistive technology", () => {
  assert.equal(icon("cart"), '<span class="icon i-cart" aria-hidden="true"></span>');
});

test("button carries its action, the primary class on request, the icon before the text, and an escaped id", () => {
  assert.equal(
    button("Nova venda", "sale"),
    `<button type="button" class="button" data-action="sale">${icon("plus")}<span>Nova venda</span></button>`,
  );
  const primary = button("Abrir", "business-use", true, "check", `b"1<`);
  assert.match(primary, /class="button primary"/);
  assert.match(primary, /data-id="b&quot;1&lt;"/);
  assert.ok(primary.indexOf("i-check") < primary.indexOf("Abrir"));
  assert.doesNotMatch(button("X", "x", false, "plus", ""), /data-id/);
});

test("edit is an icon button named by its escaped label", () => {
  const markup = edit("edit-product", "product-1", "Editar <b>x</b> & A&B");
  assert.match(markup, /^<button type="button" class="icon-button" data-action="edit-product" data-id="product-1"/);
  assert.match(markup, /aria-label="Editar &lt;b&gt;x&lt;\/b&gt; &amp; A&amp;B"/);
  assert.match(markup, /class="icon i-edit"/);
});

test("empty sets the title in bold over its line", () => {
  assert.equal(empty("Nada aqui", "Cadastre algo."), '<div class="empty"><strong>Nada aqui</strong><span>Cadastre algo.</span></div>');
});

test("heading has the default Nova venda button, a chosen one, or none", () => {
  const standard = heading("VISÃO GERAL", raw("Seu <em>negócio</em>"), "Sub");
  assert.match(standard, /<p class="kicker">VISÃO GERAL<\/p><h1>Seu <em>negócio<\/em><\/h1><p class="subtitle">Sub<\/p>/);
  assert.match(standard, /<div class="actions"><button type="button" class="button primary" data-action="sale">.*Nova venda/);
  assert.match(heading("K", "T", "S", "settings-edit", "Editar custos"), /data-action="settings-edit">.*Editar custos/);
  assert.doesNotMatch(heading("K", "T", "S", ""), /actions|button/);
});

test("kpi takes its icon from the profile's table when the label is there, else the given one", () => {
  const icons = { "Entradas no período": "income" };
  const named = kpi("Entradas no período", "R$ 1,00", "Nota", "tag", "accent", icons);
  assert.match(named, /^<article class="kpi accent">/);
  assert.match(named, /kpi-icon kpi-icon-income.*class="icon i-income"/);
  assert.match(named, /<strong class="kpi-value">R\$ 1,00<\/strong><small class="kpi-note">Nota<\/small>/);
  const own = kpi("Produtos abaixo da meta", "0", "Meta", "tag", "", icons);
  assert.match(own, /^<article class="kpi">/);
  assert.match(own, /class="icon i-tag"/);
  assert.match(kpi("toString", "0", "n", "tag", "", icons), /class="icon i-tag"/);
});

test("field escapes the value and passes the constraint text through", () => {
  const markup = field("Nome", "business", `A&B "<b>x</b>"`, "text", "required maxlength=\"100\"");
  assert.equal(
    markup,
    '<div class="field"><label for="f-business">Nome</label>' +
      '<input id="f-business" name="business" type="text" value="A&amp;B &quot;&lt;b&gt;x&lt;/b&gt;&quot;" required maxlength="100"></div>',
  );
  assert.match(field("Valor", "value", 0, "number"), /type="number" value="0">/);
  assert.match(field("Nota", "note"), /type="text" value="">/);
});

test("formFoot gives the empty error line, Cancelar closing the dialog and the submit button", () => {
  const markup = formFoot("Salvar custos");
  assert.match(markup, /^<p id="form-error" class="form-error" role="alert"><\/p>/);
  assert.match(markup, /<button type="button" class="button" data-action="close">Cancelar<\/button>/);
  assert.match(markup, /<button type="submit" class="button primary">Salvar custos<\/button><\/div>$/);
});

test("builders escape plain text arguments and keep markup built with html or raw", () => {
  const cases = [
    [heading("K", "<b>x</b> & A&B", "S", ""), "<h1>&lt;b&gt;x&lt;/b&gt; &amp; A&amp;B</h1>"],
    [heading("K", html`Seus <em>${"A&B"}</em>`, "S", ""), "<h1>Seus <em>A&amp;B</em></h1>"],
    [button("<img src=x onerror=alert(1)>", "x"), "<span>&lt;img src=x onerror=alert(1)&gt;</span>"],
    [empty(template.esc("A&B"), "s"), "<strong>A&amp;B</strong>"],
    [kpi("L", html`<span class="goal-value">5%</span>`, "n", "tag"), '<strong class="kpi-value"><span class="goal-value">5%</span></strong>'],
    [field("N", "n", "", "number", { required: true, min: 0, step: "0.01", max: null }), 'type="number" value="" required min="0" step="0.01">'],
  ];
  for (const [markup, expected] of cases) assert.ok(markup.includes(expected), `${markup} holds ${expected}`);
  for (const unsafe of ['value="x" onfocus="a()" x="<', 'autofocus"><img src=x>']) {
    assert.throws(() => builders.field("N", "n", "", "text", unsafe), TypeError, unsafe);
  }
});

test("html escapes every interpolated value, joins arrays and drops null, undefined and false", () => {
  const name = `"<b>x</b>" & 'y'`;
  const markup = html`<li title="${name}">${[name, html`<i>${1}</i>`, null, undefined, false, 0]}</li>`;
  assert.equal(
    String(markup),
    '<li title="&quot;&lt;b&gt;x&lt;/b&gt;&quot; &amp; &#39;y&#39;">&quot;&lt;b&gt;x&lt;/b&gt;&quot; &amp; &#39;y&#39;<i>1</i>0</li>',
  );
  assert.equal(String(html`${template.esc("A&B")}`), "A&amp;B", "an escaped value is not escaped twice");
});
