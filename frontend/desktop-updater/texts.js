// The sentences of the application menu, the update card and the update dialog. The controller's
// own sentences (what happened to an attempt) live beside its rules in controller.js.
export const dialogTexts = Object.freeze({
  loading: "Consultando…",
  unavailable: "Não foi possível consultar",
  idleStatus: "Verifique quando desejar. A instalação sempre pede confirmação.",
  menuName: "Menu do aplicativo",
  // The button shows the initials; a name that starts with what is shown lets a voice say it.
  menuLabel: "QU, menu do aplicativo",
  check: "Verificar atualizações",
  checking: "Verificando…",
  cannotOpen: "Não foi possível abrir a confirmação. Nenhuma atualização foi instalada.",
  downloadingFallback: "Baixando…",
  cardTitle: "Atualizações do aplicativo",
  cardTip:
    "Antes de instalar, conclua seus lançamentos e salve um backup de segurança. Seus dados permanecem neste computador.",
  dialogTitle: "Atualização do Quintara",
  later: "Depois",
  now: "Atualizar agora",
  install: "Instalar atualização",
});
