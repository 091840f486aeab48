// What the user reads when the key-value storage fails. The storage's own texts are never shown:
// the web engine's are English, and a failure is known here by its name alone, so every backend
// (the host's store, the web view's localStorage) speaks the same sentences.

export const STORAGE_FULL =
  'Não há espaço para salvar os dados neste computador. Libere espaço em disco e tente novamente.';
export const STORAGE_READ_ONLY =
  'Os dados deste computador estão abertos somente para leitura: a pasta de dados não pode ser gravada. ' +
  'Salve um backup para guardar uma cópia deles.';
export const STORAGE_BAD_TEXT =
  'Não foi possível salvar: um dos textos tem um caractere que não pode ser guardado. Digite o texto de novo.';
export const STORAGE_WRITE_FAILED =
  'Não foi possível salvar os dados neste computador. Tente novamente; se o problema continuar, salve um backup e abra o Quintara de novo.';
export const STORAGE_READ_FAILED =
  'Não foi possível ler os dados salvos neste computador. Feche o Quintara e abra-o de novo; se o problema continuar, restaure um backup.';
/** The one line the page shows while the stored data can only be read. */
export const STORAGE_READ_ONLY_STATUS =
  'Somente leitura: a pasta de dados deste computador não pode ser gravada, e nenhuma alteração será salva. ' +
  'O backup continua disponível.';

const byName = new Map([
  ['QuotaExceededError', STORAGE_FULL],
  ['NoModificationAllowedError', STORAGE_READ_ONLY],
  ['InvalidCharacterError', STORAGE_BAD_TEXT],
]);

/**
 * The failure as the page reports it: the same name (callers and tests tell failures apart by
 * it), a pt-BR sentence, and the original as its cause.
 * @param {unknown} failure
 * @param {'read' | 'write'} access
 */
export function storageFailure(failure, access) {
  const name = failure instanceof Error || failure instanceof DOMException ? failure.name : 'StorageError';
  const sentence = byName.get(name) ?? (access === 'write' ? STORAGE_WRITE_FAILED : STORAGE_READ_FAILED);
  const mapped = new DOMException(sentence, name === 'Error' ? 'StorageError' : name);
  Object.defineProperty(mapped, 'cause', { value: failure });
  return mapped;
}
