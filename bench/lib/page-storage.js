// The host's storage as the page sees it, held in memory and seeded with one business, so a
// bench in Chromium loads the page over a known state without the real application.

const ROOT = 'quintara-comercial-v1';

/** The init script that gives the page a `quintaraStorage` holding `text` under the business key. */
export function storageScript(text) {
  return `(() => {
    const data = new Map([[${JSON.stringify(ROOT)}, ${JSON.stringify(text)}]]);
    globalThis.quintaraStorage = Object.freeze({
      getItem: (key) => (data.has(key) ? data.get(key) : null),
      setItem: (key, value) => void data.set(key, String(value)),
      removeItem: (key) => void data.delete(key),
      keys: () => [...data.keys()],
    });
  })();`;
}
