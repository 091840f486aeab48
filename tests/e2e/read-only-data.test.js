// The application on a data folder that cannot be written (a read-only mount, made in a private
// mount namespace so nothing outside the test sees it): an empty folder gets a message box that
// names it, and stored data opens for reading with a line saying so, while the backup still
// works. No text of the web engine or of SQLite reaches the page.

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { dialogLocale, dialogsOf } from "./dialogs.js";
import { binary, useApp, waitFor } from "./harness.js";
import { click, launchLoaded, submitRevenue, uiWaitMs, waitForText, waitForToast } from "./page-actions.js";

const e2e = useApp();
const { typeInSaveDialog } = dialogsOf(e2e);
const identifier = "br.com.quintara.desktop";

const FOLDER_TITLE = "Quintara: pasta de dados";
const FOLDER_TEXT = "O Quintara não consegue guardar seus dados neste computador.";
const READ_ONLY_STATUS =
  "Somente leitura: a pasta de dados deste computador não pode ser gravada, e nenhuma alteração será salva. " +
  "O backup continua disponível.";
const READ_ONLY =
  "Os dados deste computador estão abertos somente para leitura: a pasta de dados não pode ser gravada. " +
  "Salve um backup para guardar uma cópia deles.";
const SAVED_COSTS = "Custos atualizados. O histórico de vendas foi preservado.";
// Words of the engine's and SQLite's own messages; none may be shown to the user.
const foreignWords =
  /\b(attempt|readonly|read-only|database|unable|failed|error|denied|file system|sqlite|value must|please|invalid)\b/i;

/** Whether this user may make a private read-only mount (root, or a user namespace). */
function canMountReadOnly() {
  const probe = e2e.tempFolder("quintara-ro-probe-");
  const run = spawnSync("unshare", ["-m", "/bin/sh", "-c", `mount --bind -o ro "$0" "$0" && ! touch "$0/x"`, probe], {
    stdio: "ignore",
    timeout: 10_000,
  });
  return run.status === 0;
}

/** A program that mounts `folder` read-only in a mount namespace of its own, then runs the binary. */
function readOnlyWrapper(folder) {
  const wrapper = path.join(e2e.tempFolder("quintara-ro-wrapper-"), "quintara-read-only");
  writeFileSync(
    wrapper,
    "#!/bin/sh\n" +
      `exec unshare -m /bin/sh -c 'mount --bind -o ro "$1" "$1" || exit 97; shift; exec "$@"' ` +
      `read-only "${folder}" "${binary}" "$@"\n`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}

/** Every text the page shows, and the toast's, checked for the engine's and SQLite's words. */
async function assertOnlyPortuguese(session, step) {
  const shown = await session.executeScript(
    "return [document.body.innerText, document.getElementById('toast').textContent].join('\\n');",
  );
  assert.doesNotMatch(shown, foreignWords, `${step}: ${shown}`);
}

test("an empty data folder on a read-only mount gets a message box naming it, then the program ends", async (t) => {
  if (!canMountReadOnly()) {
    t.skip("this user cannot make a read-only mount");
    return;
  }
  const dataHome = e2e.tempFolder();
  const local = path.join(dataHome, identifier);
  mkdirSync(local);
  const run = await e2e.runDirect({ dataHome, program: readOnlyWrapper(local) });
  await run.waitForWindow();
  assert.deepEqual(await e2e.windowNames(run.pid), [FOLDER_TITLE]);
  assert.ok(run.stderr.includes(FOLDER_TEXT), run.stderr);
  assert.ok(run.stderr.includes(path.join(local, "WebView2")), run.stderr);
  await run.closeWindow();
  const { code } = await run.ended();
  assert.equal(code, 101);
});

test("stored data on a read-only mount opens for reading, says so, refuses changes in Portuguese and still saves a backup", async (t) => {
  if (!canMountReadOnly()) {
    t.skip("this user cannot make a read-only mount");
    return;
  }
  const dataHome = e2e.tempFolder();
  const writable = await launchLoaded(e2e, { dataHome });
  await submitRevenue(writable.session, "15000");
  await waitForToast(writable.session, SAVED_COSTS);
  await writable.closeWindow();

  const app = await launchLoaded(e2e, {
    dataHome,
    env: dialogLocale,
    program: readOnlyWrapper(path.join(dataHome, identifier)),
  });
  const { session } = app;
  await waitForText(session, "#storage-status", READ_ONLY_STATUS);
  assert.deepEqual(await session.executeScript("return quintaraStorage.isReadOnly();"), true);
  await assertOnlyPortuguese(session, "opened");

  // Changing the stored revenue is refused with the sentence, next to the form that stays open.
  await submitRevenue(session, "20000");
  await waitForText(session, "#editor #form-error", READ_ONLY);
  await assertOnlyPortuguese(session, "refused change");
  const direct = await session.executeScript(`
    try { quintaraStorage.setItem('e2e', 'x'); return 'stored'; }
    catch (e) { return { name: e.name, message: e.message }; }`);
  assert.deepEqual(direct, { name: "NoModificationAllowedError", message: READ_ONLY });

  await click(session, "#close-dialog");
  const file = path.join(e2e.tempFolder("quintara-ro-backup-"), "copia.json");
  await click(session, ".header-backup");
  await typeInSaveDialog(file);
  const backup = await waitFor(
    () => {
      try {
        return JSON.parse(readFileSync(file, "utf8"));
      } catch {
        return null;
      }
    },
    uiWaitMs,
    "the backup file",
  );
  assert.equal(backup.businesses[0].state.settings.revenue, 15000);
  await assertOnlyPortuguese(session, "after the backup");
});
