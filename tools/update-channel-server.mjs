#!/usr/bin/env node
// A loopback HTTPS release channel for the updater's tests and benchmarks.
//   node tools/update-channel-server.mjs <folder> name=cert.pem,key.pem ...
// Serves <folder> on 127.0.0.1, one listener per certificate, and prints {"name": port, ...}.
//   /file/NAME        the file with its length
//   /chunked/NAME     the file without a length (chunked)
//   /stall            a length announced, a few bytes, then nothing
//   /redirect?to=URL  302 to URL
import { createServer } from 'node:https';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const [folder, ...listeners] = process.argv.slice(2);
const stalled = [];

function handle(request, response) {
  const url = new URL(request.url, 'https://127.0.0.1');
  const [, route, ...rest] = url.pathname.split('/');
  const name = rest.join('/');
  const file = path.join(folder, path.basename(name));
  if (route === 'redirect') {
    response.writeHead(302, { Location: url.searchParams.get('to') ?? '/' });
    response.end();
  } else if (route === 'stall') {
    response.writeHead(200, { 'Content-Length': '100000' });
    response.write(Buffer.alloc(1000, 1));
    stalled.push(response);
  } else if ((route === 'file' || route === 'chunked') && name) {
    let size;
    try {
      size = statSync(file).size;
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': 'application/octet-stream' };
    if (route === 'file') headers['Content-Length'] = String(size);
    response.writeHead(200, headers);
    createReadStream(file, { highWaterMark: 1 << 16 }).pipe(response);
  } else {
    response.writeHead(404).end();
  }
}

const ports = {};
await Promise.all(
  listeners.map((spec) => {
    const [name, files] = spec.split('=');
    const [cert, key] = files.split(',');
    const server = createServer({ cert: readFileSync(cert), key: readFileSync(key) }, handle);
    return new Promise((resolve) =>
      server.listen(0, '127.0.0.1', () => {
        ports[name] = server.address().port;
        resolve();
      }),
    );
  }),
);
process.stdout.write(JSON.stringify(ports) + '\n');
// Ends with its parent: the tests close our stdin.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
