// Serves the built page documents on 127.0.0.1 with the same Content-Security-Policy the host
// sends, so the browser test layer sees the page under the rules it lives under in the window.
//
//   node tools/page-server.js [--root=build/documents] [--port=0]
//
// The policy comes from src/app_description.json, the one place the host reads it from too.

import { createServer } from 'node:http';
import { createHash, randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const defaultRoot = path.join(repoRoot, 'build', 'documents');
const descriptionPath = path.join(repoRoot, 'src', 'app_description.json');

const contentTypes = new Map([
  ['.html', 'text/html; charset=utf-8'],
  ['.js', 'text/javascript; charset=utf-8'],
  ['.css', 'text/css; charset=utf-8'],
]);

// A document name is one flat file name: nothing that could climb out of the root.
const documentName = /^[A-Za-z0-9][A-Za-z0-9_-]*(\.[A-Za-z0-9]+)+$/;

/** SHA-256 source expression for a script text, as it appears in script-src. */
export function scriptHashSource(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

// The host always appends the hashes of the scripts it injects, and a hash in script-src switches
// off 'unsafe-inline'. This server injects nothing, so it appends the hash of an empty script:
// the page then runs under the same effective script rules as in the window (no inline scripts,
// no inline event handlers) without allowing anything extra.
export const defaultScriptHashes = Object.freeze([scriptHashSource('')]);

export function loadPolicyDescription(file = descriptionPath) {
  const description = JSON.parse(readFileSync(file, 'utf8'));
  if (!Array.isArray(description.policy) || typeof description.noncePlaceholder !== 'string') {
    throw new Error(`${file}: "policy" or "noncePlaceholder" missing`);
  }
  return { policy: description.policy, noncePlaceholder: description.noncePlaceholder };
}

/** A fresh random unsigned 64-bit number, in decimal. */
export function freshNonce() {
  return randomBytes(8).readBigUInt64BE().toString(10);
}

/** Replaces every placeholder with its own fresh nonce; returns the text and the nonces used. */
export function fillNonces(html, placeholder, makeNonce = freshNonce) {
  const nonces = [];
  const text = html.split(placeholder).reduce((acc, part) => {
    const nonce = makeNonce();
    nonces.push(nonce);
    return `${acc}${nonce}${part}`;
  });
  return { text, nonces };
}

/** The header value: directives in their fixed order, nonces on style-src, hashes on script-src. */
export function composePolicy(policy, { nonces = [], scriptHashes = [] } = {}) {
  return policy
    .map(([directive, sources]) => {
      const extra =
        directive === 'style-src'
          ? nonces.map((n) => `'nonce-${n}'`)
          : directive === 'script-src'
            ? scriptHashes
            : [];
      return [directive, sources, ...extra].join(' ');
    })
    .join('; ');
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': '9' });
  res.end('Not Found');
}

/**
 * Starts the server on 127.0.0.1 at an ephemeral port (or the one given).
 * @returns {Promise<{url: string, port: number, close: () => Promise<void>}>}
 */
export async function startPageServer({
  root = defaultRoot,
  port = 0,
  scriptHashes = defaultScriptHashes,
  description = loadPolicyDescription(),
} = {}) {
  const { policy, noncePlaceholder } = description;

  const server = createServer(async (req, res) => {
    try {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname.slice(1));
      const type = contentTypes.get(path.extname(name));
      if ((req.method !== 'GET' && req.method !== 'HEAD') || !documentName.test(name) || !type) {
        return notFound(res);
      }
      let body = await readFile(path.join(root, name));
      const headers = {
        'Content-Type': type,
        'Cache-Control': 'no-store',
        'X-Content-Type-Options': 'nosniff',
      };
      if (name === 'index.html') {
        const { text, nonces } = fillNonces(body.toString('utf8'), noncePlaceholder);
        body = Buffer.from(text, 'utf8');
        headers['Content-Security-Policy'] = composePolicy(policy, { nonces, scriptHashes });
      }
      headers['Content-Length'] = String(body.length);
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      // Missing files, bad escapes and directories all look the same from outside.
      if (!res.headersSent) notFound(res);
      else res.destroy();
    }
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actualPort = server.address().port;
  return {
    url: `http://127.0.0.1:${actualPort}`,
    port: actualPort,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const option = (name) =>
    process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
  const root = path.resolve(option('root') ?? defaultRoot);
  const server = await startPageServer({ root, port: Number(option('port') ?? 0) });
  console.log(`${server.url}/index.html  (serving ${root})`);
  const stop = () => server.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
