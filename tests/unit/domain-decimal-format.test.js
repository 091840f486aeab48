import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { decimalFormat } from "../../frontend/domain/decimal-format.js";

// Every pattern the page formats numbers with, as Intl.NumberFormat options.
const PATTERNS = [
  {},
  { maximumFractionDigits: 0 },
  { maximumFractionDigits: 2 },
  { maximumFractionDigits: 4 },
  { maximumFractionDigits: 2, signDisplay: "negative" },
  { minimumFractionDigits: 1, maximumFractionDigits: 1 },
  { minimumFractionDigits: 2, maximumFractionDigits: 2 },
  { maximumFractionDigits: 4, useGrouping: false },
  { style: "currency", currency: "BRL" },
  { style: "currency", currency: "BRL", minimumFractionDigits: 2, maximumFractionDigits: 4 },
];

const intlOf = (options) => new Intl.NumberFormat("pt-BR", options);

// Amounts as stored (centavos, odd fractions), ties at every decimal place, and the edges.
const values = fc.oneof(
  fc.double({ noNaN: false }),
  fc.integer({ min: -1e9, max: 1e9 }).map((cents) => cents / 100),
  fc.integer({ min: -1e7, max: 1e7 }).map((n) => n / 1000 + 0.0005),
  fc
    .tuple(fc.integer({ min: -1e6, max: 1e6 }), fc.integer({ min: 1, max: 12 }))
    .map(([n, halvings]) => (2 * n + 1) / 2 ** halvings),
  fc.constantFrom(
    0,
    -0,
    1.005,
    2.675,
    0.125,
    -0.125,
    9.9995,
    999.995,
    1e-7,
    -1e-9,
    1e20,
    1e21,
    -1e21,
    5e-324,
    Infinity,
    -Infinity,
    NaN,
  ),
);

test("each pattern writes every number exactly as Intl writes it for pt-BR", () => {
  for (const options of PATTERNS) {
    const ours = decimalFormat(options);
    const intl = intlOf(options);
    fc.assert(
      fc.property(values, (value) => {
        assert.equal(ours.format(value), intl.format(value), `${JSON.stringify(options)} ${value}`);
      }),
      { numRuns: 3000 },
    );
  }
});

test("rounding starts from the shortest decimal form, half away from zero", () => {
  const cases = [
    [{ maximumFractionDigits: 2 }, 1.005, "1,01"],
    [{ maximumFractionDigits: 2 }, -0.125, "-0,13"],
    [{ maximumFractionDigits: 2 }, 999.999, "1.000"],
    [{ maximumFractionDigits: 2 }, -0.001, "-0"],
    [{ maximumFractionDigits: 2, signDisplay: "negative" }, -0.001, "0"],
    [{ style: "currency", currency: "BRL" }, -1234.5, "-R$\u00a01.234,50"],
    [{ maximumFractionDigits: 3 }, 1.5e-7, "0"],
  ];
  for (const [options, value, expected] of cases) {
    assert.equal(decimalFormat(options).format(value), expected, `${JSON.stringify(options)} ${value}`);
  }
});
