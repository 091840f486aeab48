import { test } from "node:test";
import assert from "node:assert/strict";
import { amountField, csvText, dateField, percentField, textField } from "../../frontend/domain/csv.js";
import { cashCsv, receivablesCsv, salesCsv, stockCsv } from "../../frontend/domain/exports.js";
import { daily } from "../../frontend/domain/cash.js";
import { sellingShop } from "../fixtures/selling-page.js";

const ALL = { start: "", end: "" };
const lines = (text) => text.slice(1).split("\r\n").slice(0, -1);

test("text fields are quoted only when they must be, and formula-looking text stays text", () => {
  const cases = [
    ["Pão de queijo", "Pão de queijo"],
    ["Açaí; 500 ml", '"Açaí; 500 ml"'],
    ['Bolo "da vó"', '"Bolo ""da vó"""'],
    ["linha 1\nlinha 2", '"linha 1\nlinha 2"'],
    ["a\r\nb", '"a\r\nb"'],
    ['=HYPERLINK("x")', '"\'=HYPERLINK(""x"")"'],
    ["+55 11 9999", "'+55 11 9999"],
    ["-2+3", "'-2+3"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\t=1", "'\t=1"],
    ["a=1", "a=1"],
    ["", ""],
  ];
  for (const [text, field] of cases) assert.equal(textField(text), field, JSON.stringify(text));
});

test("days, amounts and percentages are written as Brazilian spreadsheets read them", () => {
  assert.equal(dateField("2024-03-09"), "09/03/2024");
  const amounts = [
    [0, "0,00"],
    [1234567.5, "1234567,50"],
    [0.1 + 0.2, "0,30"],
    [-0.05, "-0,05"],
    [19.999, "20,00"],
  ];
  for (const [value, field] of amounts) assert.equal(amountField(value), field, String(value));
  assert.equal(percentField(0.35214), "35,2");
  assert.equal(percentField(-0.1), "-10,0");
});

test("a table starts with the byte-order mark and ends every line with CR LF; missing values are empty", () => {
  const text = csvText(
    [
      { title: "Data", kind: "date" },
      { title: "Descrição", kind: "text" },
      { title: "Valor (R$)", kind: "amount" },
      { title: "Qtd", kind: "integer" },
    ],
    [
      ["2024-03-01", "Café", 2.5, 3],
      ["2024-03-02", null, null, 0],
    ],
  );
  assert.equal(text, "\uFEFFData;Descrição;Valor (R$);Qtd\r\n01/03/2024;Café;2,50;3\r\n02/03/2024;;;0\r\n");
  assert.deepEqual([...Buffer.from(text, "utf8").subarray(0, 3)], [0xef, 0xbb, 0xbf]);
});

test("the four exports of a small shop", () => {
  const { state } = sellingShop({ withPayment: true });
  assert.deepEqual(lines(salesCsv(state, ALL)), [
    "Data;Itens;Origem;Forma de pagamento;Fiado;Cliente;Adicionais (R$);Taxa de entrega (R$);Total (R$);Margem (%)",
    "01/03/2024;2 × Bolo;Estoque;Pix;Não;<em>Bia</em>;2,00;5,00;27,00;",
    "02/03/2024;1 × Bolo;Estoque;;Sim;José da Silva;0,00;0,00;10,00;50,0",
    "03/03/2024;2 × Bolo;Prateleira;;Sim;José da Silva;0,00;0,00;20,00;50,0",
    "03/03/2024;Conserto <script>;Sem produto;Cartão;Não;;0,00;0,00;15,00;",
  ]);
  assert.deepEqual(lines(cashCsv(state, { start: "2024-03-02", end: "" })), [
    "Data;Descrição;Forma de pagamento;Entrada (R$);Saída (R$);Saldo acumulado (R$)",
    "02/03/2024;Troco <u>;Dinheiro;50,00;0,00;50,00",
    "03/03/2024;Venda: Conserto <script>;Cartão;15,00;0,00;65,00",
    "03/03/2024;Fornecedor;;0,00;30,00;35,00",
    "04/03/2024;Recebimento de fiado: José da Silva;Pix;12,00;0,00;47,00",
  ]);
  assert.deepEqual(lines(receivablesCsv(state, ALL, "2024-03-31")), [
    "Cliente;Data da venda;Total (R$);Pago (R$);Em aberto (R$);Dias em aberto",
    "José da Silva;03/03/2024;20,00;2,00;18,00;28",
  ]);
  assert.deepEqual(lines(stockCsv(state)), [
    "Produto;Estoque;Prateleira;Custo unitário (R$);Valor (R$)",
    "Bolo;17;8;5,00;125,00",
    "Torta <i>x</i>;0;0;;",
    "Total;;;;125,00",
  ]);
});

test("within a day the cash book lists what came in before what went out, each in booking order", () => {
  const { state } = sellingShop({ withPayment: true });
  const supplier = { id: "cash-early", date: "2024-03-01", income: 0, outflow: 79.9, note: "Embalagens" };
  const earlier = { ...state, cash: [supplier, ...state.cash] };
  assert.deepEqual(lines(cashCsv(earlier, { start: "2024-03-01", end: "2024-03-01" })).slice(1), [
    "01/03/2024;Venda: 2 × Bolo;Pix;27,00;0,00;27,00",
    "01/03/2024;Embalagens;;0,00;79,90;-52,90",
  ]);
});

test("the cash book’s running balance closes each day on the day totals of the cash book", () => {
  const { state } = sellingShop({ withPayment: true });
  const balances = new Map(
    lines(cashCsv(state, ALL))
      .slice(1)
      .map((line) => [line.slice(0, 10), line.split(";").at(-1)]),
  );
  let running = 0;
  for (const row of daily(state)) {
    running += Math.round(row.balance * 100);
    const [y, m, d] = row.date.split("-");
    assert.equal(balances.get(`${d}/${m}/${y}`), amountField(running / 100), row.date);
  }
});
