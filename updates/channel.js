// The release channel of this build. The page reads only `enabled`; the address is the one the
// native updater is built with, and the rest documents the channel.
export const channel = Object.freeze({
  enabled: true,
  endpoint: 'https://updates.quintara.com.br/desktop/latest.json',
  mode: 'pilot',
  reason:
    'Canal de teste solicitado pelo usuário; a atualização nativa e a preservação real serão validadas no teste.',
});
