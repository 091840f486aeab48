(() => {
  "use strict";
  const channel = globalThis.webkit && globalThis.webkit.messageHandlers && globalThis.webkit.messageHandlers.quintara;
  if (!channel || globalThis.quintaraShell) return;
  const plain = (value) => value === null || ["string", "number", "boolean"].includes(typeof value);
  const invoke = (command, args) => {
    if (typeof command !== "string") return Promise.reject("Comando inválido.");
    const record = args === undefined ? {} : args;
    if (record === null || typeof record !== "object" || Array.isArray(record)) {
      return Promise.reject("Argumentos inválidos.");
    }
    const copy = {};
    for (const [name, value] of Object.entries(record)) {
      if (!plain(value)) return Promise.reject("Argumentos inválidos.");
      copy[name] = value;
    }
    return channel.postMessage({ command, args: copy }).then(
      (value) => value,
      (error) => {
        throw error && typeof error.message === "string" ? error.message : String(error);
      },
    );
  };
  Object.defineProperty(globalThis, "quintaraShell", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
