import { test } from "node:test";
import assert from "node:assert/strict";
import {
  INVALID_DATE,
  START_AFTER_END,
  changeDate,
  changeMode,
  inPeriod,
  initialPeriod,
  periodHTML,
} from "../../frontend/app/period.js";
import { areaFor, areas } from "../../frontend/app/areas.js";

// Rules stand-in fixed on 2024-03-15 (a Friday); only the date functions the selector uses.
const rules = {
  today: () => "2024-03-15",
  dateAgo: (days) => `2024-03-${String(15 - days).padStart(2, "0")}`,
  periodRange: (mode) =>
    ({
      today: { mode: "today", start: "2024-03-15", end: "2024-03-15" },
      month: { mode: "month", start: "2024-03-01", end: "2024-03-15" },
      all: { mode: "all", start: "", end: "" },
    })[mode] ?? { mode: "week", start: "2024-03-09", end: "2024-03-15" },
  validDate: (value) => /^\d{4}-\d{2}-\d{2}$/.test(value) && !Number.isNaN(Date.parse(value)),
};

const week = { mode: "week", start: "2024-03-09", end: "2024-03-15" };
const custom = { mode: "custom", start: "2024-03-01", end: "2024-03-10" };

test("the first period is the last seven days", () => {
  assert.deepEqual(initialPeriod(rules), week);
});

test("the period line shows the range, the modes in order with the current one selected", () => {
  const markup = String(periodHTML(week));
  assert.match(markup, /<strong class="period-title">09\/03\/2024 a 15\/03\/2024<\/strong>/);
  assert.match(markup, /<select id="period-mode" aria-label="Selecionar período">/);
  const options = [...markup.matchAll(/<option value="(\w+)"( selected)?>([^<]+)</g)].map((m) => [m[1], m[3], !!m[2]]);
  assert.deepEqual(options, [
    ["today", "Hoje", false],
    ["week", "Últimos 7 dias", true],
    ["month", "Este mês", false],
    ["all", "Todo o período", false],
    ["custom", "Personalizado", false],
  ]);
  assert.doesNotMatch(markup, /period-start|até/);
});

test("the whole period is titled Todas as movimentações", () => {
  assert.match(String(periodHTML({ mode: "all", start: "", end: "" })), /period-title">Todas as movimentações</);
});

test("a custom period adds the two date inputs around até", () => {
  const markup = String(periodHTML(custom));
  assert.match(
    markup,
    /<input type="date" id="period-start" aria-label="Data inicial" value="2024-03-01"><span class="period-until">até<\/span><input type="date" id="period-end" aria-label="Data final" value="2024-03-10">/,
  );
});

test("a custom period of one day shows the same date on both sides of a", () => {
  assert.match(String(periodHTML({ mode: "custom", start: "2024-03-05", end: "2024-03-05" })), />05\/03\/2024 a 05\/03\/2024</);
});

test("changing the mode: presets replace the period, custom keeps the dates and fills open sides", () => {
  const cases = [
    [week, "today", { mode: "today", start: "2024-03-15", end: "2024-03-15" }],
    [week, "all", { mode: "all", start: "", end: "" }],
    [{ mode: "all", start: "", end: "" }, "custom", { mode: "custom", start: "2024-03-09", end: "2024-03-15" }],
    [{ mode: "month", start: "2024-03-01", end: "2024-03-15" }, "custom", { mode: "custom", start: "2024-03-01", end: "2024-03-15" }],
    [custom, "bogus", week],
  ];
  for (const [from, mode, expected] of cases) assert.deepEqual(changeMode(from, mode, rules), expected, mode);
});

test("changing a date: invalid text, crossing the other side, or accepted", () => {
  const cases = [
    ["start", "", { error: INVALID_DATE, restore: false }],
    ["end", "2024-02-30x", { error: INVALID_DATE, restore: false }],
    ["start", "2024-03-11", { error: START_AFTER_END, restore: true }],
    ["end", "2024-02-29", { error: START_AFTER_END, restore: true }],
    ["start", "2024-03-10", { period: { ...custom, start: "2024-03-10" } }],
    ["end", "2024-03-01", { period: { ...custom, end: "2024-03-01" } }],
    ["end", "2024-03-12", { period: { ...custom, end: "2024-03-12" } }],
  ];
  for (const [side, value, expected] of cases) {
    assert.deepEqual(changeDate(custom, side, value, rules), expected, `${side} ${value}`);
  }
});

test("inPeriod includes both ends and treats an empty side as open", () => {
  const cases = [
    [week, "2024-03-09", true],
    [week, "2024-03-15", true],
    [week, "2024-03-08", false],
    [week, "2024-03-16", false],
    [{ mode: "all", start: "", end: "" }, "1999-01-01", true],
  ];
  for (const [period, date, expected] of cases) assert.equal(inPeriod(period, { date }), expected, date);
});

test("the areas keep their navigation order, and an unknown fragment means the dashboard", () => {
  assert.deepEqual(
    areas.map((area) => [area.key, area.screen]),
    [
      ["dashboard", "dashboard"],
      ["products", "products"],
      ["sales", "sales"],
      ["customers", "customers"],
      ["cash", "cashView"],
      ["recipes", "recipes"],
      ["materials", "materials"],
      ["settings", "settings"],
    ],
  );
  assert.equal(areaFor("#cash").key, "cash");
  assert.equal(areaFor("cash").key, "cash");
  assert.equal(areaFor("#relatorios").key, "dashboard");
  assert.equal(areaFor("").key, "dashboard");
  assert.equal(areaFor("#toString").key, "dashboard");
});
