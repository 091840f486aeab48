// The profile record of this build: the storage root, the presentation, the KPI icons and the
// welcome notice. Read by the page controller, the sidebar and the update safety.
// The rules document runs before this one, so its `seed` is already published.

export const profile = Object.freeze({
  key: "quintara-comercial-v1",
  presentation: "modern",
  kpiIcons: Object.freeze({
    "Entradas no período": "income",
    "Entradas totais": "income",
    "Saídas no período": "outgoing",
    Saídas: "outgoing",
    "Saldo do período": "wallet",
  }),
  seed: globalThis.Quintara?.seed,
  notice:
    "Comece em Custos para configurar seu negócio. Cadastre materiais, produtos e fichas. Seus dados ficam salvos neste aplicativo; exporte backups regularmente.",
});

globalThis.QuintaraProfile = profile;
