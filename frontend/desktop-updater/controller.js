// The update controller: one update attempt, from the check to the start of the new version, as
// a state machine. It shows nothing; after every change it hands its state record to `notify`.

export const CHECK_LIMIT_MS = 15000;
export const DOWNLOAD_LIMIT_MS = 180000;

export const updateMessages = Object.freeze({
  disabled: "O canal de atualizações ainda não foi publicado. A publicação está desativada para validação.",
  checking: "Verificando atualizações…",
  current: "Você já está usando a versão mais recente.",
  available: "Uma nova versão está disponível. Nada será instalado sem sua confirmação.",
  noNotes: "Sem descrição de melhorias.",
  backup: "Salve um backup de segurança para continuar. Cancelar o salvamento não inicia o download.",
  backupNotSaved: "O backup não foi salvo. A atualização não foi iniciada.",
  downloading: "Baixando e verificando o pacote assinado…",
  ready:
    "Download concluído e assinatura verificada. Ao instalar, o aplicativo será fechado. Seus dados permanecerão no perfil atual.",
  installing: "Instalando a nova versão. O aplicativo será reaberto quando terminar.",
  installed:
    "A nova versão foi instalada e está sendo aberta. Se ela não abrir, a versão anterior continua disponível.",
  cancelledInFlight:
    "Atualização cancelada. Nenhuma instalação foi iniciada; uma transferência em curso pode levar alguns instantes para terminar.",
  postponed: "Atualização adiada. Nada foi instalado.",
  signature: "A assinatura da atualização não pôde ser validada. Nenhuma instalação foi iniciada.",
  backupFailed:
    "Não foi possível salvar o backup de segurança. Verifique o local e o espaço disponível. A atualização não foi iniciada.",
  installFailed:
    "Não foi possível abrir ou concluir o instalador. Reabra o aplicativo e confira a versão antes de tentar novamente.",
  checkFailed: "Não foi possível verificar atualizações. Confira a conexão com a internet e tente novamente.",
  downloadFailed:
    "Não foi possível concluir a atualização. Confira a conexão e tente novamente. Nenhuma instalação foi confirmada pelo aplicativo.",
});

const signaturePattern = /signature|minisign|public.?key|pubkey|signed.version/i;

/**
 * The sentence for a failure of `operation` ("check", "backup", "download" or "install").
 * @param {unknown} error
 * @param {string} operation
 */
export function failureMessage(error, operation) {
  const record = /** @type {{userMessage?: unknown, message?: unknown}} */ (
    error !== null && typeof error === "object" ? error : {}
  );
  if (typeof record.userMessage === "string" && record.userMessage) return record.userMessage;
  const text = typeof record.message === "string" ? record.message : String(error);
  if (signaturePattern.test(text)) return updateMessages.signature;
  if (operation === "backup") return updateMessages.backupFailed;
  if (operation === "install") return updateMessages.installFailed;
  if (operation === "check") return updateMessages.checkFailed;
  return updateMessages.downloadFailed;
}

/**
 * @typedef {{version: string, body?: string, download: Function, install: Function, close: Function}} UpdateHandle
 * @typedef {{
 *   phase: string, working: boolean, message: string, version: string | null, notes: string,
 *   downloaded: number, total: number | null, percent: number | null
 * }} UpdateState
 * @typedef {{
 *   api: {check: (options: {timeout: number}) => Promise<UpdateHandle | null | undefined>,
 *         saveBackup: (content: string) => Promise<boolean>},
 *   safety: {assertIdle: () => void, prepareBackup: () => {content: string, fingerprint: string},
 *            assertUnchanged: (fingerprint: string) => void},
 *   notify?: (state: UpdateState) => void,
 *   enabled?: boolean
 * }} ControllerOptions
 */

/** @param {ControllerOptions} options */
export function UpdateController({ api, safety, notify = () => {}, enabled = false }) {
  /** @type {UpdateState} */
  let state = Object.freeze({
    phase: "idle",
    working: false,
    message: "",
    version: null,
    notes: "",
    downloaded: 0,
    total: null,
    percent: null,
  });
  let serial = 0;
  /** @type {UpdateHandle | null} */
  let update = null;
  let inFlight = false;
  /** @type {string | null} */
  let backupFingerprint = null;

  /** @param {Partial<UpdateState>} values */
  function emit(values) {
    state = Object.freeze({ ...state, ...values });
    notify(state);
  }

  /** @param {UpdateHandle | null} handle */
  async function release(handle) {
    if (!handle) return;
    try {
      await handle.close();
    } catch {
      // Closing is best effort: the service forgets the handle with the application anyway.
    }
  }

  async function check() {
    if (inFlight) return;
    serial += 1;
    const mine = serial;
    inFlight = true;
    try {
      safety.assertIdle();
      if (!enabled) {
        emit({ phase: "disabled", message: updateMessages.disabled });
        return;
      }
      const previous = update;
      update = null;
      void release(previous);
      emit({ phase: "checking", working: true, version: null, notes: "", message: updateMessages.checking });
      const offered = await api.check({ timeout: CHECK_LIMIT_MS });
      if (serial !== mine) {
        await release(offered ?? null);
        return;
      }
      update = offered ?? null;
      safety.assertIdle();
      if (!update) {
        emit({ phase: "current", message: updateMessages.current });
      } else {
        emit({
          phase: "available",
          version: update.version,
          notes: update.body ? update.body : updateMessages.noNotes,
          message: updateMessages.available,
        });
      }
    } catch (error) {
      if (serial === mine) {
        const pending = update;
        update = null;
        await release(pending);
        emit({ phase: "error", message: failureMessage(error, "check") });
      }
    } finally {
      inFlight = false;
      emit({ working: false });
    }
  }

  async function download() {
    if (inFlight || state.phase !== "available" || !update) return;
    const mine = serial;
    const handle = update;
    inFlight = true;
    let stage = "backup";
    try {
      safety.assertIdle();
      const snapshot = safety.prepareBackup();
      emit({ phase: "backup", working: true, message: updateMessages.backup });
      const saved = await api.saveBackup(snapshot.content);
      if (serial !== mine) return;
      if (!saved) {
        emit({ phase: "available", message: updateMessages.backupNotSaved });
        return;
      }
      safety.assertUnchanged(snapshot.fingerprint);
      backupFingerprint = snapshot.fingerprint;
      stage = "download";
      emit({
        phase: "downloading",
        downloaded: 0,
        total: null,
        percent: null,
        message: updateMessages.downloading,
      });
      let downloaded = 0;
      /** @type {number | null} */
      let total = null;
      await handle.download(
        /** @param {{event: string, data?: {contentLength?: number, chunkLength?: number}}} progress */
        (progress) => {
          if (serial !== mine) return;
          if (progress.event === "Started") {
            const length = progress.data?.contentLength;
            total = length ? length : null;
          } else if (progress.event === "Progress") {
            downloaded += progress.data?.chunkLength ?? 0;
          }
          const percent = total ? Math.min(100, Math.floor((downloaded / total) * 100)) : null;
          emit({ downloaded, total, percent });
        },
        { timeout: DOWNLOAD_LIMIT_MS },
      );
      if (serial !== mine) return;
      safety.assertUnchanged(snapshot.fingerprint);
      emit({ phase: "ready", percent: 100, message: updateMessages.ready });
    } catch (error) {
      if (serial === mine) {
        emit({ phase: "error", message: failureMessage(error, stage) });
        update = null;
        await release(handle);
      }
    } finally {
      if (serial !== mine) await release(handle);
      inFlight = false;
      emit({ working: false });
    }
  }

  async function install() {
    if (inFlight || state.phase !== "ready" || !update) return;
    inFlight = true;
    try {
      safety.assertUnchanged(/** @type {string} */ (backupFingerprint));
      emit({ phase: "installing", working: true, message: updateMessages.installing });
      await update.install({ restartAfterInstall: true });
      emit({ phase: "installed", message: updateMessages.installed });
    } catch (error) {
      emit({ phase: "error", message: failureMessage(error, "install") });
    } finally {
      inFlight = false;
      emit({ working: false });
    }
  }

  function cancel() {
    if (state.phase === "installing" || state.phase === "installed") return false;
    serial += 1;
    const forgotten = update;
    update = null;
    backupFingerprint = null;
    emit({
      phase: "cancelled",
      message: inFlight ? updateMessages.cancelledInFlight : updateMessages.postponed,
    });
    if (!inFlight) void release(forgotten);
    return true;
  }

  return Object.freeze({
    check,
    download,
    install,
    cancel,
    get state() {
      return state;
    },
    get pending() {
      return update !== null;
    },
  });
}
