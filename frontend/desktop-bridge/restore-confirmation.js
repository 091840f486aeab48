// The restore confirmation: a modal dialog in the page's top layer, built anew for each question
// and removed when it closes. The message is only ever set as text, each name it isolated in
// its own <bdi> so that a right-to-left name cannot reverse the question around it.

import { setIsolatedText } from '../app/message-line.js';

export const maxMessageLength = 10_000;

/**
 * Builds the closed dialog with `message` in it.
 * @param {Document} document
 * @param {string} message
 * @returns {{dialog: HTMLDialogElement, cancel: HTMLButtonElement}}
 */
export function buildRestoreConfirmation(document, message) {
  /**
   * @template {keyof HTMLElementTagNameMap} K
   * @param {K} tag
   * @param {Partial<HTMLElementTagNameMap[K]>} [properties]
   * @returns {HTMLElementTagNameMap[K]}
   */
  const element = (tag, properties = {}) => Object.assign(document.createElement(tag), properties);

  const dialog = element('dialog', { id: 'desktop-restore-confirm' });
  dialog.setAttribute('aria-labelledby', 'desktop-restore-title');
  dialog.setAttribute('aria-describedby', 'desktop-restore-message');

  const head = element('div', { className: 'dialog-head' });
  const titleBlock = element('div');
  titleBlock.append(
    element('span', { className: 'eyebrow', textContent: 'BACKUP' }),
    element('h2', { id: 'desktop-restore-title', textContent: 'Restaurar backup?' }),
  );
  head.append(titleBlock);

  const cancel = element('button', {
    type: 'button',
    className: 'button',
    id: 'desktop-restore-cancel',
    textContent: 'Cancelar',
    autofocus: true,
  });
  const accept = element('button', {
    type: 'button',
    className: 'button primary',
    id: 'desktop-restore-accept',
    textContent: 'Confirmar',
  });
  cancel.addEventListener('click', () => dialog.close('cancel'));
  accept.addEventListener('click', () => dialog.close('confirm'));

  const actions = element('div', { className: 'desktop-restore-actions' });
  actions.append(cancel, accept);
  const body = element('div', { className: 'desktop-restore-body' });
  const text = element('p', { id: 'desktop-restore-message' });
  setIsolatedText(text, message);
  body.append(text, actions);

  dialog.append(head, body);
  // Escape closes it like "Cancelar", with a return value the answer can rely on.
  dialog.addEventListener('cancel', (event) => {
    event.preventDefault();
    dialog.close('cancel');
  });
  return { dialog, cancel };
}
