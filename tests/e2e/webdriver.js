// A small W3C WebDriver client over fetch: only the commands the e2e tests use.

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
const defaultRequestTimeoutMs = 30_000;

export class WebDriverError extends Error {
  constructor(status, error, message) {
    super(`${error}: ${message} (HTTP ${status})`);
    this.name = 'WebDriverError';
    this.status = status;
    this.error = error;
  }
}

/** Sends one command to the driver at base (http://127.0.0.1:port); answers its "value". */
export async function command(base, method, path, body, timeoutMs = defaultRequestTimeoutMs) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let payload;
  try {
    payload = JSON.parse(text);
  } catch {
    throw new WebDriverError(response.status, 'invalid response', text.slice(0, 200));
  }
  if (!response.ok) {
    const { error = 'unknown error', message = '' } = payload?.value ?? {};
    throw new WebDriverError(response.status, error, message);
  }
  return payload.value;
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  toJSON() {
    return { [elementKey]: this.id };
  }
  click() {
    return this.session.send('POST', `/element/${this.id}/click`, {});
  }
  sendKeys(text) {
    return this.session.send('POST', `/element/${this.id}/value`, { text });
  }
  text() {
    return this.session.send('GET', `/element/${this.id}/text`);
  }
  attribute(name) {
    return this.session.send('GET', `/element/${this.id}/attribute/${encodeURIComponent(name)}`);
  }
}

export class Session {
  /** Opens a new session on the driver at base with the given capabilities. */
  static async create(base, capabilities, timeoutMs) {
    const value = await command(base, 'POST', '/session', { capabilities }, timeoutMs);
    return new Session(base, value.sessionId, value.capabilities);
  }

  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  send(method, path, body, timeoutMs) {
    return command(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  #wrap(value) {
    if (value && typeof value === 'object' && elementKey in value) {
      return new Element(this, value[elementKey]);
    }
    return value;
  }

  /** Timeouts in milliseconds: {pageLoad, script, implicit}. */
  setTimeouts(timeouts) {
    return this.send('POST', '/timeouts', timeouts);
  }
  navigate(url) {
    return this.send('POST', '/url', { url });
  }
  currentUrl() {
    return this.send('GET', '/url');
  }
  title() {
    return this.send('GET', '/title');
  }
  refresh() {
    return this.send('POST', '/refresh', {});
  }
  windowRect() {
    return this.send('GET', '/window/rect');
  }

  /** Runs a function body in the page; its arguments arrive as `arguments`. */
  async executeScript(script, args = []) {
    return this.#wrap(await this.send('POST', '/execute/sync', { script, args }));
  }

  /** Runs a function body whose last argument is the callback that ends it. */
  async executeAsyncScript(script, args = []) {
    return this.#wrap(await this.send('POST', '/execute/async', { script, args }));
  }

  /** Awaits a promise-returning expression in the page and answers {ok, value} or {ok, error}. */
  evaluate(expression, args = []) {
    return this.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${expression}))
         .then((value) => done({ ok: true, value }),
               (error) => done({ ok: false, error: typeof error === 'string' ? error
                 : { name: error && error.name, message: String(error && error.message) },
                 errorType: typeof error }));`,
      args,
    );
  }

  async find(selector) {
    return this.#wrap(await this.send('POST', '/element', { using: 'css selector', value: selector }));
  }
  async findAll(selector) {
    const values = await this.send('POST', '/elements', { using: 'css selector', value: selector });
    return values.map((v) => this.#wrap(v));
  }

  /** PNG bytes of the current view. */
  async screenshot() {
    return Buffer.from(await this.send('GET', '/screenshot'), 'base64');
  }

  delete(timeoutMs) {
    return command(this.base, 'DELETE', `/session/${this.id}`, undefined, timeoutMs);
  }
}
