// The page's security policy as Chromium applies it to index.html served with the host's header,
// and the page server's own answers.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer, request as httpRequest } from 'node:http';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { loadPolicyDescription } from '../../tools/page-server.js';
import { useBrowser } from './harness.js';

const browser = useBrowser();
const red = 'rgb(255, 0, 0)';

// Another origin on the loopback interface: it answers everything, and counts what reaches it.
const outside = { server: null, origin: '', hits: [] };
before(async () => {
  outside.server = createServer((req, res) => {
    outside.hits.push(req.url);
    const type = req.url.endsWith('.css') ? 'text/css' : 'text/javascript';
    const body = req.url.endsWith('.css')
      ? `body { color: ${red} !important; }`
      : 'globalThis.outsideRan = true;';
    res.writeHead(200, { 'Content-Type': type, 'Access-Control-Allow-Origin': '*' });
    res.end(body);
  });
  await new Promise((resolve) => outside.server.listen(0, '127.0.0.1', resolve));
  outside.origin = `http://127.0.0.1:${outside.server.address().port}`;
});
after(() => new Promise((resolve) => outside.server.close(resolve)));

function directives(header) {
  return header.split(';').map((d) => d.trim().split(/\s+/));
}

async function styleNonces(page) {
  return page.evaluate(() => [...document.querySelectorAll('style')].map((s) => s.nonce));
}

async function waitForViolation(violations, directive) {
  for (let i = 0; i < 100 && !violations.some((v) => v.directive === directive); i++) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return violations.find((v) => v.directive === directive);
}

describe('the served policy', () => {
  test('index.html carries the policy in its fixed order with a nonce source per style element', async () => {
    const { page, response } = await browser.openPage();
    const header = response.headers()['content-security-policy'];
    const { policy, noncePlaceholder } = loadPolicyDescription();

    const served = directives(header);
    assert.deepEqual(
      served.map(([name]) => name),
      policy.map(([name]) => name),
    );
    const nonces = await styleNonces(page);
    assert.ok(nonces.length >= 1, 'index.html has nonce-carrying style elements');
    const styleSrc = served.find(([name]) => name === 'style-src').slice(1);
    assert.deepEqual(styleSrc, ["'self'", "'unsafe-inline'", ...nonces.map((n) => `'nonce-${n}'`)]);
    assert.ok(!(await response.text()).includes(noncePlaceholder));
  });

  test('every style element gets its own fresh 64-bit nonce, new on every load', async () => {
    const { page } = await browser.openPage();
    const first = await styleNonces(page);
    await page.reload();
    const second = await styleNonces(page);

    const all = [...first, ...second];
    assert.equal(new Set(all).size, all.length, `nonces repeat: ${all}`);
    for (const nonce of all) {
      assert.match(nonce, /^(0|[1-9]\d{0,19})$/);
      assert.ok(BigInt(nonce) < 2n ** 64n);
    }
  });

  test('a style attribute written into markup has no effect; the element style interface does', async () => {
    const { page, violations } = await browser.openPage();
    const colours = await page.evaluate((colour) => {
      const host = document.createElement('div');
      host.innerHTML = `<p id="by-markup" style="color: ${colour}">a</p><p id="by-script">b</p>`;
      document.body.append(host);
      host.querySelector('#by-script').style.color = colour;
      const late = document.createElement('style');
      late.textContent = `#by-script { background-color: ${colour} !important; }`;
      document.head.append(late);
      const computed = (id) => getComputedStyle(host.querySelector(id));
      return {
        markup: computed('#by-markup').color,
        script: computed('#by-script').color,
        lateSheet: computed('#by-script').backgroundColor,
      };
    }, red);

    assert.notEqual(colours.markup, red);
    assert.equal(colours.script, red);
    assert.notEqual(colours.lateSheet, red, 'a style element added without the nonce applies');
    assert.ok(await waitForViolation(violations, 'style-src-attr'));
    assert.ok(await waitForViolation(violations, 'style-src-elem'));
  });

  test('inline scripts and event-handler attributes do not run', async () => {
    const { page, violations } = await browser.openPage();
    const ran = await page.evaluate(async () => {
      const script = document.createElement('script');
      script.textContent = 'globalThis.inlineRan = true;';
      document.body.append(script);
      const host = document.createElement('div');
      host.innerHTML = '<button type="button" onclick="globalThis.handlerRan = true">x</button>';
      document.body.append(host);
      host.querySelector('button').click();
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { inline: globalThis.inlineRan === true, handler: globalThis.handlerRan === true };
    });
    assert.deepEqual(ran, { inline: false, handler: false });
    assert.ok(await waitForViolation(violations, 'script-src-elem'));
    assert.ok(await waitForViolation(violations, 'script-src-attr'));
  });

  const foreignLoads = [
    { what: 'a script', directive: 'script-src-elem', tag: 'script', attr: 'src', file: 'x.js' },
    { what: 'a style sheet', directive: 'style-src-elem', tag: 'link', attr: 'href', file: 'x.css' },
    { what: 'a frame', directive: 'frame-src', tag: 'iframe', attr: 'src', file: 'frame.html' },
    { what: 'an object', directive: 'object-src', tag: 'object', attr: 'data', file: 'object.html' },
    { what: 'an image', directive: 'img-src', tag: 'img', attr: 'src', file: 'image.png' },
  ];
  test('scripts, style sheets, frames, objects and images from another origin are blocked', async () => {
    const { page, violations } = await browser.openPage();
    const before = outside.hits.length;
    for (const { what, directive, tag, attr, file } of foreignLoads) {
      await page.evaluate(
        ([tagName, attribute, address]) => {
          const element = document.createElement(tagName);
          if (tagName === 'link') element.rel = 'stylesheet';
          element.setAttribute(attribute, address);
          document.body.append(element);
        },
        [tag, attr, `${outside.origin}/${file}`],
      );
      const violation = await waitForViolation(violations, directive);
      assert.ok(violation, `${what}: no ${directive} violation`);
      // Chromium reports only the origin for a blocked navigation (frame, object).
      assert.ok(violation.blockedURI.startsWith(outside.origin), violation.blockedURI);
    }
    const effects = await page.evaluate(() => ({
      ran: globalThis.outsideRan === true,
      colour: getComputedStyle(document.body).color,
    }));
    assert.equal(effects.ran, false);
    assert.notEqual(effects.colour, red);
    assert.deepEqual(outside.hits.slice(before), [], 'requests left the page');
  });

  // Each way a page can send a request, aimed at the loopback interface.
  const requests = [
    ['fetch', (url) => fetch(url).then(() => 'answered', () => 'refused')],
    [
      'XMLHttpRequest',
      (url) =>
        new Promise((resolve) => {
          const xhr = new XMLHttpRequest();
          xhr.onload = () => resolve('answered');
          xhr.onerror = () => resolve('refused');
          try {
            xhr.open('GET', url);
            xhr.send();
          } catch {
            resolve('refused');
          }
        }),
    ],
    ['sendBeacon', (url) => (navigator.sendBeacon(url, 'x'), 'sent')],
    [
      'WebSocket',
      (url) =>
        new Promise((resolve) => {
          try {
            const socket = new WebSocket(url.replace(/^http/, 'ws'));
            socket.onopen = () => resolve('answered');
            socket.onerror = () => resolve('refused');
          } catch {
            resolve('refused');
          }
        }),
    ],
  ];
  test('no request reaches a loopback address, whatever the page uses to send it', async () => {
    const { page, violations } = await browser.openPage();
    const before = outside.hits.length;
    const loopback = outside.origin.replace('127.0.0.1', 'localhost');
    for (const [how, send] of requests) {
      for (const url of [`${outside.origin}/${how}`, `${loopback}/${how}`]) {
        const outcome = await page.evaluate(`(${send})(${JSON.stringify(url)})`);
        assert.notEqual(outcome, 'answered', `${how} ${url}`);
      }
    }
    // connect-src names no 'self': not even the page's own origin is reachable.
    const own = await page.evaluate(() => fetch('/index.html').then(() => 'answered', () => 'refused'));
    assert.equal(own, 'refused');
    assert.ok(await waitForViolation(violations, 'connect-src'), 'no connect-src violation');
    const blocked = violations.filter((v) => v.directive === 'connect-src').map((v) => v.blockedURI);
    for (const [how] of requests) {
      assert.ok(blocked.some((u) => u.includes(`/${how}`)), `${how} raised no violation`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(outside.hits.slice(before), [], 'a request reached the loopback server');
  });

  test('the outside server does answer requests that are not made by the page', async () => {
    const res = await fetch(`${outside.origin}/x.js`);
    assert.equal(res.status, 200);
  });
});

describe('the page server', () => {
  // node's fetch would normalise the path; the raw request sends it as written.
  function request(method, address) {
    return new Promise((resolve, reject) => {
      const req = httpRequest(browser.origin + address, { method }, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (body += chunk));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
      });
      req.setTimeout(5000, () => req.destroy(new Error('timed out')));
      req.on('error', reject);
      req.end();
    });
  }

  test('serves each document with the content type of its kind', async () => {
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    const names = readdirSync(browser.root).filter((n) => types[path.extname(n)]);
    assert.ok(names.includes('index.html'));
    for (const name of names) {
      const res = await request('GET', `/${name}`);
      assert.equal(res.status, 200, name);
      assert.equal(res.headers['content-type'], `${types[path.extname(name)]}; charset=utf-8`, name);
      assert.equal('content-security-policy' in res.headers, name === 'index.html', name);
    }
  });

  const refused = [
    ['GET', '/nothing-here.html'],
    ['GET', '/'],
    ['GET', '/../package.json'],
    ['GET', '/%2e%2e/package.json'],
    ['GET', '/..%2fpackage.json'],
    ['GET', '/index.html/'],
    ['GET', '/.hidden.js'],
    ['GET', '/%3Cscript%3Ealert(1)%3C/script%3E.html'],
    ['GET', '/%E0%A4%A.html'],
    ['POST', '/index.html'],
    ['DELETE', '/index.html'],
  ];
  for (const [method, address] of refused) {
    test(`answers ${method} ${address} with a bare 404`, async () => {
      const res = await request(method, address);
      assert.equal(res.status, 404);
      assert.equal(res.body, 'Not Found');
      assert.equal('content-security-policy' in res.headers, false);
    });
  }
});
