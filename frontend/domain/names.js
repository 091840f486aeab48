// Names typed by people (businesses, products, customers, expenses): what counts as a name at
// all, and how a name is set apart from the sentence around it.
//
// A name of only zero-width spaces, joiners or direction marks looks empty on screen and would
// make an entry nobody can tell apart, so it is refused like an empty one. A name may hold
// right-to-left text or direction controls; shown inside a sentence, it is isolated so that it
// cannot reverse the words around it.

// White space plus every character Unicode says shows nothing (zero-width spaces and joiners,
// direction marks, embeddings, overrides and isolates, the byte-order mark, variation selectors).
const INVISIBLE = /[\s\p{Default_Ignorable_Code_Point}]/gu;

const FIRST_STRONG_ISOLATE = '\u2068';
const POP_DIRECTIONAL_ISOLATE = '\u2069';
const ISOLATE_OPENERS = new Set(['\u2066', '\u2067', '\u2068']);

/**
 * True when the text shows nothing at all: empty, white space, or only invisible characters.
 * @param {unknown} text
 */
export function isBlankName(text) {
  return String(text ?? '').replace(INVISIBLE, '') === '';
}

// Characters that show nothing inside a name: zero-width spaces and joiners, direction marks,
// the soft hyphen, the byte-order mark, variation selectors.
const FORMAT_CHARACTERS = /\p{Default_Ignorable_Code_Point}/gu;

/**
 * The key two names are told apart by: without the characters that show nothing, each run of
 * white space as one space, trimmed and lower-cased by Brazilian rules. "Bo\u200Blo" and "Bolo"
 * look alike on screen, so they have one key and cannot both be chosen.
 * @param {unknown} name
 */
export function nameKey(name) {
  return String(name ?? '')
    .replace(FORMAT_CHARACTERS, '')
    .replace(/\s+/g, ' ')
    .trim()
    .toLocaleLowerCase('pt-BR');
}

/**
 * A name of at most `limit` code units (untrimmed) that shows something.
 * @param {unknown} value
 * @param {number} limit
 * @returns {value is string}
 */
export function isVisibleName(value, limit) {
  return typeof value === 'string' && value.length <= limit && !isBlankName(value);
}

/**
 * The name without closing isolate marks that have no opener in it: such a mark would end the
 * isolation around the name early and let the rest of the name act on the sentence. Returns
 * the cleaned name and how many isolates it leaves open.
 * @param {unknown} name
 */
function withoutStrayCloses(name) {
  let open = 0;
  let inner = '';
  for (const char of String(name ?? '')) {
    if (ISOLATE_OPENERS.has(char)) open += 1;
    if (char === POP_DIRECTIONAL_ISOLATE) {
      if (open === 0) continue;
      open -= 1;
    }
    inner += char;
  }
  return { inner, open };
}

/**
 * The name as it may be placed inside an isolating element (`<bdi>`).
 * @param {unknown} name
 */
export function displayName(name) {
  return withoutStrayCloses(name).inner;
}

/**
 * The name wrapped in a first-strong isolate, for plain-text sentences (toasts, questions, titles).
 * @param {unknown} name
 */
export function isolated(name) {
  const { inner, open } = withoutStrayCloses(name);
  return FIRST_STRONG_ISOLATE + inner + POP_DIRECTIONAL_ISOLATE.repeat(open + 1);
}

/**
 * Splits a sentence built with `isolated` into its plain parts and its isolated names, in
 * order, so a page can draw each name in its own isolating element.
 * @param {string} text
 * @returns {{text: string, isolated: boolean}[]}
 */
export function isolatedParts(text) {
  /** @type {{text: string, isolated: boolean}[]} */
  const parts = [];
  let depth = 0;
  let current = '';
  const flush = (/** @type {boolean} */ isolatedPart) => {
    if (current !== '') parts.push({ text: current, isolated: isolatedPart });
    current = '';
  };
  for (const char of String(text ?? '')) {
    if (depth === 0 && char === FIRST_STRONG_ISOLATE) {
      flush(false);
      depth = 1;
      continue;
    }
    if (depth > 0 && ISOLATE_OPENERS.has(char)) depth += 1;
    if (depth > 0 && char === POP_DIRECTIONAL_ISOLATE) {
      depth -= 1;
      if (depth === 0) {
        flush(true);
        continue;
      }
    }
    current += char;
  }
  flush(depth > 0);
  return parts;
}
