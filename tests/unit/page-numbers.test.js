import { test } from "node:test";
import assert from "node:assert/strict";
import { number, percent, percentPoints } from "../../frontend/app/numbers.js";
import { counted, plural } from "../../frontend/domain/counts.js";

test("percentages read the Brazilian way, with only the decimals the value needs", () => {
  const cases = [
    // [formatter, value, expected]
    [percentPoints, 12.5, "12,5%"],
    [percentPoints, 30.25, "30,25%"],
    [percentPoints, 30, "30%"],
    [percentPoints, 99.99, "99,99%"],
    [percentPoints, 0, "0%"],
    [percentPoints, "7.5", "7,5%"],
    [percentPoints, 1234.5, "1.234,5%"],
    [percentPoints, -0.001, "0%"],
    [percent, 0.125, "12,5%"],
    [percent, 0.0115, "1,15%"],
    [percent, 0.3025, "30,25%"],
    [percent, -0.05, "-5%"],
    [percent, 1 / 3, "33,33%"],
  ];
  for (const [format, value, expected] of cases) {
    assert.equal(format(value), expected, `${format.name}(${value})`);
  }
});

test("numbers take a decimal comma and a thousands dot; what is not a number shows a dash", () => {
  const cases = [
    [1234.5, "1.234,5"],
    [0.25, "0,25"],
    [1000000, "1.000.000"],
    [2.005, "2,01"],
    [null, "—"],
    [undefined, "—"],
    ["", "—"],
    ["abc", "—"],
    [Number.NaN, "—"],
  ];
  for (const [value, expected] of cases) assert.equal(number(value), expected, String(value));
  for (const format of [percent, percentPoints]) assert.equal(format(null), "—");
});

test("a count takes its noun in the singular for one only, written the Brazilian way", () => {
  const cases = [
    [1, "1 venda"],
    [-1, "-1 venda"],
    [0, "0 vendas"],
    [2, "2 vendas"],
    [1.5, "1,5 vendas"],
    [1234, "1.234 vendas"],
    ["1", "1 venda"],
  ];
  for (const [count, expected] of cases) assert.equal(counted(count, "venda", "vendas"), expected, String(count));
  assert.deepEqual(
    [plural(1, "anterior", "anteriores"), plural(3, "anterior", "anteriores")],
    ["anterior", "anteriores"],
  );
});
