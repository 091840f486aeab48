// The update menu in the real application: the installed version comes from the native updater
// service, and a check goes to it and back. This build carries no channel key, so the check ends
// with the check sentence and never offers anything.

import { test } from 'node:test';
import { useApp } from './harness.js';
import { click, launchLoaded, waitForText } from './page-actions.js';

const e2e = useApp();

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
