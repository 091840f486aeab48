// The updates in the real application: the menu of the main build (which carries no channel key,
// so a check ends with the check sentence), then an installed test build updating itself.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { updateMessages } from '../../frontend/desktop-updater/controller.js';
import { dialogLocale as locale, dialogsOf } from './dialogs.js';
import { repoRoot, useApp, waitFor } from './harness.js';
import {
  click,
  createBusiness,
  launchLoaded,
  listedSnapshots,
  snapshotFiles,
  storedKeys,
  textOf,
  waitForText,
} from './page-actions.js';
import { buildVariants, shell } from './test-builds.js';

const e2e = useApp();
const { typeInSaveDialog } = dialogsOf(e2e);

test('the application menu shows the installed version and checks through the native service', async () => {
  const app = await launchLoaded(e2e);
  await click(app.session, '#desktop-account-toggle');
  await waitForText(app.session, '#desktop-account-version', '0.1.7');
  await waitForText(app.session, '#desktop-account-version-badge', 'v0.1.7');
  await click(app.session, '#desktop-account-update-check');
  await waitForText(
    app.session,
    '#desktop-account-update-status',
    'Não foi possível verificar atualizações. Confira a conexão com a internet e tente novamente.',
  );
});

// The whole self-update on an installed test build: two programs made from this build's objects
// with a loopback channel, a test key made by minisign and a test authority made by openssl; the
// older one is installed, the newer one released by the same steps as `make release`.
describe('an installed test build updating itself from a loopback channel', () => {
  const appId = 'br.com.quintara.desktop';
  const target = `linux-${os.machine()}`;
  const described = JSON.parse(readFileSync(path.join(repoRoot, 'src', 'app_description.json'), 'utf8')).version;
  const newer = described.replace(/\d+$/, (patch) => String(Number(patch) + 1));
  let root;
  let channel;
  let prefix;
  let dataHome;
  let manifests;

  const installed = () => path.join(prefix, 'bin', 'quintara');
  const versions = () => path.join(prefix, 'lib', 'quintara', 'versions');
  const current = () => readlinkSync(path.join(prefix, 'lib', 'quintara', 'current'));
  const launchInstalled = () => launchLoaded(e2e, { dataHome, program: installed(), env: locale });

  before(async () => {
    root = e2e.tempFolder('quintara-update-');
    prefix = path.join(root, 'prefix');
    dataHome = path.join(root, 'data');
    const files = path.join(root, 'channel');
    const certs = path.join(root, 'certs');
    for (const folder of [files, certs, dataHome]) mkdirSync(folder);
    await shell(`sh ${path.join(repoRoot, 'tests/native/updater_make_certs.sh')} ${certs}`, root);
    channel = spawn(
      process.execPath,
      [path.join(repoRoot, 'tools/update-channel-server.mjs'), files, `good=${certs}/good.pem,${certs}/good.key`],
      { stdio: ['pipe', 'pipe', 'inherit'] },
    );
    const { good: port } = JSON.parse(
      (await once(channel.stdout.setEncoding('utf8'), 'data', { signal: AbortSignal.timeout(10_000) }))[0],
    );
    const base = `https://127.0.0.1:${port}/file`;
    await shell('minisign -G -W -p test.pub -s test.key >/dev/null', root);

    const [older, newerBuild] = await buildVariants(
      path.join(root, 'builds'),
      {
        endpoint: `${base}/latest.json`,
        pubkey: readFileSync(path.join(root, 'test.pub')).toString('base64'),
        caPem: readFileSync(path.join(certs, 'ca.pem'), 'utf8'),
      },
      ['', newer],
    );
    const tool = path.join(repoRoot, 'tools', 'package-tree.sh');
    await shell(`${tool} install ${older} ${prefix} ${appId} >/dev/null`, root);
    await shell(
      `${tool} release ${newerBuild} ${files} ${root}/test.key ${base} 'Novidades da versão' ${appId} ${target} >/dev/null`,
      root,
    );

    // A copy of the package changed after signing, offered with the genuine signature.
    const name = `quintara-${newer}-${target}.tar.gz`;
    const bytes = readFileSync(path.join(files, name));
    bytes[bytes.length >> 1] ^= 0x40;
    writeFileSync(path.join(files, `tampered-${name}`), bytes);
    const genuine = readFileSync(path.join(files, 'latest.json'), 'utf8');
    const tampered = JSON.parse(genuine);
    tampered.platforms[target].url = `${base}/tampered-${name}`;
    manifests = {
      genuine: () => writeFileSync(path.join(files, 'latest.json'), genuine),
      tampered: () => writeFileSync(path.join(files, 'latest.json'), JSON.stringify(tampered)),
    };
  });

  after(() => channel?.stdin.end());

  // A download and its verification on a loaded machine may take longer than a click's answer.
  const waitForOutcome = (session, message) =>
    waitFor(
      async () => (await textOf(session, '#desktop-update-message')) === message,
      60_000,
      `the dialog to say "${message}"`,
    );

  /** Checks from the menu, accepts the offer and saves the safety backup as `file`. */
  async function updateAndSaveBackup(session, file) {
    await click(session, '#desktop-account-toggle');
    await waitForText(session, '#desktop-account-version', described);
    await click(session, '#desktop-account-update-check');
    await waitForText(session, '#desktop-update-version', `Versão instalada: ${described} · Nova versão: ${newer}`);
    await waitForText(session, '#desktop-update-notes', 'Novidades da versão');
    await click(session, '#desktop-update-now');
    await typeInSaveDialog(file);
  }

  test('a package changed after signing is refused and the installed version stays', async () => {
    manifests.tampered();
    const app = await launchInstalled();
    await createBusiness(app.session, 'Café Central');
    const backup = path.join(root, 'antes-da-recusa.json');
    await updateAndSaveBackup(app.session, backup);
    await waitForOutcome(app.session, updateMessages.signature);
    assert.match(readFileSync(backup, 'utf8'), /Café Central/);
    assert.equal(current(), `versions/${described}`);
    assert.deepEqual(readdirSync(versions()), [described]);
    assert.deepEqual(snapshotFiles(dataHome), [], 'no snapshot is taken for a refused package');
  });

  test('a genuine package is installed after the safety backup and the new version starts', async () => {
    manifests.genuine();
    const app = await launchInstalled();
    // Made after the start-up snapshot, so only the snapshot before the install can hold it.
    await createBusiness(app.session, 'Brechó da Lu');
    const backup = path.join(root, 'antes-de-atualizar.json');
    await updateAndSaveBackup(app.session, backup);
    await waitForOutcome(app.session, updateMessages.ready);
    assert.match(readFileSync(backup, 'utf8'), /Brechó da Lu/);
    const stored = await storedKeys(app.session);
    const pid = app.pid();
    const installAt = Date.now();
    await click(app.session, '#desktop-update-now');

    // The same process becomes the new version once the window has closed.
    const started = path.join(versions(), newer, 'quintara');
    await waitFor(() => readlinkSync(`/proc/${pid}/exe`) === started, 30_000, 'the new version to start');
    assert.equal(current(), `versions/${newer}`);
    assert.deepEqual(readdirSync(versions()).sort(), [described, newer].sort(), 'the previous version is kept');
    await e2e.closeWindowOf(pid);
    await app.end();

    const again = await launchInstalled();
    await click(again.session, '#desktop-account-toggle');
    await waitForText(again.session, '#desktop-account-version', newer);
    const now = await storedKeys(again.session);
    for (const [key, text] of Object.entries(stored)) assert.equal(now[key], text, key);
    const { snapshots } = await listedSnapshots(again.session);
    assert.equal(snapshots.length, 1);
    assert.equal(snapshots[0].businesses, 3);
    assert.ok(Date.parse(snapshots[0].takenAt) >= installAt, 'the snapshot was taken at the install');
  });
});
