// The native updater service as the controller sees it, over the shell's invocation function.
// The download's progress is read from the service while the transfer runs and handed on as
// `Started`, `Progress` (per chunk received since the last reading) and `Finished` events.
import { invoke } from "../desktop-bridge/invoke.js";

const PROGRESS_INTERVAL_MS = 150;
/**
 * @param {string} text
 * @returns {any}
 */
function parsedOrNull(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/**
 * The host's updater failure as an Error for the controller. The host answers a failed updater
 * call with the JSON text {code, message}: a stable code and the sentence to show, which becomes
 * the error's `userMessage`. Any other rejection (the command table's refusal of a malformed
 * call, a missing shell) is passed on as it came.
 * @param {unknown} failure
 */
export function updaterFailure(failure) {
  const record = typeof failure === "string" ? parsedOrNull(failure) : null;
  if (record && typeof record.code === "string" && typeof record.message === "string") {
    return Object.assign(new Error(record.message), { code: record.code, userMessage: record.message });
  }
  return failure;
}

/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Rejects with `message` when `promise` takes longer than `ms`.
 * @template T
 * @param {Promise<T>} promise
 * @param {number} ms
 * @param {string} message
 * @returns {Promise<T>}
 */
function limited(promise, ms, message) {
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return /** @type {Promise<T>} */ (Promise.race([promise, timeout])).finally(() => clearTimeout(timer));
}

/**
 * @param {{invoke?: typeof invoke, interval?: number}} [options]
 */
export function createUpdaterService({ invoke: invokeHost = invoke, interval = PROGRESS_INTERVAL_MS } = {}) {
  /** @type {typeof invoke} */
  const call = (command, args) =>
    Promise.resolve()
      .then(() => invokeHost(command, args))
      .catch((failure) => {
        throw updaterFailure(failure);
      });
  /** @param {number} handle @param {{version: string, body: string}} offer */
  function makeHandle(handle, offer) {
    return Object.freeze({
      version: offer.version,
      body: offer.body,
      /**
       * @param {(event: {event: string, data?: object}) => void} onEvent
       * @param {{timeout?: number}} [options]
       */
      async download(onEvent, { timeout = 180000 } = {}) {
        let started = false;
        let reported = 0;
        let done = false;
        /** @param {{started?: boolean, contentLength?: number | null, received?: number}} p */
        const pump = (p) => {
          if (!p || typeof p !== "object") return;
          if (!started && p.started) {
            started = true;
            onEvent({ event: "Started", data: { contentLength: p.contentLength ?? undefined } });
          }
          const received = Number(p.received) || 0;
          if (started && received > reported) {
            onEvent({ event: "Progress", data: { chunkLength: received - reported } });
            reported = received;
          }
        };
        const transfer = Promise.resolve(call("updater_download", { handle })).finally(() => {
          done = true;
        });
        const polling = (async () => {
          while (!done) {
            await sleep(interval);
            if (done) break;
            try {
              pump(/** @type {any} */ (await call("updater_progress", { handle })));
            } catch {
              // A missed reading is made up by the next one.
            }
          }
        })();
        try {
          await limited(transfer, timeout, "O download demorou mais que o permitido.");
        } finally {
          done = true;
          await polling;
        }
        pump(/** @type {any} */ (await call("updater_progress", { handle }).catch(() => null)));
        if (!started) onEvent({ event: "Started", data: {} });
        onEvent({ event: "Finished" });
      },
      /** @param {{restartAfterInstall?: boolean}} [_options] */
      async install(_options) {
        await call("updater_install", { handle });
      },
      close: () => call("updater_close", { handle }),
    });
  }

  return Object.freeze({
    /** @param {{timeout?: number}} [options] */
    async check({ timeout = 15000 } = {}) {
      const offer = /** @type {any} */ (
        await limited(
          Promise.resolve(call("updater_check", {})),
          timeout,
          "A verificação demorou mais que o permitido.",
        )
      );
      if (!offer) return null;
      return makeHandle(offer.handle, { version: String(offer.version), body: String(offer.body ?? "") });
    },
    /** @returns {Promise<string>} */
    installedVersion: async () => String((await call("app_version", {})) ?? ""),
  });
}
