// The automatic snapshots in the real application: one taken at start, one before a restore, and
// a snapshot restored through the page's own list, question and restore, byte for byte.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, waitFor } from './harness.js';
import {
  click,
  createBusiness,
  launchLoaded,
  listedSnapshots as listed,
  snapshotFiles,
  storedKeys,
  uiWaitMs,
  waitForToast,
} from './page-actions.js';

const e2e = useApp();

test('a snapshot taken at start is restored from the page byte for byte, after one more is taken first', async () => {
  const dataHome = e2e.tempFolder();
  const first = await launchLoaded(e2e, { dataHome });
  await createBusiness(first.session, 'Café Central');
  const before = await storedKeys(first.session);
  await first.end();
  assert.deepEqual(snapshotFiles(dataHome), [], 'nothing was stored when the first start began');

  const app = await launchLoaded(e2e, { dataHome });
  const atStart = await waitFor(async () => {
    const list = await listed(app.session);
    return list.snapshots?.length === 1 ? list.snapshots[0] : null;
  }, uiWaitMs, 'the start-up snapshot');
  assert.equal(atStart.businesses, 2);

  await createBusiness(app.session, 'Brechó da Lu');
  await click(app.session, '.footer-actions [data-action="snapshots"]');
  await click(app.session, `#editor[open] [data-action="snapshot-restore"][data-id="${atStart.id}"]`);
  await waitFor(() => app.session.find('#desktop-restore-confirm[open]'), uiWaitMs, 'the restore question');
  await click(app.session, '#desktop-restore-accept');
  await waitForToast(app.session, 'Backup completo restaurado: 2 negócios.');

  const after = await storedKeys(app.session);
  for (const [key, text] of Object.entries(before)) assert.equal(after[key], text, key);
  // The snapshot before the restore holds the three businesses; on the same day it replaces the
  // start-up one, as the daily rotation keeps the newest of each day.
  const { snapshots } = await listed(app.session);
  assert.equal(snapshots.length, 1);
  assert.notEqual(snapshots[0].id, atStart.id);
  assert.equal(snapshots[0].businesses, 3);
});

test('the snapshot commands refuse anything but a listed id', async () => {
  const app = await launchLoaded(e2e);
  const refusals = await app.session.executeAsyncScript(`
    const done = arguments[0];
    const ids = ['', '../storage/quintara.sqlite', '/etc/passwd', '20261213-100000-000'];
    Promise.all(ids.map((id) => QuintaraDesktop.readSnapshot(id).then(() => 'read', (e) => e.message))).then(done);`);
  assert.deepEqual(refusals, Array(4).fill('Cópia automática não encontrada.'));
});
