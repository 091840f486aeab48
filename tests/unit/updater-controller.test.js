import { test } from 'node:test';
import assert from 'node:assert/strict';
import { UpdateController, failureMessage, updateMessages } from '../../frontend/desktop-updater/controller.js';
import { createUpdaterService, updaterFailure } from '../../frontend/desktop-updater/service.js';

const notUpdatable =
  'Esta cópia do aplicativo não pode se atualizar: ela não foi instalada para este usuário ou está numa pasta sem permissão de escrita. Nada foi alterado.';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// A fake updater service and safety that record what the controller asked of them.
function rig({ enabled = true, offer = { version: '0.1.8', body: 'Novidades' } } = {}) {
  const log = [];
  const states = [];
  let fingerprint = 'f1';
  const handle = offer && {
    version: offer.version,
    body: offer.body,
    download: async (onEvent) => {
      log.push('download');
      for (const event of rig.events ?? []) onEvent(event);
    },
    install: async (options) => log.push(['install', options]),
    close: async () => log.push('close'),
  };
  const api = {
    check: async (options) => {
      log.push(['check', options]);
      return handle;
    },
    saveBackup: async (content) => {
      log.push(['saveBackup', content]);
      return true;
    },
  };
  const safety = {
    assertIdle: () => log.push('assertIdle'),
    prepareBackup: () => ({ content: '{"backup":1}', fingerprint }),
    assertUnchanged: (given) => {
      log.push(['assertUnchanged', given]);
      if (given !== fingerprint) throw Object.assign(new Error('x'), { userMessage: 'Os dados mudaram.' });
    },
  };
  const controller = UpdateController({ api, safety, enabled, notify: (s) => states.push(s) });
  return { controller, api, safety, log, states, handle, change: (f) => (fingerprint = f) };
}

test('a whole attempt: check, backup, download with progress, install', async () => {
  const { controller, log, states } = rig();
  rig.events = [
    { event: 'Started', data: { contentLength: 2048 } },
    { event: 'Progress', data: { chunkLength: 1024 } },
    { event: 'Progress', data: { chunkLength: 2048 } },
    { event: 'Finished' },
  ];
  await controller.check();
  assert.equal(controller.state.phase, 'available');
  assert.equal(controller.state.notes, 'Novidades');
  assert.deepEqual(log[1], ['check', { timeout: 15000 }]);
  await controller.download();
  assert.equal(controller.state.phase, 'ready');
  assert.equal(controller.state.message, updateMessages.ready);
  assert.deepEqual(
    states.filter((s) => s.phase === 'downloading').map((s) => [s.downloaded, s.total, s.percent]),
    [
      [0, null, null],
      [0, 2048, 0],
      [1024, 2048, 50],
      [3072, 2048, 100],
      [3072, 2048, 100],
    ],
  );
  await controller.install();
  assert.equal(controller.state.phase, 'installed');
  assert.deepEqual(log.at(-1), ['install', { restartAfterInstall: true }]);
  // The fingerprint is compared after the save, after the download and before the install.
  assert.equal(log.filter((entry) => entry[0] === 'assertUnchanged').length, 3);
  assert.equal(controller.state.working, false);
  assert.equal(controller.cancel(), false, 'no cancel once installed');
  rig.events = undefined;
});

test('check outcomes: disabled, current, failures and their sentences', async () => {
  const disabled = rig({ enabled: false });
  await disabled.controller.check();
  assert.equal(disabled.controller.state.phase, 'disabled');
  assert.ok(!disabled.log.some((e) => e[0] === 'check'), 'the service is not asked');

  const current = rig({ offer: null });
  await current.controller.check();
  assert.equal(current.controller.state.phase, 'current');
  assert.equal(current.controller.state.message, updateMessages.current);

  const noNotes = rig({ offer: { version: '0.2.0', body: '' } });
  await noNotes.controller.check();
  assert.equal(noNotes.controller.state.notes, 'Sem descrição de melhorias.');

  const busy = rig();
  busy.safety.assertIdle = () => {
    throw Object.assign(new Error('busy'), { userMessage: 'Conclua antes.' });
  };
  await busy.controller.check();
  assert.equal(busy.controller.state.phase, 'error');
  assert.equal(busy.controller.state.message, 'Conclua antes.');
  assert.ok(!busy.log.some((e) => e[0] === 'check'));

  const offline = rig();
  offline.api.check = async () => Promise.reject('update transfer failed: could not connect');
  await offline.controller.check();
  assert.equal(offline.controller.state.message, updateMessages.checkFailed);
});

test('failure sentences', () => {
  const cases = [
    [{ userMessage: 'Própria.' }, 'download', 'Própria.'],
    ['minisign signature refused: package signature does not match', 'download', updateMessages.signature],
    [new Error('bad public key'), 'check', updateMessages.signature],
    [new Error('the pubkey is wrong'), 'install', updateMessages.signature],
    ['signed_version missing', 'download', updateMessages.signature],
    ['disk full', 'backup', updateMessages.backupFailed],
    ['x', 'install', updateMessages.installFailed],
    ['x', 'check', updateMessages.checkFailed],
    ['x', 'download', updateMessages.downloadFailed],
    ['publicity keyword', 'download', updateMessages.downloadFailed],
  ];
  for (const [error, operation, expected] of cases) {
    assert.equal(
      failureMessage(error, operation),
      expected,
      `${String(error?.message ?? error)} / ${operation}`,
    );
  }
});

test('backup not saved returns to available; a failed save or signature ends in error and releases', async () => {
  const notSaved = rig();
  notSaved.api.saveBackup = async () => false;
  await notSaved.controller.check();
  await notSaved.controller.download();
  assert.equal(notSaved.controller.state.phase, 'available');
  assert.equal(notSaved.controller.state.message, updateMessages.backupNotSaved);
  assert.ok(!notSaved.log.includes('download'));

  const cannotWrite = rig();
  cannotWrite.api.saveBackup = async () => Promise.reject('Não foi possível gravar.');
  await cannotWrite.controller.check();
  await cannotWrite.controller.download();
  assert.equal(cannotWrite.controller.state.message, updateMessages.backupFailed);
  assert.ok(!cannotWrite.log.includes('download'));
  assert.ok(cannotWrite.log.includes('close'));

  const forged = rig();
  await forged.controller.check();
  forged.handle.download = async () =>
    Promise.reject('minisign signature refused: trusted comment signature does not match');
  await forged.controller.download();
  assert.equal(forged.controller.state.phase, 'error');
  assert.equal(forged.controller.state.message, updateMessages.signature);
  assert.ok(forged.log.includes('close'));
  assert.equal(forged.controller.pending, false);
});

test('data changed between backup and install ends in error and keeps nothing installed', async () => {
  const { controller, log, change } = rig();
  await controller.check();
  await controller.download();
  change('f2');
  await controller.install();
  assert.equal(controller.state.phase, 'error');
  assert.equal(controller.state.message, 'Os dados mudaram.');
  assert.ok(!log.some((e) => e[0] === 'install'));
});

test('cancel at each stage voids what is in flight and releases the update once', async () => {
  for (const stage of ['checking', 'backup', 'downloading', 'ready']) {
    const r = rig();
    const gate = deferred();
    if (stage === 'checking') {
      const original = r.api.check;
      r.api.check = async (o) => {
        await gate.promise;
        return original(o);
      };
    } else {
      await r.controller.check();
    }
    if (stage === 'backup') r.api.saveBackup = () => gate.promise.then(() => true);
    if (stage === 'downloading')
      r.handle.download = async (onEvent) => {
        await gate.promise;
        onEvent({ event: 'Progress', data: { chunkLength: 5 } });
      };
    let running = stage === 'checking' ? r.controller.check() : r.controller.download();
    if (stage === 'ready') {
      await running;
      running = Promise.resolve();
    }
    for (let turn = 0; turn < 10 && r.controller.state.phase !== stage; turn += 1) await Promise.resolve();
    assert.equal(r.controller.state.phase, stage, stage);
    assert.equal(r.controller.cancel(), true);
    assert.equal(r.controller.state.phase, 'cancelled');
    const inFlight = stage !== 'ready';
    assert.equal(
      r.controller.state.message,
      inFlight ? updateMessages.cancelledInFlight : updateMessages.postponed,
      stage,
    );
    gate.resolve();
    await running;
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(r.controller.state.phase, 'cancelled', `${stage}: a late answer is dropped`);
    assert.equal(r.controller.state.working, false);
    assert.equal(r.log.filter((e) => e === 'close').length, 1, `${stage}: released once`);
    assert.equal(r.controller.state.downloaded, 0, `${stage}: progress of a voided download is ignored`);
  }
});

test('one operation at a time; install is refused from other phases; cancel refused while installing', async () => {
  const { controller, api, log, handle } = rig();
  await controller.check();
  const gate = deferred();
  api.saveBackup = () => gate.promise.then(() => true);
  const first = controller.download();
  await controller.download();
  await controller.check();
  assert.equal(log.filter((e) => e[0] === 'check').length, 1);
  gate.resolve();
  await first;
  const installing = deferred();
  handle.install = () => installing.promise;
  const install = controller.install();
  assert.equal(controller.state.phase, 'installing');
  assert.equal(controller.cancel(), false);
  installing.reject('boom');
  await install;
  assert.equal(controller.state.phase, 'error');
  assert.equal(controller.state.message, updateMessages.installFailed);
  assert.equal(controller.pending, true, 'a failed install keeps the update pending');
});

test('the service wrapper turns progress readings into Started, Progress and Finished events', async () => {
  const readings = [
    { started: false, contentLength: null, received: 0 },
    { started: true, contentLength: 3000, received: 1000 },
    { started: true, contentLength: 3000, received: 1000 },
    { started: true, contentLength: 3000, received: 2500 },
  ];
  const finished = deferred();
  const calls = [];
  const service = createUpdaterService({
    interval: 1,
    invoke: async (command, args) => {
      calls.push(command);
      if (command === 'updater_check') return { handle: 4, version: '0.1.8', body: 'B' };
      if (command === 'updater_progress') {
        const next = readings.shift() ?? { started: true, contentLength: 3000, received: 3000 };
        if (readings.length === 0) finished.resolve(true);
        assert.deepEqual(args, { handle: 4 });
        return next;
      }
      if (command === 'updater_download') return finished.promise;
      if (command === 'updater_install')
        return Promise.reject(JSON.stringify({ code: 'update.not_updatable', message: notUpdatable }));
      return true;
    },
  });
  const handle = await service.check();
  assert.equal(handle.version, '0.1.8');
  const events = [];
  await handle.download((e) => events.push(e));
  assert.deepEqual(events, [
    { event: 'Started', data: { contentLength: 3000 } },
    { event: 'Progress', data: { chunkLength: 1000 } },
    { event: 'Progress', data: { chunkLength: 1500 } },
    { event: 'Progress', data: { chunkLength: 500 } },
    { event: 'Finished' },
  ]);
  await assert.rejects(handle.install({ restartAfterInstall: true }), (error) => {
    assert.deepEqual([error.code, error.message, error.userMessage], ['update.not_updatable', notUpdatable, notUpdatable]);
    return true;
  });
  assert.ok(!calls.includes('updater_download_and_install'));
});

test('a host failure crosses as its code and sentence; any other rejection passes as it came', () => {
  const coded = updaterFailure(JSON.stringify({ code: 'update.signature', message: updateMessages.signature }));
  assert.deepEqual([coded.code, coded.userMessage], ['update.signature', updateMessages.signature]);
  assert.equal(failureMessage(coded, 'download'), updateMessages.signature);
  for (const other of ['Argumento ausente ou inválido para o comando.', '{"code": 1}', '[]', 'null', new Error('x'), undefined]) {
    assert.equal(updaterFailure(other), other);
  }
});
