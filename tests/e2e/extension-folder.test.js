// The host loads its page storage extension only from the folder beside its own executable, and
// only when nobody but its owner can change that folder: otherwise it does not start.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, linkSync, mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { binary } from './harness.js';

const failure = 'Não foi possível iniciar o Quintara Desktop: o armazenamento da página não foi carregado: ';

/** The program and its extension linked into a folder of its own, spoiled by `spoil`. */
function installedCopy(name, spoil) {
  const folder = path.join(path.dirname(binary), `extension-check-${process.pid}-${name}`);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(path.join(folder, 'webext'), { recursive: true });
  linkSync(binary, path.join(folder, 'quintara'));
  linkSync(path.join(path.dirname(binary), 'webext', 'quintara-webext.so'), path.join(folder, 'webext', 'quintara-webext.so'));
  chmodSync(folder, 0o755);
  chmodSync(path.join(folder, 'webext'), 0o755);
  spoil(folder);
  return folder;
}

const cases = [
  ['webext folder writable by everyone', (f) => chmodSync(path.join(f, 'webext'), 0o777), 'webext pode ser alterado por outros usuários.'],
  ['no webext folder', (f) => rmSync(path.join(f, 'webext'), { recursive: true }), 'não foi possível ler'],
];

for (const [name, spoil, reason] of cases) {
  test(`with ${name} the program ends with status 101 before any window`, () => {
    const folder = installedCopy(name.replaceAll(' ', '-'), spoil);
    try {
      // No display at all: the check comes before the toolkit is started.
      const run = spawnSync(path.join(folder, 'quintara'), [], { env: { PATH: process.env.PATH, HOME: process.env.HOME }, encoding: 'utf8', timeout: 20_000 });
      assert.equal(run.status, 101);
      assert.ok(run.stderr.startsWith(failure), run.stderr);
      assert.ok(run.stderr.includes(`${path.join(folder, 'webext')}`) && run.stderr.includes(reason), run.stderr);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
}
