// The maximal installation the state rules allow (20 businesses, every list at 10,000 records) in
// the real application under Xvfb: its backup exported by the page's own button, saved through the
// real save dialog, and restored from that file through the page's file input and question.
// Prints the sizes, the times, and the peak resident memory of the UI process during save_backup
// (goal: at most 3 times the text) and of the web process during the restore (goal: at most 4
// times the file), each also over the process's resting size measured just before, in this run.
//
//   node bench/maximal-installation.bench.js      (needs about 6 GB of memory and some minutes)
//
// Making the file takes minutes: with QUINTARA_MAXIMAL_BACKUP=<path>, an existing file there is
// restored without exporting again (the save's figures are then not printed), and a missing one
// is saved there and kept for the next run.

import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { build } from 'esbuild';
import { dialogLocale, dialogsOf } from '../tests/e2e/dialogs.js';
import { createRunner, processTree, repoRoot, waitFor } from '../tests/e2e/harness.js';

const ROOT = 'quintara-comercial-v1';
const runner = createRunner();
const dialogs = dialogsOf(runner);

const kib = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const mb = (bytes) => `${(bytes / 1e6).toFixed(0)} MB`;

// The web process runs inside the sandbox's own processes, below the UI process.
function webProcessOf(uiPid) {
  return processTree(uiPid).find(({ name }) => name.startsWith('WebKitWebProces'))?.pid;
}

async function inPage(app, script, args = []) {
  await app.session.setTimeouts({ script: 1_800_000 });
  return app.session.send('POST', '/execute/sync', { script, args }, 1_805_000);
}

async function waitForToast(app, text) {
  return waitFor(
    async () => (await app.session.executeScript('return document.querySelector("#toast:not([hidden])")?.textContent.trim() ?? null;')) === text,
    1_800_000,
    `the toast "${text}"`,
    250,
  );
}

function measuring(pid) {
  const resting = kib(pid, 'VmRSS');
  try {
    // Writing 5 resets VmHWM to the current resident size (Linux 4.0 and later).
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
  } catch {
    // Without it the peak counts from the process's start, which only overstates it.
  }
  return { resting, peak: () => kib(pid, 'VmHWM') };
}

await runner.start();
try {
  const work = runner.tempFolder('quintara-maximal-');
  const kept = process.env.QUINTARA_MAXIMAL_BACKUP ? path.resolve(process.env.QUINTARA_MAXIMAL_BACKUP) : null;
  const file = kept ?? path.join(work, 'Quintara-maximal.json');
  const reused = kept !== null && existsSync(kept);
  const app = await runner.launch({ env: dialogLocale });
  await app.waitForLoad();
  const generator = await build({
    entryPoints: [path.join(repoRoot, 'bench', 'state-generator.js')],
    bundle: true,
    format: 'iife',
    globalName: 'StateGenerator',
    write: false,
    logLevel: 'error',
  });
  await inPage(app, `${generator.outputFiles[0].text}; globalThis.StateGenerator = StateGenerator;`);
  await inPage(
    app,
    `const root = arguments[0];
     const store = Quintara.createBusinessStore(quintaraStorage, root, QuintaraProfile.seed);
     store.load();
     for (let n = 2; n <= 20; n += 1) store.create('Padaria Exemplo ' + n);
     const maximal = StateGenerator.maximalState();
     for (const [n, row] of store.list().entries()) {
       store.activate(row.id);
       maximal.settings.business = n === 0 ? 'Meu negócio' : row.name;
       store.save(maximal);
     }
     store.activate('primary');`,
    [ROOT],
  );
  // The page opens the installation as a user would find it.
  await app.session.executeScript('location.reload();');
  await app.waitForLoad();

  const ui = app.pid();
  if (reused) {
    console.log(`maximal installation: 20 businesses, every list at 10,000; backup file ${mb(statSync(file).size)} (kept from an earlier run)`);
  } else {
    const host = measuring(ui);
    const start = performance.now();
    await app.session.executeScript('document.querySelector(".header-backup").click();');
    // The page prepares some 700 MB and the host checks them before the dialog opens.
    await waitFor(
      async () => {
        const failed = await app.session.executeScript('return document.querySelector("#toast.error:not([hidden]), #toast:not([hidden])")?.textContent ?? null;');
        if (failed) throw new Error(`the export stopped: ${failed}`);
        return (await dialogs.xdotool('search', '--onlyvisible', '--name', '^Salvar backup').catch(() => '')) || null;
      },
      1_800_000,
      'the save dialog',
      500,
    );
    await dialogs.typeInSaveDialog(file);
    await waitForToast(app, 'Backup de todos os negócios salvo.');
    const saveMs = performance.now() - start;
    const hostPeak = host.peak();
    const saved = statSync(file).size;
    console.log(`maximal installation: 20 businesses, every list at 10,000; backup file ${mb(saved)}`);
    console.log(`  export + save through the dialog: ${(saveMs / 1000).toFixed(1)} s`);
    console.log(
      `  UI process during save_backup: peak ${mb(hostPeak * 1024)} = ${((hostPeak * 1024) / saved).toFixed(2)} × the text ` +
        `(goal ≤ 3); over its resting ${mb(host.resting * 1024)}: ${(((hostPeak - host.resting) * 1024) / saved).toFixed(2)} ×`,
    );
  }
  const size = statSync(file).size;

  const web = webProcessOf(ui);
  const page = measuring(web);
  const start = performance.now();
  const input = await app.session.find('#import-file');
  await app.session.executeScript('document.getElementById("import-file").hidden = false;');
  await input.sendKeys(file);
  await waitFor(() => app.session.find('#desktop-restore-confirm[open]'), 1_800_000, 'the restore question', 250);
  await app.session.executeScript('document.getElementById("desktop-restore-accept").click();');
  await waitForToast(app, 'Backup completo restaurado: 20 negócios.');
  const restoreMs = performance.now() - start;
  const webPeak = page.peak();

  console.log(`  restore from the file: ${(restoreMs / 1000).toFixed(1)} s`);
  console.log(
    `  web process during the restore: peak ${mb(webPeak * 1024)} = ${((webPeak * 1024) / size).toFixed(2)} × the file ` +
      `(goal ≤ 4); over its resting ${mb(page.resting * 1024)}: ${(((webPeak - page.resting) * 1024) / size).toFixed(2)} ×`,
  );
  await app.end();
} finally {
  await runner.stop();
}
