// The static Pix "copia e cola" code (BR Code, EMV merchant-presented form) for one amount, and
// the forms a Pix key may take. A code is a chain of fields id + two-digit length + value,
// closed by a CRC that every bank's app checks before it shows the payment.

export const messages = Object.freeze({
  key: 'Informe uma chave Pix válida: CPF, CNPJ, celular com +55, e-mail ou chave aleatória.',
  name: 'Informe o nome do recebedor do Pix.',
  city: 'Informe a cidade do recebedor do Pix.',
  amount: 'O valor do Pix deve ser maior que zero e ter até duas casas decimais.',
});

const PIX_GUI = 'br.gov.bcb.pix';
const NAME_LIMIT = 25;
const CITY_LIMIT = 15;
const EMAIL_LIMIT = 77;
const RANDOM_KEY = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const EMAIL =
  /^[^\s@"<>()[\]\\,;:]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$/;
const PHONE = /^\+55[1-9]{2}9?\d{8}$/;

/**
 * CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no final xor) of the UTF-8
 * bytes of `text`, as four upper-case hex digits.
 * @param {string} text
 */
export function crc16(text) {
  let crc = 0xffff;
  for (const byte of new TextEncoder().encode(text)) {
    crc ^= byte << 8;
    for (let bit = 0; bit < 8; bit += 1) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc.toString(16).toUpperCase().padStart(4, '0');
}

/** @param {string} digits @param {number[]} weights */
function checkDigit(digits, weights) {
  const sum = weights.reduce((total, weight, index) => total + weight * Number(digits[index]), 0);
  const rest = sum % 11;
  return rest < 2 ? 0 : 11 - rest;
}

/**
 * True for 11 digits whose two check digits hold and that are not one digit repeated.
 * @param {string} digits
 */
export function validCpf(digits) {
  if (!/^\d{11}$/.test(digits) || /^(\d)\1{10}$/.test(digits)) return false;
  const first = checkDigit(digits, [10, 9, 8, 7, 6, 5, 4, 3, 2]);
  const second = checkDigit(digits, [11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  return Number(digits[9]) === first && Number(digits[10]) === second;
}

/**
 * True for 14 digits whose two check digits hold and that are not one digit repeated.
 * @param {string} digits
 */
export function validCnpj(digits) {
  if (!/^\d{14}$/.test(digits) || /^(\d)\1{13}$/.test(digits)) return false;
  const first = checkDigit(digits, [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]);
  const second = checkDigit(digits, [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]);
  return Number(digits[12]) === first && Number(digits[13]) === second;
}

/**
 * The key in the form the Pix directory stores it, with its kind, or null when the text is no
 * key at all. Punctuation people type in documents and phone numbers is dropped; a phone needs
 * its country code, so that eleven digits are never taken for a CPF by mistake.
 * @param {unknown} text
 * @returns {{kind: 'cpf' | 'cnpj' | 'phone' | 'email' | 'random', key: string} | null}
 */
export function pixKey(text) {
  if (typeof text !== 'string') return null;
  const typed = text.trim();
  if (typed.startsWith('+')) {
    const phone = typed.replace(/[\s().-]/g, '');
    return PHONE.test(phone) ? { kind: 'phone', key: phone } : null;
  }
  if (typed.includes('@')) {
    return typed.length <= EMAIL_LIMIT && EMAIL.test(typed) ? { kind: 'email', key: typed.toLowerCase() } : null;
  }
  const lower = typed.toLowerCase();
  if (RANDOM_KEY.test(lower)) return { kind: 'random', key: lower };
  if (!/^[\d./\s-]+$/.test(typed)) return null;
  const digits = typed.replace(/\D/g, '');
  if (validCpf(digits)) return { kind: 'cpf', key: digits };
  if (validCnpj(digits)) return { kind: 'cnpj', key: digits };
  return null;
}

/**
 * The text in printable ASCII: accents dropped, anything else outside the range left out, runs
 * of spaces joined, cut to `limit` characters.
 * @param {string} text
 * @param {number} limit
 */
export function asciiText(text, limit) {
  return String(text)
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^\x20-\x7e]/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, limit)
    .trim();
}

/** @param {number | null | undefined} amount */
function amountField(amount) {
  if (amount === undefined || amount === null) return '';
  const centavos = Math.round(amount * 100);
  // Thirteen characters at most: up to 9 999 999 999,99.
  if (!(amount > 0) || Math.abs(centavos - amount * 100) > 1e-6 || centavos > 999_999_999_999) {
    throw new Error(messages.amount);
  }
  return field('54', (centavos / 100).toFixed(2));
}

/** @param {string} id @param {string} value */
function field(id, value) {
  return id + String(value.length).padStart(2, '0') + value;
}

/**
 * The static BR Code that asks for `amount` reais to `key`; without an amount, the payer types it.
 * @param {{key: string, name: string, city: string, amount?: number | null}} input
 * @returns {string}
 */
export function brCode({ key, name, city, amount }) {
  const parsed = pixKey(key);
  if (!parsed) throw new Error(messages.key);
  const payee = asciiText(name, NAME_LIMIT);
  if (payee === '') throw new Error(messages.name);
  const place = asciiText(city, CITY_LIMIT);
  if (place === '') throw new Error(messages.city);
  const body =
    field('00', '01') +
    field('26', field('00', PIX_GUI) + field('01', parsed.key)) +
    field('52', '0000') +
    field('53', '986') +
    amountField(amount) +
    field('58', 'BR') +
    field('59', payee) +
    field('60', place) +
    field('62', field('05', '***')) +
    '6304';
  return body + crc16(body);
}
