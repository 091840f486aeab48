import { test } from "node:test";
import assert from "node:assert/strict";
import { asciiText, brCode, crc16, messages, pixKey } from "../../frontend/domain/pix.js";

const CENTRAL_BANK_EXAMPLE =
  "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D";

test("CRC-16/CCITT-FALSE gives the check value of its catalogue", () => {
  assert.equal(crc16("123456789"), "29B1");
  assert.equal(crc16(""), "FFFF");
});

test("the static code of the central bank’s example comes out exactly", () => {
  const code = brCode({ key: "123e4567-e12b-12d1-a456-426655440000", name: "Fulano de Tal", city: "BRASILIA" });
  assert.equal(code, CENTRAL_BANK_EXAMPLE);
});

test("an amount, accents and long names follow the code’s rules", () => {
  const code = brCode({
    key: "+55 (11) 98765-4321",
    name: "Doçaria São João da Boa Vista",
    city: "São João da Boa Vista",
    amount: 57.5,
  });
  assert.equal(
    code.slice(0, -4),
    "00020126360014br.gov.bcb.pix0114+5511987654321520400005303986540557.505802BR" +
      "5925Docaria Sao Joao da Boa V6015Sao Joao da Boa62070503***6304",
  );
  assert.equal(code.slice(-4), crc16(code.slice(0, -4)));
  assert.equal(
    brCode({ key: "a@b.co", name: "A", city: "B", amount: 1234567.8 }).match(/54(\d\d)([\d.]+)5802/)[2],
    "1234567.80",
  );
});

test("a code that cannot be paid is refused with its reason", () => {
  const good = { key: "loja@exemplo.com.br", name: "Loja", city: "Recife" };
  const cases = [
    [{ ...good, key: "123" }, messages.key],
    [{ ...good, name: "仮名" }, messages.name],
    [{ ...good, city: "   " }, messages.city],
    [{ ...good, amount: 0 }, messages.amount],
    [{ ...good, amount: 1.005 }, messages.amount],
    [{ ...good, amount: 1e13 }, messages.amount],
  ];
  for (const [input, message] of cases) assert.throws(() => brCode(input), { message }, JSON.stringify(input));
});

test("each key form is recognised and kept as the directory stores it", () => {
  const cases = [
    ["529.982.247-25", { kind: "cpf", key: "52998224725" }],
    ["52998224725", { kind: "cpf", key: "52998224725" }],
    ["11.222.333/0001-81", { kind: "cnpj", key: "11222333000181" }],
    ["+55 11 98765-4321", { kind: "phone", key: "+5511987654321" }],
    ["+551133334444", { kind: "phone", key: "+551133334444" }],
    [" Ana.Silva@Exemplo.com.br ", { kind: "email", key: "ana.silva@exemplo.com.br" }],
    ["123E4567-E12B-12D1-A456-426655440000", { kind: "random", key: "123e4567-e12b-12d1-a456-426655440000" }],
    ["529.982.247-24", null],
    ["111.111.111-11", null],
    ["11.222.333/0001-82", null],
    ["11987654321", null],
    ["+1 202 555 0100", null],
    ["+55 00 98765-4321", null],
    ["ana@", null],
    ["ana silva@exemplo.com", null],
    [`${"a".repeat(70)}@exemplo.com`, null],
    ["123e4567-e12b-12d1-a456-42665544000", null],
    ["", null],
    [42, null],
  ];
  for (const [typed, expected] of cases) assert.deepEqual(pixKey(typed), expected, String(typed));
});

test("names become printable ASCII within their limit", () => {
  assert.equal(asciiText("  Pão  de Açúcar — Ltda ", 25), "Pao de Acucar Ltda");
  assert.equal(asciiText("São Paulo do Potengi", 15), "Sao Paulo do Po");
});
