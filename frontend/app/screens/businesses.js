// The businesses kept side by side: the identity button in the header, the list of
// businesses, adding one, and customising the current one's name and logo.

import { button, html, name as nameMarkup } from "../builders.js";
import { drawChanged } from "../draw.js";
import { createLogoEditor } from "./logo.js";
import { changeOf } from "../change.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */

export const CREATE_BLOCKED = "Recupere os dados do negócio atual antes de criar outro.";
export const CUSTOMISED = "Personalização salva neste aplicativo.";

/**
 * The logo a business shows: its own when the field is present (empty means none).
 * @param {import("../../domain/types.js").Settings} settings
 * @param {string} [defaultLogo]
 */
export function businessLogoOf(settings, defaultLogo) {
  return Object.hasOwn(settings, "businessLogo") ? settings.businessLogo : (defaultLogo ?? "");
}

/**
 * The identity button's content: logo, name and the switch arrow.
 * @param {string} name
 * @param {string | undefined} logo
 */
export function identityContent(name, logo) {
  const image = logo && html`<img class="commerce-logo" src="${logo}" width="32" height="32" alt="Logo de ${name}">`;
  return html`${image}<span class="commerce-name">${nameMarkup(name)}</span><span class="business-switch-arrow" aria-hidden="true">⌄</span>`;
}

/**
 * Draws the business identity in the header and the document title. The skeleton's
 * placeholder becomes a button the first time; later renders update that button in place so
 * classes other modules added to it stay.
 * @param {import("../context.js").ScreenContext} ctx
 */
export function renderBusinessIdentity(ctx) {
  const { document } = ctx;
  const name = ctx.state.settings.business;
  let pill = /** @type {HTMLElement | null} */ (document.querySelector(".edition-pill"));
  if (!pill) return;
  if (pill.tagName !== "BUTTON") {
    const replacement = document.createElement("button");
    replacement.type = "button";
    replacement.className = pill.className;
    pill.replaceWith(replacement);
    pill = replacement;
  }
  pill.dataset.action = "businesses";
  pill.classList.add("business-customize");
  pill.title = "Meus negócios";
  pill.setAttribute("aria-label", `Meus negócios: ${name}`);
  pill.setAttribute("aria-haspopup", "dialog");
  drawChanged(pill, identityContent(name, businessLogoOf(ctx.state.settings, ctx.defaultBusinessLogo)));
  document.title = `Quintara · ${name}`;
}

/**
 * The markup of "Meus negócios" for the store's list.
 * @param {{id: string, name: string, active: boolean}[]} rows
 */
export function businessesList(rows) {
  const entries = rows.map((row) => {
    const side = row.active
      ? html`<span class="badge">Atual</span>`
      : html`<button type="button" class="button" data-action="business-use" data-id="${row.id}">Abrir</button>`;
    return html`<li class="business-entry${row.active ? " current" : ""}"><div class="business-entry-text"><strong>${nameMarkup(row.name)}</strong><small>${row.active ? "Em uso nesta janela" : "Cadastro separado"}</small></div>${side}</li>`;
  });
  return html`<p class="form-tip">Cada negócio tem produtos, vendas, clientes, caixa, custos e logo separados. Você alterna por aqui, sem trocar backups.</p><ul class="business-list">${entries}</ul><div class="business-actions">${button("Personalizar negócio atual", "business-edit", false, "edit")}${button("Adicionar negócio", "business-new", true, "plus")}</div><p class="hint business-note">Salvamento neste aplicativo. O botão Salvar backup inclui todos os negócios em um único JSON.</p><div class="form-foot"><button type="button" class="button" data-action="close">Fechar</button></div>`;
}

/** @param {ScreenContext} ctx */
export function businessesEditor(ctx) {
  ctx.show("Meus negócios", businessesList(ctx.businessStore.list()), "SUAS EMPRESAS");
}

/**
 * @param {ScreenContext} ctx
 * @param {string} id
 */
export function activateBusiness(ctx, id) {
  ctx.useBusiness(ctx.businessStore.activate(id));
}

/** @param {ScreenContext} ctx */
export function newBusinessEditor(ctx) {
  const current = nameMarkup(ctx.state.settings.business);
  ctx.openEditor({
    title: "Adicionar negócio",
    kicker: "NOVO CADASTRO",
    id: "business-new-form",
    body: html`${ctx.field("Nome do novo negócio", "business", "", "text", 'required maxlength="100" autocomplete="organization"')}<p class="form-tip full">O novo negócio começa vazio, com seus próprios produtos, clientes e caixa. Os dados de ${current} serão mantidos.</p><p class="form-line full">Depois de criar, use Personalizar negócio atual para escolher a logo.</p>`,
    submitLabel: "Criar negócio",
    submit: (input) => {
      if (ctx.storageProblem) throw new Error(CREATE_BLOCKED);
      ctx.useBusiness(ctx.businessStore.create(input.business));
    },
  });
}

/** @param {ScreenContext} ctx */
function businessFields(ctx) {
  const name = ctx.field(
    "Nome do comércio",
    "business",
    ctx.state.settings.business,
    "text",
    'required maxlength="100" autocomplete="organization"',
  );
  return html`${name}<div class="logo-editor full"><div id="business-logo-preview" class="logo-preview" role="group" aria-label="Prévia da logo"></div><div class="logo-controls"><button type="button" class="button" id="business-logo-choose">Escolher logo</button><input type="file" id="business-logo-file" accept="image/png,image/jpeg,image/webp" aria-label="Selecionar imagem da logo" hidden><button type="button" class="text-button" id="business-logo-remove">Remover logo</button><small class="hint">PNG, JPG ou WebP · até 5 MB</small></div></div><p id="business-logo-status" class="logo-status full" role="status" aria-live="polite"></p><p class="form-tip full">O nome e a logo ficam salvos somente neste aplicativo e acompanham seu backup. Outros clientes não veem esta alteração. A marca Quintara permanece no menu.</p>`;
}

/**
 * Opens "Personalizar meu negócio": name and logo, saved together.
 * @param {ScreenContext} ctx
 */
export function businessEditor(ctx) {
  const settings = ctx.state.settings;
  /** @type {ReturnType<typeof createLogoEditor> | null} */
  let logo = null;
  ctx.openEditor({
    title: "Personalizar meu negócio",
    kicker: "SEU NEGÓCIO",
    id: "business-form",
    body: businessFields(ctx),
    submitLabel: "Salvar personalização",
    submit: (input) => {
      logo?.assertReady();
      /** @type {{business: string, businessLogo?: string}} */
      const next = { business: input.business };
      if (logo?.chosen !== undefined) next.businessLogo = logo.chosen;
      return changeOf(["saveBusiness", next]);
    },
    message: CUSTOMISED,
  });
  // The logo's preview, file choice and preparation are one component with its own controls.
  logo = createLogoEditor({
    form: /** @type {HTMLFormElement} */ (ctx.document.getElementById("business-form")),
    rules: ctx.rules,
    chosen: Object.hasOwn(settings, "businessLogo") ? settings.businessLogo : undefined,
    defaultLogo: ctx.defaultBusinessLogo ?? "",
  });
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  businesses: (ctx) => businessesEditor(ctx),
  "business-use": (ctx, id) => activateBusiness(ctx, id),
  "business-edit": (ctx) => businessEditor(ctx),
  "business-new": (ctx) => newBusinessEditor(ctx),
};
