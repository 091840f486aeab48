// Numbers as the catalogue screens show and read them: pt-BR quantities, the cost per use,
// the two ways of comparing names in a search, and the reading of a typed number the way a
// Brazilian user means it.

const quantityFormat = new Intl.NumberFormat("pt-BR", { maximumFractionDigits: 3 });
const costPerUseFormat = new Intl.NumberFormat("pt-BR", {
  style: "currency",
  currency: "BRL",
  minimumFractionDigits: 2,
  maximumFractionDigits: 4,
});
const wholeFormat = new Intl.NumberFormat("pt-BR", { maximumFractionDigits: 0 });

/** A quantity with thousands "." and decimal "," and at most three decimals (1.234,5). */
export function quantity(value) {
  return quantityFormat.format(Number(value));
}

/** A whole count in pt-BR form (1.000.000.000). */
export function count(value) {
  return wholeFormat.format(Number(value));
}

/** The cost of one base unit, with two to four decimals (R$ 0,04, R$ 3,3333); null gives "—". */
export function costPerUse(value) {
  return value === null || value === undefined ? "—" : costPerUseFormat.format(Number(value));
}

/** Lower-cased under pt-BR rules: the products screen's search folds case only. */
export function lowerName(text) {
  return String(text ?? "").toLocaleLowerCase("pt-BR");
}

/** Accents removed and lower-cased: the searches of materials and recipe cards. */
export function foldName(text) {
  return lowerName(
    String(text ?? "")
      .normalize("NFD")
      .replace(/[\u0300-\u036f]/g, ""),
  );
}

export const NOT_A_NUMBER = "Informe um número válido, como 1.234,56.";

// Digits grouped by thousands: 1.234.567 or 1,234,567.
const GROUPED = { ".": /^\d{1,3}(\.\d{3})+$/, ",": /^\d{1,3}(,\d{3})+$/ };

/**
 * A typed number read the way a Brazilian user means it: "1.234,56", "1234,56" and "1234.56"
 * are 1234.56; "1.234" and "1.234.567" are whole thousands; a comma is the decimal sign unless
 * a dot follows it. Empty text gives null (an unknown value, never 0). Text that could mean two
 * numbers or none is refused with `NOT_A_NUMBER`.
 * @param {unknown} text
 * @returns {number | null}
 */
export function readNumber(text) {
  const typed = String(text ?? "")
    .trim()
    .replace(/\s/g, "");
  if (typed === "") return null;
  const sign = typed.startsWith("-") ? -1 : 1;
  const body = typed.replace(/^[-+]/, "");
  if (!/^[\d.,]+$/.test(body) || !/\d/.test(body)) throw new Error(NOT_A_NUMBER);
  const lastDot = body.lastIndexOf(".");
  const lastComma = body.lastIndexOf(",");
  let decimal = "";
  if (lastDot >= 0 && lastComma >= 0) decimal = lastDot > lastComma ? "." : ",";
  else if (lastComma >= 0) decimal = body.indexOf(",") === lastComma ? "," : "";
  else if (lastDot >= 0) decimal = body.indexOf(".") === lastDot && !/^[1-9]\d{0,2}\.\d{3}$/.test(body) ? "." : "";
  const [whole, fraction = null] = decimal
    ? [body.slice(0, body.lastIndexOf(decimal)), body.slice(body.lastIndexOf(decimal) + 1)]
    : [body, null];
  const grouping = decimal === "," ? "." : ",";
  const groupedWhole = whole.includes(grouping) || (decimal === "" && whole.includes("."));
  if (groupedWhole && !GROUPED[whole.includes(".") ? "." : ","].test(whole)) throw new Error(NOT_A_NUMBER);
  if (!decimal && whole.includes(",") && !GROUPED[","].test(whole)) throw new Error(NOT_A_NUMBER);
  const digits = whole.replace(/[.,]/g, "");
  if (digits === "" && !fraction) throw new Error(NOT_A_NUMBER);
  if (fraction !== null && !/^\d+$/.test(fraction)) throw new Error(NOT_A_NUMBER);
  const value = Number(`${digits || "0"}${fraction === null ? "" : `.${fraction}`}`);
  if (!Number.isFinite(value)) throw new Error(NOT_A_NUMBER);
  return sign * value;
}
