// Archiving closed periods as the user meets it: the dialog that proposes a cut-off, previews
// what moves and what stays, asks for a backup first and archives through the store; the
// Custos panel that opens it; the "Arquivado" mark of a read-only row; and the quiet line that
// names an archive year the reports could not read.

import { day, esc, number } from "../builders.js";
import { draw } from "../draw.js";
import { EARLIEST_DATE, FieldError } from "../field-checks.js";
import { messageOf, remedyOf } from "../failure.js";
import { raw } from "../markup.js";

export const ARCHIVE_TITLE = "Arquivar períodos encerrados";
export const ARCHIVE_KICKER = "PERÍODOS ENCERRADOS";
export const OPEN_CREDIT_STAYS = "O fiado em aberto continua ativo";
export const BACKUP_FIRST =
  "Antes de arquivar, salve um backup de todos os negócios: se algo der errado, ele devolve tudo como está agora.";
export const ARCHIVED_LIMITS =
  "Os registros arquivados continuam nos relatórios do período, com a marca “Arquivado”, mas não podem mais ser editados, excluídos nem estornados e deixam de contar nas listas do negócio.";
export const ARCHIVED_DONE = "Períodos arquivados";

const NOUNS = Object.freeze({
  sales: ["venda", "vendas"],
  cash: ["lançamento de caixa", "lançamentos de caixa"],
  creditPayments: ["recebimento de fiado", "recebimentos de fiado"],
});

/** "1 venda", "1.234 vendas". */
function counted(count, [one, many]) {
  return `${number(count)} ${count === 1 ? one : many}`;
}

/** "a, b e c" */
function joined(parts) {
  return parts.length < 2 ? parts.join("") : `${parts.slice(0, -1).join(", ")} e ${parts[parts.length - 1]}`;
}

/** The three lists' counts as one phrase, naming only the lists that have any. */
export function countsPhrase(counts) {
  const parts = Object.keys(NOUNS)
    .filter((list) => counts[list] > 0)
    .map((list) => counted(counts[list], NOUNS[list]));
  return parts.length ? joined(parts) : "nenhum registro";
}

/**
 * Why a cut-off cannot be archived before anything is computed: not a date, after today, or
 * before the last cut-off. "" when it can be previewed.
 */
export function cutoffProblem(rules, state, cutoff, today) {
  const messages = rules.archiveMessages;
  if (!rules.validDate(cutoff) || cutoff > today) return messages.cutoff;
  if (cutoff < EARLIEST_DATE) return `Preencha “Arquivar o que for anterior a” com uma data a partir de ${day(EARLIEST_DATE)}.`;
  if (state.archive?.cutoff && cutoff < state.archive.cutoff) return messages.cutoffBefore;
  return "";
}

/** The preview of a cut-off: what moves, year by year, what stays, and the open credit that stays. */
export function previewMarkup(rules, state, cutoff, today) {
  const problem = cutoffProblem(rules, state, cutoff, today);
  if (problem) return `<p class="archive-preview-problem">${esc(problem)}</p>`;
  const preview = rules.archivePreview(state, cutoff);
  const moving = Object.values(preview.moving).some((count) => count > 0);
  const credit =
    `<p>${OPEN_CREDIT_STAYS}: ` +
    (preview.openCredit === 0
      ? "nenhuma venda fiada anterior a essa data tem saldo pendente."
      : counted(preview.openCredit, [
          "venda fiada anterior a essa data segue na conta do cliente até ser quitada.",
          "vendas fiadas anteriores a essa data seguem na conta dos clientes até serem quitadas.",
        ])) +
    `</p>`;
  if (!moving) return `<p class="archive-preview-problem">${esc(rules.archiveMessages.nothingToArchive)}</p>${credit}`;
  const years = preview.byYear
    .map((row) => `<li><strong>${esc(row.year)}</strong>: ${esc(countsPhrase(row))}</li>`)
    .join("");
  return (
    `<p>Serão arquivados <strong>${esc(countsPhrase(preview.moving))}</strong> anteriores a ${day(cutoff)}:</p>` +
    `<ul class="archive-years">${years}</ul>` +
    `<p>Continuam ativos: ${esc(countsPhrase(preview.staying))}.</p>` +
    credit
  );
}

function cutoffField(state, cutoff, today) {
  const min = state.archive?.cutoff ? ` min="${esc(state.archive.cutoff)}"` : "";
  return (
    `<div class="field full"><label for="archive-cutoff">Arquivar o que for anterior a</label>` +
    `<input id="archive-cutoff" name="cutoff" type="date" required value="${esc(cutoff)}" max="${esc(today)}"${min} data-input="archive-cutoff">` +
    `<small class="hint">Sugestão: 1º de janeiro, ou o primeiro dia do mês que deixa cada lista abaixo da metade do limite.</small></div>`
  );
}

/** The dialog's body: the cut-off, its preview, the backup asked for and what archiving means. */
export function dialogBody(rules, state, cutoff, today) {
  const last = state.archive?.cutoff
    ? `<p class="form-tip full">Último arquivamento: registros anteriores a ${day(state.archive.cutoff)}.</p>`
    : "";
  return (
    last +
    cutoffField(state, cutoff, today) +
    `<div id="archive-preview" class="full archive-preview" role="status">${previewMarkup(rules, state, cutoff, today)}</div>` +
    `<div class="full notice archive-backup"><p>${esc(BACKUP_FIRST)}</p>` +
    `<button type="button" class="button" data-action="export">Salvar backup agora</button></div>` +
    `<p class="form-tip full">${esc(ARCHIVED_LIMITS)}</p>`
  );
}

/** The toast after archiving, from the lists before and after. */
export function archivedMessage(before, after, cutoff) {
  const moved = {};
  for (const list of Object.keys(NOUNS)) moved[list] = (before[list]?.length ?? 0) - (after[list]?.length ?? 0);
  return `${ARCHIVED_DONE}: ${countsPhrase(moved)} anteriores a ${day(cutoff)}.`;
}

export function openArchiveDialog(ctx) {
  const { rules } = ctx;
  const before = ctx.state;
  const today = rules.today();
  const cutoff = rules.proposeCutoff(before, today);
  ctx.openEditor({
    title: ARCHIVE_TITLE,
    kicker: ARCHIVE_KICKER,
    id: "archive-form",
    body: raw(dialogBody(rules, before, cutoff, today)),
    submitLabel: "Arquivar",
    async submit(input) {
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
}

function previewChanged(ctx, input) {
  const preview = ctx.document.getElementById("archive-preview");
  if (preview) draw(preview, previewMarkup(ctx.rules, ctx.state, input.value, ctx.rules.today()));
}

/** The Custos panel: what is archived so far, and the button that opens the dialog. */
export function archivePanel(state) {
  const years = (state.archive?.years ?? []).map((entry) => entry.year);
  const status = state.archive
    ? `Registros encerrados anteriores a ${day(state.archive.cutoff)} estão arquivados (${esc(joined(years.map(String)))}).`
    : "Nenhum período arquivado. Vendas, lançamentos e recebimentos encerrados podem ser arquivados para manter as listas do negócio leves.";
  return (
    `<section class="panel archive-panel"><div class="panel-head"><div><h2>Períodos encerrados</h2>` +
    `<p>${status}</p></div>` +
    `<button type="button" class="button" data-action="archive-open">${ARCHIVE_TITLE}</button></div></section>`
  );
}

/** The "Arquivado" mark of a row read from an archive year. */
export function archivedMark(rules) {
  return `<span class="badge neutral archived-mark">${esc(rules.ARCHIVED_MARK)}</span>`;
}

/** The quiet line naming each archive year a report could not read; "" when all were read. */
export function problemsLine(view) {
  if (view.problems.length === 0) return "";
  return `<p class="archive-problems muted" role="status">${view.problems.map((problem) => esc(problem)).join(" ")}</p>`;
}

export const actions = { "archive-open": (ctx) => openArchiveDialog(ctx) };

export const inputs = { "archive-cutoff": previewChanged };
