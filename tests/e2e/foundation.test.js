// The host itself: its window, the page's policy as the web view applies it, the navigation
// rule, durable storage across restarts, how the process ends, and the command bridge's own
// failures.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { appOrigin, sleep, useApp, waitFor, windowTitle } from './harness.js';

const e2e = useApp();
const red = 'rgb(255, 0, 0)';
const indexAddress = `${appOrigin}/index.html`;

// Another origin on the loopback interface that counts every request reaching it.
const outside = { server: null, origin: '', hits: [] };
before(async () => {
  outside.server = createServer((req, res) => {
    outside.hits.push(req.url);
    const css = req.url.endsWith('.css');
    res.writeHead(200, {
      'Content-Type': css ? 'text/css' : req.url.endsWith('.js') ? 'text/javascript' : 'text/html',
      'Access-Control-Allow-Origin': '*',
    });
    res.end(css ? `body { color: ${red} !important; }` : 'globalThis.outsideRan = true;');
  });
  await new Promise((resolve) => outside.server.listen(0, '127.0.0.1', resolve));
  outside.origin = `http://127.0.0.1:${outside.server.address().port}`;
});
after(() => new Promise((resolve) => outside.server.close(resolve)));

// Installs (once per page) a recorder of policy violations; answers the violations so far.
const recordViolations = `
  if (!globalThis.__violations) {
    globalThis.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      globalThis.__violations.push({ directive: e.effectiveDirective, blockedURI: e.blockedURI });
    }, true);
  }
  return globalThis.__violations;`;

async function waitForViolation(session, directive) {
  return waitFor(
    async () => (await session.executeScript(recordViolations)).find((v) => v.directive === directive),
    3_000,
    `a ${directive} violation`,
  );
}

describe('one running window', () => {
  let app;
  before(async () => {
    app = await e2e.launch({ shared: true });
    await app.waitForLoad();
  });

  test('opens index.html of the application origin in a window titled "Quintara", 1366 × 900', async () => {
    const page = await app.session.executeScript(
      'return { href: location.href, width: innerWidth, height: innerHeight, secure: isSecureContext };',
    );
    assert.deepEqual(page, { href: indexAddress, width: 1366, height: 900, secure: true });
    assert.deepEqual(await e2e.windowNames(app.pid()), [windowTitle]);
  });

  test('can be resized, but not below 900 × 640', async () => {
    const resize = async (width, height) => {
      await app.session.send('POST', '/window/rect', { width, height });
      return app.session.executeScript('return [innerWidth, innerHeight];');
    };
    try {
      assert.deepEqual(await resize(1000, 700), [1000, 700]);
      assert.deepEqual(await resize(500, 400), [900, 640]);
    } finally {
      await resize(1366, 900);
    }
  });

  test('gives each style element a fresh 64-bit nonce on every load', async () => {
    const nonces = 'return [...document.querySelectorAll("style")].map((s) => s.nonce);';
    const first = await app.session.executeScript(nonces);
    await app.session.refresh();
    await app.waitForLoad();
    const second = await app.session.executeScript(nonces);

    assert.ok(first.length >= 1, 'index.html has nonce-carrying style elements');
    const all = [...first, ...second];
    assert.equal(new Set(all).size, all.length, `nonces repeat: ${all}`);
    for (const nonce of all) {
      assert.match(nonce, /^(0|[1-9]\d{0,19})$/);
      assert.ok(BigInt(nonce) < 2n ** 64n);
    }
  });

  test('ignores a style attribute written into markup, applies the element style interface', async () => {
    const colours = await app.session.executeScript(
      `const colour = arguments[0];
       const host = document.createElement('div');
       host.innerHTML = '<p id="by-markup" style="color: ' + colour + '">a</p><p id="by-script">b</p>';
       document.body.append(host);
       host.querySelector('#by-script').style.color = colour;
       const late = document.createElement('style');
       late.textContent = '#by-script { background-color: ' + colour + ' !important; }';
       document.head.append(late);
       const computed = (id) => getComputedStyle(host.querySelector(id));
       const result = {
         markup: computed('#by-markup').color,
         script: computed('#by-script').color,
         lateSheet: computed('#by-script').backgroundColor,
       };
       host.remove();
       late.remove();
       return result;`,
      [red],
    );
    assert.notEqual(colours.markup, red);
    assert.equal(colours.script, red);
    assert.notEqual(colours.lateSheet, red, 'a style element added without the nonce applies');
  });

  test('blocks scripts, style sheets, frames and objects from another origin', async () => {
    await app.session.executeScript(recordViolations);
    const before = outside.hits.length;
    const loads = [
      ['script', 'src', 'x.js', 'script-src'],
      ['link', 'href', 'x.css', 'style-src'],
      ['iframe', 'src', 'frame.html', 'frame-src'],
      ['object', 'data', 'object.html', 'object-src'],
    ];
    for (const [tag, attr, file, directive] of loads) {
      await app.session.executeScript(
        `const element = document.createElement(arguments[0]);
         if (arguments[0] === 'link') element.rel = 'stylesheet';
         element.setAttribute(arguments[1], arguments[2]);
         element.className = 'foreign-probe';
         document.body.append(element);`,
        [tag, attr, `${outside.origin}/${file}`],
      );
      // WebKit may name the element-level directive or the general one.
      await waitFor(
        async () =>
          (await app.session.executeScript(recordViolations)).some((v) =>
            v.directive.startsWith(directive),
          ),
        3_000,
        `a ${directive} violation for ${tag}`,
      );
    }
    const effects = await app.session.executeScript(
      `document.querySelectorAll('.foreign-probe').forEach((e) => e.remove());
       return { ran: globalThis.outsideRan === true, colour: getComputedStyle(document.body).color };`,
    );
    assert.deepEqual(effects.ran, false);
    assert.notEqual(effects.colour, red);
    assert.deepEqual(outside.hits.slice(before), []);
  });

  test('refuses a fetch to a loopback address', async () => {
    await app.session.executeScript(recordViolations);
    const before = outside.hits.length;
    for (const url of [`${outside.origin}/ping`, outside.origin.replace('127.0.0.1', 'localhost')]) {
      const outcome = await app.session.evaluate('fetch(arguments[0]).then(() => "answered")', [url]);
      assert.equal(outcome.ok, false, `${url} answered`);
    }
    const violation = await waitForViolation(app.session, 'connect-src');
    assert.ok(violation.blockedURI.startsWith('http://'), violation.blockedURI);
    assert.deepEqual(outside.hits.slice(before), []);
  });

  // Each way the page could leave its origin; the page must stay where it is, unreloaded.
  const departures = [
    ['an assignment of location.href', (url) => `location.href = ${JSON.stringify(url)};`],
    ['location.assign', (url) => `location.assign(${JSON.stringify(url)});`],
    ['location.replace', (url) => `location.replace(${JSON.stringify(url)});`],
    ['window.open', (url) => `window.open(${JSON.stringify(url)});`],
    [
      'a scripted click on a link with target _blank',
      (url) => `const a = document.createElement('a'); a.href = ${JSON.stringify(url)};
                a.target = '_blank'; document.body.append(a); a.click(); a.remove();`,
    ],
  ];
  const outsideAddresses = () => [`${outside.origin}/away`, 'https://example.invalid/'];

  test('stays on its page when a script navigates to an outside address', async () => {
    const before = outside.hits.length;
    await app.session.executeScript('globalThis.__stillHere = true;');
    for (const [how, script] of departures) {
      for (const url of outsideAddresses()) {
        await app.session.executeScript(script(url)).catch(() => {});
        await sleep(150);
        const page = await app.session.executeScript(
          'return { href: location.href, here: globalThis.__stillHere === true };',
        );
        assert.deepEqual(page, { href: indexAddress, here: true }, `${how} to ${url}`);
      }
    }
    assert.deepEqual(outside.hits.slice(before), []);
  });

  test('stays on its page when the user clicks a link to an outside address', async () => {
    const before = outside.hits.length;
    await app.session.executeScript(
      `globalThis.__stillHere = true;
       const a = document.createElement('a');
       a.id = 'outside-link';
       a.href = arguments[0];
       a.textContent = 'fora';
       a.className = 'outside-link';
       document.body.prepend(a);`,
      [`${outside.origin}/clicked`],
    );
    const link = await app.session.find('#outside-link');
    // A refused navigation keeps the driver waiting until its page-load timeout: keep it short.
    await app.session.setTimeouts({ pageLoad: 1_000 });
    await link.click().catch(() => {});
    await app.session.setTimeouts({ pageLoad: e2e.limits.pageLoad });
    await sleep(150);
    const page = await app.session.executeScript(
      `document.getElementById('outside-link')?.remove();
       return { href: location.href, here: globalThis.__stillHere === true };`,
    );
    assert.deepEqual(page, { href: indexAddress, here: true });
    assert.deepEqual(outside.hits.slice(before), []);
  });

  describe('the command bridge', () => {
    const unknownCommand = 'Comando não disponível nesta janela.';
    const badArgument = 'Argumento ausente ou inválido para o comando.';
    const calls = [
      ['a command outside the table', 'nope', {}, unknownCommand],
      ['an empty command name', '', {}, unknownCommand],
      ['an inherited property name', 'toString', {}, unknownCommand],
      ['save_backup without its argument', 'save_backup', {}, badArgument],
      ['save_backup with a number', 'save_backup', { content: 5 }, badArgument],
      ['save_backup with the argument misnamed', 'save_backup', { contents: '{}' }, badArgument],
      ['confirm_restore without its argument', 'confirm_restore', {}, badArgument],
      ['confirm_restore with null', 'confirm_restore', { message: null }, badArgument],
    ];
    for (const [what, name, args, text] of calls) {
      test(`fails ${what} with the shell's own text`, async () => {
        const outcome = await app.session.evaluate(
          'globalThis.quintaraShell.invoke(arguments[0], arguments[1])',
          [name, args],
        );
        assert.deepEqual(outcome, { ok: false, error: text, errorType: 'string' });
      });
    }
  });
});

describe('storage across restarts', () => {
  test('keeps values written to the page storage, also one written 50 ms before closing', async () => {
    const app = await e2e.launch();
    await app.waitForLoad();
    const stores = await app.session.executeScript(
      `const stores = ['localStorage'];
       if (globalThis.quintaraStorage) stores.push('quintaraStorage');
       for (const s of stores) globalThis[s].setItem('e2e-early', s + ' early é€');
       return stores;`,
    );
    await sleep(1_000);
    await app.session.executeScript(
      `for (const s of arguments[0]) globalThis[s].setItem('e2e-late', s + ' late ' + 'x'.repeat(100000));`,
      [stores],
    );
    await sleep(50);

    const again = await app.restart();
    await again.waitForLoad();
    const values = await again.session.executeScript(
      `return arguments[0].map((s) => [globalThis[s].getItem('e2e-early'),
                                        globalThis[s].getItem('e2e-late')]);`,
      [stores],
    );
    assert.deepEqual(
      values,
      stores.map((s) => [`${s} early é€`, `${s} late ${'x'.repeat(100000)}`]),
    );
  });
});

describe('the process', () => {
  test('ends with status 0 when its window is closed', async () => {
    const run = await e2e.runDirect();
    await run.waitForWindow();
    assert.ok((await run.mappedWindows()).length >= 1, 'the window was not seen being shown');
    await run.closeWindow();
    const { code, signal } = await run.ended();
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  });

  const unusableDataFolders = [
    ['its parent is a regular file', (dir) => path.join(writeFile(dir, 'file-not-dir'), 'data')],
    ['the data home itself is a regular file', (dir) => writeFile(dir, 'data-home-file')],
  ];
  for (const [what, make] of unusableDataFolders) {
    test(`tells in a message box which folder cannot be used, opens no main window and ends with status 101, when ${what}`, async () => {
      const dataHome = make(e2e.tempFolder());
      const run = await e2e.runDirect({ dataHome });
      await run.waitForWindow();
      assert.deepEqual(await e2e.windowNames(run.pid), ['Quintara: pasta de dados']);
      assert.ok(run.stderr.includes(path.join(dataHome, 'br.com.quintara.desktop', 'WebView2')), run.stderr);
      await run.closeWindow();
      const { code } = await run.ended();
      assert.equal(code, 101);
    });
  }

  test('ends with status 101 and its start-up message when there is no display', async () => {
    const run = await e2e.runDirect({ env: { DISPLAY: ':65000' } });
    const { code, stderr } = await run.ended();
    assert.equal(code, 101);
    assert.match(stderr, /^Não foi possível iniciar o Quintara Desktop: \S/m);
  });
});

function writeFile(dir, name) {
  const file = path.join(dir, name);
  writeFileSync(file, 'not a folder');
  return file;
}
