// Archiving closed periods as the user meets it: the dialog that proposes a cut-off, previews
// what moves and what stays, asks for a backup first and archives through the store; the
// Custos panel that opens it; the "Arquivado" mark of a read-only row; and the quiet line that
// names an archive year the reports could not read.

import { counted } from "../../domain/counts.js";
import { day, html } from "../builders.js";
import { draw } from "../draw.js";
import { EARLIEST_DATE, FieldError } from "../field-checks.js";
import { messageOf, remedyOf } from "../failure.js";
import { exportBackup } from "./backup.js";

/** @typedef {import("../context.js").ScreenAction} ScreenAction */
/** @typedef {import("../context.js").ScreenInput} ScreenInput */
/** @typedef {import("../context.js").ScreenContext} ScreenContext */
/** @typedef {import("../context.js").Rules} Rules */
/** @typedef {import("../context.js").BusinessState} BusinessState */

export const ARCHIVE_TITLE = "Arquivar períodos encerrados";
export const ARCHIVE_KICKER = "PERÍODOS ENCERRADOS";
export const OPEN_CREDIT_STAYS = "O fiado em aberto continua ativo";
export const BACKUP_FIRST =
  "Antes de arquivar, salve um backup de todos os negócios: se algo der errado, ele devolve tudo como está agora.";
export const ARCHIVED_LIMITS =
  "Os registros arquivados continuam nos relatórios do período, com a marca “Arquivado”, mas não podem mais ser editados, excluídos nem estornados e deixam de contar nas listas do negócio.";
export const ARCHIVED_DONE = "Períodos arquivados";
export const WITHOUT_BACKUP = "Arquivar sem um backup novo";
export const BACKUP_OR_TICK = `Salve um backup agora ou marque “${WITHOUT_BACKUP}” para arquivar.`;
export const BACKUP_SAVED_HERE = "Backup salvo. Agora você pode arquivar.";

// Each list's noun, and whether it is feminine: the words around a count agree with it.
/** @type {Readonly<Record<string, [string, string, boolean]>>} */
const NOUNS = Object.freeze({
  sales: ["venda", "vendas", true],
  cash: ["lançamento de caixa", "lançamentos de caixa", false],
  creditPayments: ["recebimento de fiado", "recebimentos de fiado", false],
});

/**
 * A word that agrees with the counts of a phrase: one record takes the singular, and the
 * feminine only when every record counted is a sale. `forms` is [masc. sing., fem. sing.,
 * masc. pl., fem. pl.]; no record at all reads "nenhum registro", masculine singular.
 * @param {Record<string, number>} counts
 * @param {[string, string, string, string]} forms
 */
export function agreeing(counts, [one, oneFeminine, many, manyFeminine]) {
  const lists = Object.keys(NOUNS).filter((list) => counts[list] > 0);
  const total = lists.reduce((sum, list) => sum + counts[list], 0);
  const feminine = lists.length > 0 && lists.every((list) => NOUNS[list][2]);
  if (total <= 1) return feminine ? oneFeminine : one;
  return feminine ? manyFeminine : many;
}

/** @type {[string, string, string, string]} */
const BEFORE = ["anterior", "anterior", "anteriores", "anteriores"];

/**
 * "a, b e c"
 * @param {string[]} parts
 */
function joined(parts) {
  return parts.length < 2 ? parts.join("") : `${parts.slice(0, -1).join(", ")} e ${parts[parts.length - 1]}`;
}

/**
 * The three lists' counts as one phrase, naming only the lists that have any.
 * @param {Record<string, number>} counts
 */
export function countsPhrase(counts) {
  const parts = Object.keys(NOUNS)
    .filter((list) => counts[list] > 0)
    .map((list) => counted(counts[list], NOUNS[list][0], NOUNS[list][1]));
  return parts.length ? joined(parts) : "nenhum registro";
}

/**
 * Why a cut-off cannot be archived before anything is computed: not a date, after today, or
 * before the last cut-off. "" when it can be previewed.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} cutoff
 * @param {string} today
 */
export function cutoffProblem(rules, state, cutoff, today) {
  const messages = rules.archiveMessages;
  if (!rules.validDate(cutoff) || cutoff > today) return messages.cutoff;
  if (cutoff < EARLIEST_DATE)
    return `Preencha “Arquivar o que for anterior a” com uma data a partir de ${day(EARLIEST_DATE)}.`;
  if (state.archive?.cutoff && cutoff < state.archive.cutoff) return messages.cutoffBefore;
  return "";
}

/**
 * The preview of a cut-off: what moves, year by year, what stays, and the open credit that stays.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} cutoff
 * @param {string} today
 */
export function previewMarkup(rules, state, cutoff, today) {
  const problem = cutoffProblem(rules, state, cutoff, today);
  if (problem) return html`<p class="archive-preview-problem">${problem}</p>`;
  const preview = rules.archivePreview(state, cutoff);
  const moving = Object.values(preview.moving).some((count) => count > 0);
  const openCredit =
    preview.openCredit === 0
      ? "nenhuma venda fiada anterior a essa data tem saldo pendente."
      : counted(
          preview.openCredit,
          "venda fiada anterior a essa data segue na conta do cliente até ser quitada.",
          "vendas fiadas anteriores a essa data seguem na conta dos clientes até serem quitadas.",
        );
  const credit = html`<p>${OPEN_CREDIT_STAYS}: ${openCredit}</p>`;
  if (!moving) return html`<p class="archive-preview-problem">${rules.archiveMessages.nothingToArchive}</p>${credit}`;
  const years = preview.byYear.map((row) => html`<li><strong>${row.year}</strong>: ${countsPhrase(row)}</li>`);
  const archived = agreeing(preview.moving, [
    "Será arquivado",
    "Será arquivada",
    "Serão arquivados",
    "Serão arquivadas",
  ]);
  const active = agreeing(preview.staying, [
    "Continua ativo",
    "Continua ativa",
    "Continuam ativos",
    "Continuam ativas",
  ]);
  return html`<p>${archived} <strong>${countsPhrase(preview.moving)}</strong> ${agreeing(preview.moving, BEFORE)} a ${day(cutoff)}:</p><ul class="archive-years">${years}</ul><p>${active}: ${countsPhrase(preview.staying)}.</p>${credit}`;
}

/**
 * @param {BusinessState} state
 * @param {string} cutoff
 * @param {string} today
 */
function cutoffField(state, cutoff, today) {
  const min = state.archive?.cutoff && html` min="${state.archive.cutoff}"`;
  return html`<div class="field full"><label for="archive-cutoff">Arquivar o que for anterior a</label><input id="archive-cutoff" name="cutoff" type="date" required value="${cutoff}" max="${today}"${min} data-input="archive-cutoff"><small class="hint">Sugestão: 1º de janeiro, ou o primeiro dia do mês que deixa cada lista abaixo da metade do limite.</small></div>`;
}

/**
 * The backup as a step of the dialog: "Arquivar" waits until a backup is saved from here, or
 * until the user says, by ticking the box, that the last one will do.
 */
function backupStep() {
  return html`<div class="full notice archive-backup"><p>${BACKUP_FIRST}</p><button type="button" class="button" data-action="archive-backup">Salvar backup agora</button><p id="archive-backup-status" class="form-tip" role="status"></p><label class="check"><input type="checkbox" id="archive-skip-backup" name="skipBackup" data-change="archive-skip-backup"> ${WITHOUT_BACKUP}</label></div>`;
}

/**
 * The dialog's body: the cut-off, its preview, the backup step and what archiving means.
 * @param {Rules} rules
 * @param {BusinessState} state
 * @param {string} cutoff
 * @param {string} today
 */
export function dialogBody(rules, state, cutoff, today) {
  const last =
    state.archive?.cutoff &&
    html`<p class="form-tip full">Último arquivamento: registros anteriores a ${day(state.archive.cutoff)}.</p>`;
  return html`${last}${cutoffField(state, cutoff, today)}<div id="archive-preview" class="full archive-preview" role="status">${previewMarkup(rules, state, cutoff, today)}</div>${backupStep()}<p class="form-tip full">${ARCHIVED_LIMITS}</p>`;
}

/**
 * The toast after archiving, from the lists before and after.
 * @param {Record<string, any>} before the state before archiving
 * @param {Record<string, any>} after the state after it
 * @param {string} cutoff
 */
export function archivedMessage(before, after, cutoff) {
  /** @type {Record<string, number>} */
  const moved = {};
  for (const list of Object.keys(NOUNS)) moved[list] = (before[list]?.length ?? 0) - (after[list]?.length ?? 0);
  return `${ARCHIVED_DONE}: ${countsPhrase(moved)} ${agreeing(moved, BEFORE)} a ${day(cutoff)}.`;
}

/** @param {ScreenContext} ctx */
export function openArchiveDialog(ctx) {
  const { rules } = ctx;
  const before = ctx.state;
  const today = rules.today();
  const cutoff = rules.proposeCutoff(before, today);
  ctx.openEditor({
    title: ARCHIVE_TITLE,
    kicker: ARCHIVE_KICKER,
    id: "archive-form",
    body: dialogBody(rules, before, cutoff, today),
    submitLabel: "Arquivar",
    async submit(input, form) {
      if (!mayArchive(form)) throw new Error(BACKUP_OR_TICK);
      const chosen = String(input.cutoff ?? "");
      const problem = cutoffProblem(rules, ctx.state, chosen, rules.today());
      if (problem) throw new FieldError(problem, "cutoff");
      const previous = ctx.state;
      try {
        const next = await ctx.archivePeriods(chosen);
        ctx.closeDialog();
        ctx.toast(archivedMessage(previous, next, chosen));
      } catch (failure) {
        // A remedy's button must be reachable, and nothing outside a modal dialog is.
        const remedy = remedyOf(failure);
        if (remedy) ctx.closeDialog();
        ctx.toast(messageOf(failure), true, remedy);
      }
    },
  });
  archiveButtonFollows(ctx.document?.getElementById("archive-form"));
}

/**
 * Whether the backup step is done: a backup saved from this dialog, or the box ticked.
 * @param {Element | null} form
 */
function mayArchive(form) {
  if (!form) return false;
  const skip = /** @type {HTMLInputElement | null} */ (form.querySelector("#archive-skip-backup"));
  return form.hasAttribute("data-backed-up") || Boolean(skip?.checked);
}

/** @param {Element | null} form */
function archiveButtonFollows(form) {
  const submit = /** @type {HTMLButtonElement | null} */ (form?.querySelector("button[type=submit]"));
  if (submit) submit.disabled = !mayArchive(form);
}

/** @param {ScreenContext} ctx */
async function backUpFromDialog(ctx) {
  const saved = await exportBackup(ctx);
  const form = ctx.document.getElementById("archive-form");
  if (!saved || !form) return;
  form.setAttribute("data-backed-up", "");
  const status = form.querySelector("#archive-backup-status");
  if (status) status.textContent = BACKUP_SAVED_HERE;
  archiveButtonFollows(form);
}

/**
 * @param {ScreenContext} ctx
 * @param {HTMLInputElement} input
 */
function previewChanged(ctx, input) {
  const preview = ctx.document.getElementById("archive-preview");
  if (preview) draw(preview, previewMarkup(ctx.rules, ctx.state, input.value, ctx.rules.today()));
}

/**
 * The Custos panel: what is archived so far, and the button that opens the dialog.
 * @param {BusinessState} state
 */
export function archivePanel(state) {
  const years = (state.archive?.years ?? []).map((entry) => entry.year);
  const status = state.archive
    ? `Registros encerrados anteriores a ${day(state.archive.cutoff)} estão arquivados (${joined(years.map(String))}).`
    : "Nenhum período arquivado. Vendas, lançamentos e recebimentos encerrados podem ser arquivados para manter as listas do negócio leves.";
  return html`<section class="panel archive-panel"><div class="panel-head"><div><h2>Períodos encerrados</h2><p>${status}</p></div><button type="button" class="button" data-action="archive-open">${ARCHIVE_TITLE}</button></div></section>`;
}

/**
 * The "Arquivado" mark of a row read from an archive year.
 * @param {Rules} rules
 */
export function archivedMark(rules) {
  return html`<span class="badge neutral archived-mark">${rules.ARCHIVED_MARK}</span>`;
}

/**
 * The quiet line naming each archive year a report could not read; nothing when all were read.
 * @param {{problems: string[]}} view
 */
export function problemsLine(view) {
  if (view.problems.length === 0) return html``;
  return html`<p class="archive-problems muted" role="status">${view.problems.join(" ")}</p>`;
}

/** @type {Record<string, ScreenAction>} */
export const actions = {
  "archive-open": (ctx) => openArchiveDialog(ctx),
  "archive-backup": (ctx) => backUpFromDialog(ctx),
};

/** @type {Record<string, ScreenInput>} */
export const inputs = { "archive-cutoff": previewChanged };

/** @type {Record<string, ScreenInput>} */
export const changeActions = {
  "archive-skip-backup": (ctx, element) => archiveButtonFollows(element.form),
};
