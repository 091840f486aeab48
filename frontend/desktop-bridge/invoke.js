// The one way this bridge reaches the host: the shell's invocation function, looked up at every
// call so that a page opened outside the desktop window fails plainly instead of hanging.

export const outsideDesktopMessage = 'Abra esta versão pelo aplicativo Quintara instalado neste computador.';

/**
 * Calls a native command. Resolves or rejects exactly as the shell's invocation does; without the
 * shell, rejects at once with an Error.
 * @param {string} command
 * @param {Record<string, unknown>} args
 * @returns {Promise<unknown>}
 */
export function invoke(command, args) {
  const shell = globalThis.quintaraShell;
  if (typeof shell?.invoke !== 'function') {
    return Promise.reject(new Error(outsideDesktopMessage));
  }
  return shell.invoke(command, args);
}
