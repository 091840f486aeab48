// The host's storage as the page sees it, held in memory, so a bench loads the page (or the
// store, in Node) over a known state without the real application.
//
// Like the host's storage it keeps a revision with every record (getItem(key, true) gives
// {value, revision}; compareAndSet writes only while the revision is the one given), so the
// page saves as it does in the application: comparing a number, not reading back and comparing
// the whole stored text as its plain-browser fallback does.

const ROOT = "quintara-comercial-v1";

/**
 * A storage holding `entries` ([key, text] pairs). Self-contained: the page gets it as its
 * source text.
 * @param {[string, string][]} [entries]
 */
export function revisedMemoryStorage(entries = []) {
  const data = new Map();
  const revisions = new Map();
  const write = (key, value) => {
    data.set(key, String(value));
    revisions.set(key, (revisions.get(key) ?? 0) + 1);
    return revisions.get(key);
  };
  for (const [key, value] of entries) write(key, value);
  return {
    getItem: (key, revised = false) => {
      const value = data.has(key) ? data.get(key) : null;
      return revised ? { value, revision: revisions.get(key) ?? 0 } : value;
    },
    setItem: (key, value) => void write(key, value),
    compareAndSet: (key, revision, value) => ((revisions.get(key) ?? 0) === revision ? write(key, value) : false),
    removeItem: (key) => {
      data.delete(key);
      revisions.delete(key);
    },
    keys: () => [...data.keys()],
  };
}

/** The init script that gives the page a `quintaraStorage` holding `text` under the business key. */
export function storageScript(text) {
  const entries = JSON.stringify([[ROOT, text]]);
  return `globalThis.quintaraStorage = Object.freeze((${revisedMemoryStorage})(${entries}));`;
}
