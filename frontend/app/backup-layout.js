// Where the businesses of a multi-business backup lie in the file's bytes. A large backup is
// then decoded and parsed one business at a time, instead of as one text and one value several
// times the size of the file. Only the layout is found here: every piece is still decoded and
// parsed strictly afterwards, so a file this reading gets wrong is refused, never let through.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_RECORD = 0x7b;
const CLOSE_RECORD = 0x7d;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;

const isSpace = (byte) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

function skipSpace(bytes, at) {
  while (at < bytes.length && isSpace(bytes[at])) at += 1;
  return at;
}

/** Just past the text that opens at `at`, or -1 when it never closes. */
function textEnd(bytes, at) {
  let quote = bytes.indexOf(QUOTE, at + 1);
  while (quote >= 0) {
    let backslashes = 0;
    while (bytes[quote - 1 - backslashes] === BACKSLASH) backslashes += 1;
    if (backslashes % 2 === 0) return quote + 1;
    quote = bytes.indexOf(QUOTE, quote + 1);
  }
  return -1;
}

/** Just past the value that starts at `at`, or -1. Brackets are only counted, not matched. */
function valueEnd(bytes, at) {
  const first = bytes[at];
  if (first === QUOTE) return textEnd(bytes, at);
  if (first === OPEN_RECORD || first === OPEN_LIST) {
    let depth = 0;
    for (let i = at; i < bytes.length; i += 1) {
      const byte = bytes[i];
      if (byte === QUOTE) {
        const end = textEnd(bytes, i);
        if (end < 0) return -1;
        i = end - 1;
      } else if (byte === OPEN_RECORD || byte === OPEN_LIST) {
        depth += 1;
      } else if (byte === CLOSE_RECORD || byte === CLOSE_LIST) {
        depth -= 1;
        if (depth === 0) return i + 1;
      }
    }
    return -1;
  }
  let end = at;
  while (
    end < bytes.length &&
    !isSpace(bytes[end]) &&
    bytes[end] !== COMMA &&
    bytes[end] !== CLOSE_RECORD &&
    bytes[end] !== CLOSE_LIST
  ) {
    end += 1;
  }
  return end > at ? end : -1;
}

/** The member name whose text spans [start, end), or null. */
function nameAt(bytes, start, end) {
  try {
    return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(start, end)));
  } catch {
    return null;
  }
}

/** The elements of the list that opens at `at`: {end, entries: [start, end][]}, or null. */
function listAt(bytes, at) {
  const entries = [];
  let next = skipSpace(bytes, at + 1);
  if (bytes[next] === CLOSE_LIST) return { end: next + 1, entries };
  for (;;) {
    const end = valueEnd(bytes, next);
    if (end < 0) return null;
    entries.push([next, end]);
    next = skipSpace(bytes, end);
    if (bytes[next] === CLOSE_LIST) return { end: next + 1, entries };
    if (bytes[next] !== COMMA) return null;
    next = skipSpace(bytes, next + 1);
  }
}

/**
 * The layout of a file that is one record with exactly one member "businesses" holding a list:
 * where that list opens (`listStart`, its "[") and ends (`listEnd`, just past its "]"), and
 * the byte span [start, end) of each of its elements. Null for any other file, which is then
 * read whole.
 * @param {Uint8Array} bytes
 * @returns {{listStart: number, listEnd: number, entries: [number, number][]} | null}
 */
export function businessesLayout(bytes) {
  const mark = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  let at = skipSpace(bytes, mark);
  if (bytes[at] !== OPEN_RECORD) return null;
  at = skipSpace(bytes, at + 1);
  let found = null;
  while (bytes[at] === QUOTE) {
    const nameEnd = textEnd(bytes, at);
    if (nameEnd < 0) return null;
    const name = nameAt(bytes, at, nameEnd);
    at = skipSpace(bytes, nameEnd);
    if (bytes[at] !== COLON) return null;
    at = skipSpace(bytes, at + 1);
    if (name === "businesses") {
      if (found || bytes[at] !== OPEN_LIST) return null;
      const list = listAt(bytes, at);
      if (!list) return null;
      found = { listStart: at, listEnd: list.end, entries: list.entries };
      at = list.end;
    } else {
      at = valueEnd(bytes, at);
      if (at < 0) return null;
    }
    at = skipSpace(bytes, at);
    if (bytes[at] === CLOSE_RECORD) return skipSpace(bytes, at + 1) === bytes.length ? found : null;
    if (bytes[at] !== COMMA) return null;
    at = skipSpace(bytes, at + 1);
  }
  return null;
}
