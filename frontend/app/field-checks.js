// The checks an editor runs on its fields before it hands anything to the rules. Each refusal
// names the field in its own sentence and says what is expected, so the person knows what to
// fix; the rules' own messages stay for data read from outside (a restored file).
//
// `label` is how the sentence names the field: the label shown on screen in quotes
// ("“Nome do negócio”") or a phrase that places it ("o nome da despesa 2").

import { MAX, NAME_LIMIT, hasAtMostTwoDecimals } from "../domain/limits.js";
import { isBlankName } from "../domain/names.js";
import { cash } from "./builders.js";
import { percentPoints } from "./numbers.js";

export const PERCENT_LIMIT = 99.99;

/** A field's refusal; `field` is the form control's name, so the editor can point at it. */
export class FieldError extends Error {
  /** @param {string} message @param {string} [field] */
  constructor(message, field = "") {
    super(message);
    this.name = "FieldError";
    this.field = field;
  }
}

function refuse(message, field) {
  throw new FieldError(message, field);
}

/** A name that shows something, trimmed, at most `limit` characters. */
export function checkName(text, label, { field = "", limit = NAME_LIMIT } = {}) {
  const value = String(text ?? "").trim();
  if (isBlankName(value)) refuse(`Preencha ${label}: o campo está vazio ou tem só espaços.`, field);
  if (value.length > limit) refuse(`Preencha ${label} com até ${limit} caracteres.`, field);
  return value;
}

function numberFrom(text) {
  const value = String(text ?? "").trim();
  return value === "" ? Number.NaN : Number(value);
}

/** An amount in reais, from zero to the rules' ceiling, with at most two decimals. */
export function checkAmount(text, label, { field = "", max = MAX } = {}) {
  const value = numberFrom(text);
  if (!Number.isFinite(value) || value < 0 || value > max || !hasAtMostTwoDecimals(value)) {
    refuse(`Preencha ${label} com um valor de ${cash(0)} a ${cash(max)}, com até duas casas decimais.`, field);
  }
  return value;
}

/** A percentage in points, from zero to `max`, with at most two decimals. */
export function checkPercent(text, label, { field = "", max = PERCENT_LIMIT } = {}) {
  const value = numberFrom(text);
  if (!Number.isFinite(value) || value < 0 || value > max || !hasAtMostTwoDecimals(value)) {
    refuse(`Preencha ${label} com um percentual de ${percentPoints(0)} a ${percentPoints(max)}.`, field);
  }
  return value;
}
