// The business's record for its accountant and its customers: CNPJ, the entrepreneur's name,
// how the monthly revenue report counts sales, the amounts sold with a nota fiscal month by
// month, the opening month, and the Pix data of payment reminders. It lives beside the
// business's state, never inside it (that record's format is fixed), and is checked as a whole
// whenever it is read or written.

import { validCnpj, pixKey } from './pix.js';
import { MAX, hasAtMostTwoDecimals } from './limits.js';
import { isVisibleName } from './names.js';
import { isRecord } from './state.js';

export const ACCOUNTING_KIND = 'quintara-accounting';
const TEXT_LIMIT = 100;
const MONTH = /^(\d{4})-(0[1-9]|1[0-2])$/;
const MONTH_LIMIT = 600;
/** @type {readonly ('goods' | 'industry' | 'services')[]} */
export const REVENUE_LINES = Object.freeze(['goods', 'industry', 'services']);

export const messages = Object.freeze({
  unreadable: 'Os dados fiscais e de Pix deste negócio estão danificados. Salve-os de novo em Custos.',
  cnpj: 'Informe um CNPJ válido, com 14 dígitos, ou deixe o campo vazio.',
  cnpjCheckDigits:
    'Os 14 dígitos não formam um CNPJ: os dígitos verificadores (os dois últimos) não conferem. Confira o número no cartão CNPJ.',
  entrepreneur: 'O nome do empresário deve ter até 100 caracteres.',
  manualSalesLine: 'Escolha se as vendas sem produto são revenda de mercadorias ou serviços.',
  creditRule: 'Escolha quando as vendas fiado entram no relatório.',
  openingMonth: 'Informe o mês de abertura do MEI no formato mês/ano.',
  month: 'Informe um mês válido.',
  invoiced: 'Informe valores com nota fiscal maiores ou iguais a zero, com até duas casas decimais.',
  pixKey: 'Informe uma chave Pix válida: CPF, CNPJ, celular com +55, e-mail ou chave aleatória.',
  pixName: 'Informe o nome do recebedor do Pix, com até 100 caracteres.',
  pixCity: 'Informe a cidade do recebedor do Pix, com até 100 caracteres.',
  pixIncomplete: 'Para usar o Pix, informe a chave, o nome e a cidade do recebedor.',
});

/**
 * @typedef {{goods: number, industry: number, services: number}} Invoiced
 * @typedef {object} Accounting
 * @property {'quintara-accounting'} kind
 * @property {1} version
 * @property {string} cnpj 14 digits, or ''
 * @property {string} entrepreneur
 * @property {'goods' | 'services'} manualSalesLine where sales without products are reported
 * @property {'sale' | 'payment'} creditRule a credit sale counts in its own month or as paid
 * @property {string} openingMonth YYYY-MM of the opening, or '' when it is not this year's concern
 * @property {Record<string, Invoiced>} invoiced amounts sold with a nota fiscal, by YYYY-MM
 * @property {{key: string, name: string, city: string}} pix
 */

/** @returns {Accounting} */
export function defaultAccounting() {
  return {
    kind: ACCOUNTING_KIND,
    version: 1,
    cnpj: '',
    entrepreneur: '',
    manualSalesLine: 'goods',
    creditRule: 'sale',
    openingMonth: '',
    invoiced: {},
    pix: { key: '', name: '', city: '' },
  };
}

/** @param {unknown} value */
export function validMonth(value) {
  return typeof value === 'string' && MONTH.test(value);
}

/** @param {unknown} value */
function validAmount(value) {
  return (
    typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= MAX && hasAtMostTwoDecimals(value)
  );
}

/** @param {unknown} value */
function optionalText(value) {
  return value === '' || isVisibleName(value, TEXT_LIMIT);
}

/**
 * Why a CNPJ is refused, or null: fourteen digits whose check digits do not match are told
 * apart from a text of another length, which is what the person must fix differently.
 * @param {unknown} cnpj
 */
function cnpjFault(cnpj) {
  if (cnpj === '' || (typeof cnpj === 'string' && validCnpj(cnpj))) return null;
  return typeof cnpj === 'string' && /^\d{14}$/.test(cnpj) && !/^(\d)\1{13}$/.test(cnpj)
    ? messages.cnpjCheckDigits
    : messages.cnpj;
}

/**
 * The sentence that names the first fault of a record, or null when it is sound.
 * @param {any} record
 * @returns {string | null}
 */
function faultOf(record) {
  if (!isRecord(record) || record.kind !== ACCOUNTING_KIND || record.version !== 1) return messages.unreadable;
  if (cnpjFault(record.cnpj)) return cnpjFault(record.cnpj);
  if (!optionalText(record.entrepreneur)) return messages.entrepreneur;
  if (record.manualSalesLine !== 'goods' && record.manualSalesLine !== 'services') return messages.manualSalesLine;
  if (record.creditRule !== 'sale' && record.creditRule !== 'payment') return messages.creditRule;
  if (record.openingMonth !== '' && !validMonth(record.openingMonth)) return messages.openingMonth;
  if (!isRecord(record.invoiced) || Object.keys(record.invoiced).length > MONTH_LIMIT) return messages.invoiced;
  for (const [month, amounts] of Object.entries(record.invoiced)) {
    if (!validMonth(month)) return messages.month;
    if (!isRecord(amounts) || !REVENUE_LINES.every((line) => validAmount(amounts[line]))) return messages.invoiced;
  }
  return pixFault(record.pix);
}

/** @param {any} pix */
function pixFault(pix) {
  if (!isRecord(pix)) return messages.unreadable;
  if (pix.key !== '' && pixKey(pix.key)?.key !== pix.key) return messages.pixKey;
  if (!optionalText(pix.name)) return messages.pixName;
  if (!optionalText(pix.city)) return messages.pixCity;
  const filled = [pix.key, pix.name, pix.city].filter((text) => text !== '').length;
  return filled === 0 || filled === 3 ? null : messages.pixIncomplete;
}

/**
 * The record itself when it is sound; otherwise a refusal naming the first fault.
 * @param {unknown} record
 * @returns {Accounting}
 */
export function validateAccounting(record) {
  const fault = faultOf(record);
  if (fault) throw new Error(fault);
  return /** @type {Accounting} */ (record);
}

/** @param {unknown} text */
function trimmed(text) {
  return typeof text === 'string' ? text.trim() : '';
}

/**
 * The record with the typed settings. Documents and keys are stored in their plain form (CNPJ
 * digits only, the Pix key as the directory knows it); the amounts with a nota fiscal stay.
 * @param {Accounting} record
 * @param {Record<string, unknown>} input
 * @returns {Accounting}
 */
export function saveAccounting(record, input) {
  const cnpj = trimmed(input.cnpj).replace(/[\s./-]/g, '');
  const wrongCnpj = cnpjFault(cnpj);
  // Named by field, so the form can show the sentence beside the CNPJ.
  if (wrongCnpj) throw Object.assign(new Error(wrongCnpj), { field: 'cnpj' });
  const typedKey = trimmed(input.pixKey);
  const key = typedKey === '' ? '' : pixKey(typedKey)?.key;
  if (key === undefined) throw new Error(messages.pixKey);
  return validateAccounting({
    ...record,
    cnpj,
    entrepreneur: trimmed(input.entrepreneur),
    manualSalesLine: input.manualSalesLine,
    creditRule: input.creditRule,
    openingMonth: trimmed(input.openingMonth),
    invoiced: { ...record.invoiced },
    pix: { key, name: trimmed(input.pixName), city: trimmed(input.pixCity) },
  });
}

/**
 * The record with the amounts sold with a nota fiscal in `month`; a month with nothing is
 * dropped, so the record holds only months that say something.
 * @param {Accounting} record
 * @param {string} month YYYY-MM
 * @param {Invoiced} amounts
 * @returns {Accounting}
 */
export function setInvoiced(record, month, amounts) {
  if (!validMonth(month)) throw new Error(messages.month);
  const invoiced = { ...record.invoiced };
  const values = { goods: amounts.goods, industry: amounts.industry, services: amounts.services };
  if (!REVENUE_LINES.every((line) => validAmount(values[line]))) throw new Error(messages.invoiced);
  if (REVENUE_LINES.every((line) => values[line] === 0)) delete invoiced[month];
  else invoiced[month] = values;
  return validateAccounting({ ...record, invoiced });
}

/**
 * The CNPJ as people read it: 12.345.678/0001-95.
 * @param {string} digits
 */
export function formatCnpj(digits) {
  return digits.length === 14
    ? `${digits.slice(0, 2)}.${digits.slice(2, 5)}.${digits.slice(5, 8)}/${digits.slice(8, 12)}-${digits.slice(12)}`
    : digits;
}
