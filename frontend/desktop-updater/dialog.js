// The update dialog module: the application menu in place of the header's avatar, the update
// card on the Custos screen and the modal update dialog, all drawn from the controller's state.
// Everything is built with DOM calls, so no text ever passes through markup.
import { UpdateController } from './controller.js';
import { createDataSafety } from './safety.js';

export const dialogTexts = Object.freeze({
  loading: 'Consultando…',
  unavailable: 'Não foi possível consultar',
  idleStatus: 'Verifique quando desejar. A instalação sempre pede confirmação.',
  menuName: 'Menu do aplicativo',
  // The button shows the initials; a name that starts with what is shown lets a voice say it.
  menuLabel: 'QU, menu do aplicativo',
  check: 'Verificar atualizações',
  checking: 'Verificando…',
  cannotOpen: 'Não foi possível abrir a confirmação. Nenhuma atualização foi instalada.',
  downloadingFallback: 'Baixando…',
});

const SVG = 'http://www.w3.org/2000/svg';
const ICON_PATHS = {
  refresh: ['M20 11a8 8 0 0 0-14.6-4.5', 'M4 4v4h4', 'M4 13a8 8 0 0 0 14.6 4.5', 'M20 20v-4h-4'],
  'check-circle': ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M8 12.5l3 3 5-6'],
};

/**
 * @param {{
 *   window: any,
 *   service: {check: Function, installedVersion: () => Promise<string>},
 *   bridge: {saveBackup: (content: string) => Promise<boolean>},
 *   enabled: boolean,
 *   safety?: ReturnType<typeof createDataSafety>
 * }} options
 */
export function startDesktopUpdater({ window, service, bridge, enabled, safety = createDataSafety(window) }) {
  const document = window.document;
  /** @type {HTMLDialogElement | null} */
  let dialog = null;
  let installedVersion = dialogTexts.loading;
  let versionLoaded = false;
  /** @type {Promise<void> | null} */
  let versionRequest = null;

  /** @param {string} tag @param {Record<string, string>} [attributes] @param {(Node | string)[]} [children] */
  function el(tag, attributes = {}, children = []) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    node.append(...children);
    return node;
  }

  /** @param {keyof typeof ICON_PATHS} name */
  function icon(name) {
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('class', `icon desktop-icon-${name}`);
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    for (const d of ICON_PATHS[name]) {
      const path = document.createElementNS(SVG, 'path');
      path.setAttribute('d', d);
      svg.append(path);
    }
    return svg;
  }

  const controller = UpdateController({
    api: { check: (options) => service.check(options), saveBackup: (content) => bridge.saveBackup(content) },
    safety,
    notify: (state) => render(state),
    enabled,
  });

  // The installed version ---------------------------------------------------------------------

  function showVersion() {
    for (const id of ['desktop-installed-version', 'desktop-account-version']) {
      const node = document.getElementById(id);
      if (node) node.textContent = installedVersion;
    }
    const badge = document.getElementById('desktop-account-version-badge');
    if (badge)
      badge.textContent = versionLoaded
        ? `v${installedVersion}`
        : installedVersion === dialogTexts.loading
          ? '…'
          : '—';
  }

  function requestVersion() {
    if (versionRequest) return versionRequest;
    versionRequest = (async () => {
      try {
        const text = await service.installedVersion();
        versionLoaded = typeof text === 'string' && text !== '';
        installedVersion = versionLoaded ? text : dialogTexts.unavailable;
      } catch {
        versionLoaded = false;
        installedVersion = dialogTexts.unavailable;
      }
      versionRequest = null;
      showVersion();
      render(controller.state);
    })();
    return versionRequest;
  }

  // The application menu ----------------------------------------------------------------------

  /** @type {HTMLElement | null} */
  let wrapper = null;
  /** @type {HTMLElement | null} */
  let panel = null;
  /** @type {HTMLButtonElement | null} */
  let toggle = null;

  const menuOpen = () => Boolean(panel && !panel.hidden);

  function placeMenu() {
    if (!panel || !toggle || panel.hidden) return;
    const gap = 12;
    const width = Math.min(344, window.innerWidth - 24);
    const box = toggle.getBoundingClientRect();
    const top = Math.min(box.bottom + gap, Math.max(gap, window.innerHeight - 180));
    const left = Math.max(gap, Math.min(box.right - width, window.innerWidth - width - gap));
    panel.style.width = `${width}px`;
    panel.style.top = `${top}px`;
    panel.style.left = `${left}px`;
    panel.style.maxHeight = `${Math.max(0, window.innerHeight - top - gap)}px`;
  }

  /** @param {boolean} open @param {boolean} [refocus] */
  function setMenu(open, refocus = false) {
    if (!panel || !toggle) return;
    panel.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
    if (open) {
      placeMenu();
      if (!versionLoaded) void requestVersion();
    } else if (refocus) {
      toggle.focus();
    }
  }

  function mountAccountMenu() {
    const avatar = document.querySelector('.app-header .avatar, .header-actions .avatar');
    if (!avatar || document.getElementById('desktop-account')) return;
    toggle = /** @type {HTMLButtonElement} */ (
      el(
        'button',
        {
          type: 'button',
          id: 'desktop-account-toggle',
          class: 'avatar',
          'aria-label': dialogTexts.menuLabel,
          title: dialogTexts.menuName,
          'aria-expanded': 'false',
          'aria-controls': 'desktop-account-menu',
        },
        ['QU'],
      )
    );
    wrapper = el('div', { id: 'desktop-account' }, [toggle]);
    avatar.replaceWith(wrapper);
    const label = el('span', { id: 'desktop-account-check-label' }, [dialogTexts.check]);
    const check = el(
      'button',
      { type: 'button', id: 'desktop-account-update-check', class: 'desktop-check' },
      [icon('refresh'), label],
    );
    check.addEventListener('click', () => void controller.check());
    panel = el(
      'section',
      { id: 'desktop-account-menu', role: 'region', 'aria-label': dialogTexts.menuName },
      [
        el('div', { class: 'desktop-account-head' }, [
          el('div', {}, [
            el('p', { class: 'desktop-account-title' }, ['Quintara Desktop']),
            el('p', {}, ['Informações do aplicativo']),
          ]),
          el('span', { id: 'desktop-account-version-badge', class: 'desktop-badge', 'aria-hidden': 'true' }, [
            '…',
          ]),
        ]),
        el('p', { class: 'desktop-account-version-row' }, [
          icon('check-circle'),
          el('span', {}, [
            'Versão instalada: ',
            el('strong', { id: 'desktop-account-version' }, [installedVersion]),
          ]),
        ]),
        el('h2', { class: 'desktop-account-heading' }, [icon('refresh'), 'Atualizações']),
        el('p', {}, ['Consulte novas versões e melhorias. Você decide quando instalar.']),
        check,
        el('p', { id: 'desktop-account-update-status', class: 'desktop-status', 'aria-live': 'polite' }),
      ],
    );
    panel.hidden = true;
    document.body.append(panel);
    toggle.addEventListener('click', () => setMenu(!menuOpen()));
    document.addEventListener('click', (event) => {
      const target = /** @type {Node} */ (event.target);
      if (menuOpen() && !wrapper?.contains(target) && !panel?.contains(target)) setMenu(false);
    });
    document.addEventListener('focusin', (event) => {
      const target = /** @type {Node} */ (event.target);
      if (menuOpen() && !wrapper?.contains(target) && !panel?.contains(target)) setMenu(false);
    });
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && menuOpen()) {
        event.preventDefault();
        setMenu(false, true);
      }
    });
    window.addEventListener('resize', placeMenu);
    document.addEventListener('scroll', placeMenu, true);
    render(controller.state);
  }

  // The card on the Custos screen -------------------------------------------------------------

  function mount() {
    const main = document.getElementById('main');
    if (!main || window.location.hash !== '#settings' || document.getElementById('desktop-update-card'))
      return;
    const check = el('button', { type: 'button', id: 'desktop-update-check', class: 'button primary' }, [
      dialogTexts.check,
    ]);
    check.addEventListener('click', () => void controller.check());
    main.append(
      el('section', { id: 'desktop-update-card', class: 'panel desktop-update-card' }, [
        el('h2', {}, ['Atualizações do aplicativo']),
        el('p', {}, [
          'Versão instalada: ',
          el('strong', { id: 'desktop-installed-version' }, [installedVersion]),
        ]),
        el('p', { id: 'desktop-update-status', class: 'desktop-status', 'aria-live': 'polite' }),
        check,
        el('p', { class: 'desktop-update-tip' }, [
          'Antes de instalar, conclua seus lançamentos e salve um backup de segurança. Seus dados permanecem neste computador.',
        ]),
      ]),
    );
    render(controller.state);
  }

  // The update dialog -------------------------------------------------------------------------

  function ensureDialog() {
    if (dialog) return dialog;
    setMenu(false);
    const later = el('button', { type: 'button', id: 'desktop-update-later', class: 'button' }, ['Depois']);
    const now = el('button', { type: 'button', id: 'desktop-update-now', class: 'button primary' }, [
      'Atualizar agora',
    ]);
    const progress = /** @type {HTMLProgressElement} */ (
      el('progress', { id: 'desktop-update-progress', max: '100' })
    );
    progress.hidden = true;
    const created = /** @type {HTMLDialogElement} */ (
      el('dialog', { id: 'desktop-update-dialog', 'aria-labelledby': 'desktop-update-title' }, [
        el('h2', { id: 'desktop-update-title' }, ['Atualização do Quintara']),
        el('p', { id: 'desktop-update-version' }),
        el('div', { id: 'desktop-update-notes' }),
        el('p', { id: 'desktop-update-message', 'aria-live': 'polite' }),
        progress,
        el('div', { id: 'desktop-update-actions' }, [later, now]),
      ])
    );
    later.addEventListener('click', () => controller.cancel());
    now.addEventListener('click', () => {
      if (controller.state.phase === 'ready') void controller.install();
      else void controller.download();
    });
    created.addEventListener('cancel', (event) => {
      event.preventDefault();
      controller.cancel();
    });
    document.body.append(created);
    try {
      created.showModal();
    } catch (error) {
      created.remove();
      throw error;
    }
    dialog = created;
    later.focus();
    return created;
  }

  function closeDialog() {
    if (!dialog) return;
    const closing = dialog;
    dialog = null;
    if (closing.open) closing.close();
    closing.remove();
  }

  /** @param {import('./controller.js').UpdateState} state */
  function render(state) {
    const status = state.message || dialogTexts.idleStatus;
    for (const id of ['desktop-update-status', 'desktop-account-update-status']) {
      const node = document.getElementById(id);
      if (node) node.textContent = status;
    }
    const blocked = state.working || controller.pending;
    for (const id of ['desktop-update-check', 'desktop-account-update-check']) {
      const node = /** @type {HTMLButtonElement | null} */ (document.getElementById(id));
      if (node) node.disabled = blocked;
    }
    if (panel) {
      panel.dataset.phase = state.phase;
      panel.setAttribute('aria-busy', String(state.phase === 'checking'));
    }
    const label = document.getElementById('desktop-account-check-label');
    if (label) label.textContent = state.phase === 'checking' ? dialogTexts.checking : dialogTexts.check;

    if (state.phase === 'checking' || state.phase === 'idle') return;
    if (['cancelled', 'current', 'disabled'].includes(state.phase)) {
      closeDialog();
      return;
    }
    if (state.phase === 'error' && !dialog) return;
    let box;
    try {
      box = ensureDialog();
    } catch {
      controller.cancel();
      const card = document.getElementById('desktop-update-status');
      if (card) card.textContent = dialogTexts.cannotOpen;
      return;
    }
    const find = (/** @type {string} */ id) => /** @type {HTMLElement} */ (box.querySelector(`#${id}`));
    find('desktop-update-version').textContent = state.version
      ? `Versão instalada: ${installedVersion} · Nova versão: ${state.version}`
      : `Versão instalada: ${installedVersion}`;
    find('desktop-update-notes').textContent = state.notes;
    const progress = /** @type {HTMLProgressElement} */ (find('desktop-update-progress'));
    let message = state.message;
    if (state.phase === 'downloading') {
      progress.hidden = false;
      if (state.percent === null) progress.removeAttribute('value');
      else progress.value = state.percent;
      const amount =
        state.percent === null ? `${Math.round(state.downloaded / 1024)} KB recebidos` : `${state.percent}%`;
      message = `${state.message || dialogTexts.downloadingFallback} ${amount}`;
    } else {
      progress.hidden = true;
    }
    find('desktop-update-message').textContent = message;
    const now = /** @type {HTMLButtonElement} */ (find('desktop-update-now'));
    now.textContent = state.phase === 'ready' ? 'Instalar atualização' : 'Atualizar agora';
    now.hidden = state.phase !== 'available' && state.phase !== 'ready';
    now.disabled = state.working;
    /** @type {HTMLButtonElement} */ (find('desktop-update-later')).disabled =
      state.phase === 'installing' || state.phase === 'installed';
  }

  // Start -------------------------------------------------------------------------------------

  showVersion();
  void requestVersion();
  mountAccountMenu();
  const main = document.getElementById('main');
  if (main) new window.MutationObserver(() => mount()).observe(main, { childList: true });
  window.addEventListener('hashchange', () => mount());
  mount();
  return Object.freeze({ controller, render: () => render(controller.state) });
}
