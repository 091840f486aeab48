// The program users get (`make install`, `make release`) cannot be driven: it refuses the
// automation hooks that the test builds accept, before it opens anything.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildWithoutAutomation } from './test-builds.js';

test('the release program refuses --automation and still reports its version', async () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'quintara-release-'));
  try {
    const program = await buildWithoutAutomation(folder);
    const env = { PATH: process.env.PATH, HOME: folder };
    const driven = spawnSync(program, ['--automation'], { env, encoding: 'utf8', timeout: 20_000 });
    assert.equal(driven.status, 2);
    assert.equal(driven.stderr, 'Esta versão do Quintara Desktop não aceita --automation.\n');
    const version = spawnSync(program, ['--version'], { env, encoding: 'utf8', timeout: 20_000 });
    assert.deepEqual([version.status, version.stdout], [0, '0.1.7\n']);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
