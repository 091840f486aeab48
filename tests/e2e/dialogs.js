// The system's own dialogs of the application (the save dialog, the message box), driven with
// xdotool as a user would. There is no window manager on the test display, so a dialog is given
// the keyboard by hand before keys are pressed in it.
//
//   import { dialogsOf, saveTitle } from './dialogs.js';
//   const { xdotool, focusDialog, typeInSaveDialog } = dialogsOf(e2e);   // e2e: useApp() or createRunner()

import { execFile } from "node:child_process";
import { waitFor } from "./harness.js";

export const saveTitle = "Salvar backup de todos os negócios";

// GTK's own dialogs, button labels and mnemonics follow the locale; the keys pressed in them are
// the English ones, so applications that open such dialogs are started in this locale.
export const dialogLocale = Object.freeze({ LANG: "C.UTF-8", LANGUAGE: "C", LC_ALL: "C.UTF-8" });

/** The helpers bound to the runner's display (read at each call: it is known once started). */
export function dialogsOf(runner) {
  /** Runs xdotool on the display; answers its output, trimmed; rejects when it fails. */
  function xdotool(...args) {
    return new Promise((resolve, reject) => {
      execFile(
        "xdotool",
        args,
        { env: { ...process.env, DISPLAY: runner.display }, timeout: 20_000 },
        (error, stdout) => (error ? reject(error) : resolve(stdout.trim())),
      );
    });
  }

  /** Waits for the visible window titled `title` and gives it the keyboard; answers its id. */
  async function focusDialog(title) {
    const id = await waitFor(
      async () => (await xdotool("search", "--onlyvisible", "--name", `^${title}$`)).split("\n")[0],
      20_000,
      `the window "${title}"`,
      100,
    );
    await xdotool("windowfocus", "--sync", id);
    return id;
  }

  /** Types `file` as the name in the save dialog titled `title` and accepts it. */
  async function typeInSaveDialog(file, title = saveTitle) {
    await focusDialog(title);
    await xdotool("key", "ctrl+a");
    await xdotool("type", "--delay", "5", file);
    await xdotool("key", "Return");
  }

  return { xdotool, focusDialog, typeInSaveDialog };
}
