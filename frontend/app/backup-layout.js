// Where the businesses of a multi-business backup lie in the file's bytes. A large backup is
// then decoded and parsed one business at a time, instead of as one text and one value several
// times the size of the file. The layout is found while the file goes by slice by slice, so a
// file of a gigabyte is never held whole. Only the layout is found here: every piece is still
// decoded and parsed strictly afterwards, so a file this reading gets wrong is refused, never
// let through.

/** @typedef {{listStart: number, listEnd: number, entries: [number, number][]}} Layout */

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_RECORD = 0x7b;
const CLOSE_RECORD = 0x7d;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;

/** @param {number} byte */
const isSpace = (byte) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

// A member name longer than this cannot spell "businesses", however it is escaped.
const NAME_BYTES = 128;

// Where the scanner stands in the outer record.
const OPENING = 0; // before the record's "{"
const NAME = 1; // before a member's name
const IN_NAME = 2; // inside a member's name
const COLON_NEXT = 3; // before the ":" after a name
const VALUE_NEXT = 4; // before a member's value
const IN_VALUE = 5; // inside a member's value other than the list
const AFTER_MEMBER = 6; // before the "," or "}" after a member
const LIST_FIRST = 7; // just inside the list's "["
const IN_ENTRY = 8; // inside one element of the list
const LIST_AFTER = 9; // before the "," or "]" after an element
const LIST_NEXT = 10; // before an element, after a ","
const TRAILING = 11; // after the record: only blanks may follow
const FAILED = 12;

/**
 * The member name in `bytes`, or null when it is not a JSON text in UTF-8.
 * @param {Uint8Array} bytes
 */
function nameOf(bytes) {
  try {
    return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
}

/**
 * Reads the layout from bytes handed over in order, slice by slice. A value is skipped by
 * counting brackets (not matching them) outside texts, and a text ends at the first quote that
 * no backslash escapes.
 */
function layoutScanner() {
  let state = OPENING;
  let at = 0; // the file position of the next byte
  /** @type {unknown} */
  let name = null;
  /** @type {number[]} */
  let nameBytes = [];
  // The value being skipped (a member's or an element's): where it started, its kind, depth.
  let valueStart = 0;
  let kind = 0; // QUOTE, OPEN_RECORD (any bracket) or 0 (a bare word)
  let depth = 0;
  let inText = false;
  let escaped = false;
  /** @type {Layout | null} */
  let found = null;
  /** @type {[number, number][]} */
  const entries = [];

  /**
   * Starts the value whose first byte is `byte` at `position`; false when none can start there.
   * @param {number} byte
   * @param {number} position
   */
  function startValue(byte, position) {
    valueStart = position;
    depth = 0;
    escaped = false;
    if (byte === QUOTE) {
      kind = QUOTE;
      inText = true;
      return true;
    }
    if (byte === OPEN_RECORD || byte === OPEN_LIST) {
      kind = OPEN_RECORD;
      inText = false;
      depth = 1;
      return true;
    }
    kind = 0;
    inText = false;
    return !(byte === COMMA || byte === CLOSE_RECORD || byte === CLOSE_LIST);
  }

  /**
   * Takes one byte of the value under way; answers whether the value ended and whether the byte
   * belonged to it (a bare word ends at the byte after it, which is read again).
   * @param {number} byte
   */
  function valueByte(byte) {
    if (inText) {
      if (escaped) escaped = false;
      else if (byte === BACKSLASH) escaped = true;
      else if (byte === QUOTE) {
        inText = false;
        if (kind === QUOTE) return 2;
      }
      return 0;
    }
    if (kind === 0) {
      return isSpace(byte) || byte === COMMA || byte === CLOSE_RECORD || byte === CLOSE_LIST ? 1 : 0;
    }
    if (byte === QUOTE) inText = true;
    else if (byte === OPEN_RECORD || byte === OPEN_LIST) depth += 1;
    else if (byte === CLOSE_RECORD || byte === CLOSE_LIST) {
      depth -= 1;
      if (depth === 0) return 2;
    }
    return 0;
  }

  // One byte in the states between values; the values themselves run in `feed`'s own loops.
  /**
   * @param {number} byte
   * @param {number} position
   */
  function structureByte(byte, position) {
    if (isSpace(byte)) return;
    switch (state) {
      case OPENING:
        state = byte === OPEN_RECORD ? NAME : FAILED;
        return;
      case NAME:
        if (byte !== QUOTE) {
          state = FAILED;
          return;
        }
        nameBytes = [byte];
        escaped = false;
        state = IN_NAME;
        return;
      case COLON_NEXT:
        state = byte === COLON ? VALUE_NEXT : FAILED;
        return;
      case VALUE_NEXT:
        if (name === "businesses") {
          if (found || byte !== OPEN_LIST) {
            state = FAILED;
            return;
          }
          found = { listStart: position, listEnd: -1, entries };
          state = LIST_FIRST;
          return;
        }
        state = startValue(byte, position) ? IN_VALUE : FAILED;
        return;
      case AFTER_MEMBER:
        if (byte === CLOSE_RECORD) state = TRAILING;
        else state = byte === COMMA ? NAME : FAILED;
        return;
      case LIST_FIRST:
      case LIST_NEXT:
        if (state === LIST_FIRST && byte === CLOSE_LIST) {
          /** @type {Layout} */ (found).listEnd = position + 1;
          state = AFTER_MEMBER;
          return;
        }
        state = startValue(byte, position) ? IN_ENTRY : FAILED;
        return;
      case LIST_AFTER:
        if (byte === CLOSE_LIST) {
          /** @type {Layout} */ (found).listEnd = position + 1;
          state = AFTER_MEMBER;
        } else {
          state = byte === COMMA ? LIST_NEXT : FAILED;
        }
        return;
      default:
        state = FAILED;
    }
  }

  /** @param {number} end */
  function valueEnded(end) {
    if (state === IN_ENTRY) {
      entries.push([valueStart, end]);
      state = LIST_AFTER;
    } else {
      state = AFTER_MEMBER;
    }
  }

  return {
    /**
     * Takes the next slice of the file.
     * @param {Uint8Array} bytes
     */
    feed(bytes) {
      // The next backslash of this slice from the byte looked at (-1: none is left; -2: not yet
      // looked for), found once per backslash rather than once per text.
      let backslash = -2;
      for (let i = 0; i < bytes.length && state !== FAILED; i += 1) {
        const byte = bytes[i];
        const position = at + i;
        if (state === IN_VALUE || state === IN_ENTRY) {
          // The bulk of the file: a text is skipped to its next quote at once.
          if (inText && !escaped && byte !== QUOTE && byte !== BACKSLASH) {
            if (backslash !== -1 && backslash < i) backslash = bytes.indexOf(BACKSLASH, i);
            const quote = bytes.indexOf(QUOTE, i);
            const next = Math.min(quote < 0 ? bytes.length : quote, backslash < 0 ? bytes.length : backslash);
            i = next - 1;
            continue;
          }
          const ended = valueByte(byte);
          if (ended === 2) valueEnded(position + 1);
          else if (ended === 1) {
            valueEnded(position);
            i -= 1;
          }
        } else if (state === IN_NAME) {
          if (nameBytes.length <= NAME_BYTES) nameBytes.push(byte);
          if (escaped) escaped = false;
          else if (byte === BACKSLASH) escaped = true;
          else if (byte === QUOTE) {
            name = nameBytes.length <= NAME_BYTES ? nameOf(new Uint8Array(nameBytes)) : null;
            state = COLON_NEXT;
          }
        } else {
          structureByte(byte, position);
        }
      }
      at += bytes.length;
    },
    /** The layout once the whole file went by, or null. */
    end() {
      return state === TRAILING ? found : null;
    },
  };
}

const BOM = [0xef, 0xbb, 0xbf];

/**
 * The layout of a file that is one record with exactly one member "businesses" holding a list:
 * where that list opens (`listStart`, its "[") and ends (`listEnd`, just past its "]"), and
 * the byte span [start, end) of each of its elements. Null for any other file, which is then
 * read whole.
 * @param {Uint8Array} bytes
 * @returns {{listStart: number, listEnd: number, entries: [number, number][]} | null}
 */
export function businessesLayout(bytes) {
  const scanner = layoutScanner();
  const mark = BOM.every((byte, index) => bytes[index] === byte) ? 3 : 0;
  scanner.feed(bytes.subarray(mark));
  return shifted(scanner.end(), mark);
}

/**
 * The same layout, read from a file of `size` bytes through `read(start, end)` (its bytes in
 * [start, end)) in slices of `slice` bytes, each let go once it has been looked at.
 * @param {(start: number, end: number) => Promise<Uint8Array>} read
 * @param {number} size
 * @param {number} slice
 */
export async function businessesLayoutOf(read, size, slice) {
  const scanner = layoutScanner();
  const head = await read(0, Math.min(size, BOM.length));
  const mark = head.length === BOM.length && BOM.every((byte, index) => head[index] === byte) ? 3 : 0;
  for (let at = mark; at < size; at += slice) scanner.feed(await read(at, Math.min(size, at + slice)));
  return shifted(scanner.end(), mark);
}

/**
 * @param {Layout | null} layout
 * @param {number} mark
 * @returns {Layout | null}
 */
function shifted(layout, mark) {
  if (!layout || mark === 0) return layout;
  return {
    listStart: layout.listStart + mark,
    listEnd: layout.listEnd + mark,
    entries: layout.entries.map(([start, end]) => [start + mark, end + mark]),
  };
}
