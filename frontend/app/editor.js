// The editor dialog: one dialog that every editor fills, held above the page like a modal one
// (a backdrop takes the clicks, the focus stays inside: held-focus.js).
//
// Usage, from an action handler:
//   ctx.openEditor({
//     title: "Novo material",            kicker: "MATERIAIS",     // plain texts (kicker default "CADASTRO")
//     body: html`${field("Nome", "name", item.name, "text", { required: true })}…`,  // Markup of the form's fields
//     submitLabel: "Salvar material",     // adds the error line and Cancelar/submit; omit it for a
//                                         // dialog with no form (a list with its own "Fechar")
//     read: (form) => readForm(form),     // the form → the input of `submit` (default: readForm)
//     submit: (input) => changeOf(["saveCustomer", input]),
//                                         // a change (change.js): made with `message` through
//                                         // ctx.change, then the dialog closes; a state: committed
//                                         // the same way; undefined: the handler committed or
//                                         // closed by itself
//     message: "Material salvo.",         // text, or (input) => text
//     focus: "#f-quantity",               // default: the form's first enabled field, or
//                                         // "Cancelar" in a form with none (a confirmation)
//     wide: true,                         // the wide form of the restock editor
//     id: "material-form", formClass: "form-grid",
//   });
// Enter in a field submits, Escape closes without saving. A throw from `read` or `submit` (or a
// refused commit) shows its message in the form's error line; the dialog stays open with what
// was typed. Closing returns the focus to the control that opened the editor, found again when
// a commit has redrawn it. Controls inside the form use `data-action`, `data-input` and
// `data-change` like every other control of the page (see context.js).
import { describeControl, findControl, focusControl } from "./focus.js";
import { formFoot } from "./builders.js";
import { draw } from "./draw.js";
import { messageOf, remedyOf } from "./failure.js";
import { showRefusal } from "./field-refusal.js";
import { html } from "./markup.js";
import { holdFocus } from "./held-focus.js";
import { Change } from "./change.js";

export const DEFAULT_KICKER = "CADASTRO";
const FIELDS = "input:not([type=hidden]):not(:disabled), select:not(:disabled), textarea:not(:disabled)";

/**
 * @typedef {object} EditorSpec
 * @property {string} title
 * @property {string} [kicker]
 * @property {import("./markup.js").Markup} body
 * @property {string} [submitLabel]
 * @property {(form: HTMLFormElement) => any} [read]
 * @property {(input: any, form: HTMLFormElement) => any} [submit]
 * @property {string | ((input: any) => string)} [message]
 * @property {string} [focus]
 * @property {boolean} [wide]
 * @property {string} [id]
 * @property {string} [formClass]
 */

/**
 * The form's named fields as texts; a name used by several fields gives the list of their texts.
 * @param {HTMLFormElement} form
 * @returns {Record<string, any>}
 */
export function readForm(form) {
  /** @type {Record<string, any>} */
  const input = {};
  for (const [name, value] of new FormData(form)) {
    const text = typeof value === "string" ? value : value.name;
    if (!Object.hasOwn(input, name)) input[name] = text;
    else if (Array.isArray(input[name])) input[name].push(text);
    else input[name] = [input[name], text];
  }
  return input;
}

/**
 * The markup of an editor: its form, or the bare body when it has no submit.
 * @param {EditorSpec} spec
 */
export function editorMarkup(spec) {
  if (!spec.submitLabel) return spec.body;
  const id = spec.id ?? "editor-form";
  // The engine's own checks of the fields would refuse in their own words, in a bubble beside the
  // form; every editor checks its fields itself and says, next to the field, what to fix.
  return html`<form id="${id}" class="${spec.formClass ?? "form-grid"}" data-editor-form novalidate>${spec.body}${formFoot(spec.submitLabel)}</form>`;
}

/**
 * @param {Document} document
 * @param {{opening?: () => void}} [hooks] opening: runs as the dialog opens over the page
 */
export function createEditor(document, hooks = {}) {
  const dialog = /** @type {HTMLDialogElement} */ (document.getElementById("editor"));
  const body = /** @type {HTMLElement} */ (document.getElementById("dialog-body"));
  const title = /** @type {HTMLElement} */ (document.getElementById("dialog-title"));
  const kicker = /** @type {HTMLElement} */ (document.getElementById("dialog-kicker"));
  const backdrop = /** @type {HTMLElement} */ (document.getElementById("editor-backdrop"));
  /** @type {EditorSpec | null} */
  let current = null;
  /** @type {{element: Element | null, description: ReturnType<typeof describeControl>}} */
  let opener = { element: null, description: null };
  /** Editors whose submission is under way or has committed; each spec submits at most once at a time. */
  const submitting = new WeakSet();

  /**
   * @param {string} titleText
   * @param {import("./markup.js").Markup} markup
   * @param {string} [kickerText]
   */
  function show(titleText, markup, kickerText = DEFAULT_KICKER) {
    // The wide form belongs to the restock editor only; every other editor starts plain.
    dialog.classList.remove("restock-dialog");
    if (!dialog.open) {
      const active = document.activeElement;
      opener = { element: active, description: describeControl(active) };
    }
    current = null;
    title.textContent = titleText;
    kicker.textContent = kickerText;
    draw(body, markup);
    if (!dialog.open) {
      hooks.opening?.();
      backdrop.hidden = false;
      dialog.show();
    }
    // The dialog element is shared: each content starts at its top, not where the last one was left.
    dialog.scrollTop = 0;
    return dialog;
  }

  /** @param {EditorSpec} spec */
  function open(spec) {
    show(spec.title, editorMarkup(spec), spec.kicker ?? DEFAULT_KICKER);
    if (spec.wide) dialog.classList.add("restock-dialog");
    current = spec;
    // A form with no field is a confirmation: the focus waits on "Cancelar", the safe choice.
    const first = spec.focus
      ? body.querySelector(spec.focus)
      : (body.querySelector(`form ${FIELDS}`) ?? body.querySelector("form [data-action=close]"));
    /** @type {HTMLElement | null} */ (first)?.focus();
    return dialog;
  }

  function closeDialog() {
    if (dialog.open) dialog.close();
  }

  /** @param {unknown} failure */
  function showError(failure) {
    const line = /** @type {HTMLElement | null} */ (body.querySelector("#form-error"));
    const form = body.querySelector("form");
    if (line && form) showRefusal(form, line, failure, messageOf(failure), remedyOf(failure));
  }

  /**
   * Runs the open editor's submission. `commit` and `change` are the controller's.
   * @param {HTMLFormElement} form
   * @param {(next: any, message?: string) => void} commit
   * @param {(calls: Change["calls"], message?: string) => void} [change]
   */
  async function submit(form, commit, change) {
    const spec = current;
    if (!spec || !form.hasAttribute("data-editor-form") || !body.contains(form)) return;
    // A second Enter or click before the first submission settles (the dialog closes a moment
    // after the commit) would book the same record twice.
    if (submitting.has(spec)) return;
    submitting.add(spec);
    let committed = false;
    try {
      const input = spec.read ? spec.read(form) : readForm(form);
      const next = await spec.submit?.(input, form);
      if (next === undefined || next === null) return;
      const message = typeof spec.message === "function" ? spec.message(input) : spec.message;
      if (next instanceof Change) {
        if (!change) throw new TypeError("An editor's change needs the controller's change.");
        change(next.calls, message);
      } else commit(next, message);
      committed = true;
      if (current === spec) closeDialog();
    } catch (failure) {
      showError(failure);
    } finally {
      if (!committed) submitting.delete(spec);
    }
  }

  /**
   * Binds the first form of the dialog body, for editors that wire their own submission (their
   * form is `novalidate` and checks its own fields); a failure of `handler` goes to the form's
   * error line, next to the field it names, and keeps the dialog open.
   * @param {(form: HTMLFormElement) => unknown} handler
   */
  function onSubmit(handler) {
    const form = body.querySelector("form");
    if (!form) return;
    form.addEventListener("submit", async (event) => {
      event.preventDefault();
      try {
        await handler(form);
      } catch (failure) {
        showError(failure);
      }
    });
  }

  // Closing by any path (button, Cancelar, Escape, a successful submit) gives the focus back
  // to the opener, or to its twin drawn by the commit's redraw.
  holdFocus(dialog, closeDialog);
  dialog.addEventListener("close", () => {
    backdrop.hidden = true;
    current = null;
    const { element, description } = opener;
    opener = { element: null, description: null };
    if (element?.isConnected && element instanceof HTMLElement) {
      focusControl(element);
    } else {
      focusControl(findControl(document, description));
    }
  });

  return {
    dialog,
    show,
    open,
    submit,
    closeDialog,
    onSubmit,
    get current() {
      return current;
    },
  };
}
