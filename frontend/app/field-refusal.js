// Where a form shows its refusal. A refusal that names its field (a FieldError of
// field-checks.js) is read next to that field: the form's one error line moves under the field,
// the field is marked invalid and described by the line, and the focus goes to it, so the person
// sees what to fix where they fix it. Any other refusal stays at the line's own place, above the
// form's buttons. There is one line per form, so a sentence is never shown (or announced) twice.
import { draw } from "./draw.js";
import { messageMarkup } from "./message-line.js";

/** The line's own place in its form, kept from its first move. */
const homes = new WeakMap();

/**
 * The control a refusal names inside `form`: the element itself, the `index`-th control of that
 * name, or the element of that id; null when the refusal names none or it is not in the form.
 * @param {Element} form @param {any} failure
 * @returns {HTMLElement | null}
 */
export function refusedControl(form, failure) {
  const field = failure !== null && typeof failure === "object" ? failure.field : null;
  if (!field) return null;
  if (typeof field === "object") return form.contains(field) ? /** @type {HTMLElement} */ (field) : null;
  const named = [...form.querySelectorAll("input, select, textarea")].filter(
    (control) => control.getAttribute("name") === field,
  );
  const control = named[failure.index ?? 0] ?? named[0] ?? form.querySelector(`[id="${CSS.escape(field)}"]`);
  return /** @type {HTMLElement | null} */ (control ?? null);
}

/**
 * Takes the marks of an earlier refusal off the form's fields.
 * @param {Element} form
 * @param {HTMLElement} line
 */
export function clearRefusal(form, line) {
  for (const marked of form.querySelectorAll("[aria-invalid='true']")) {
    marked.removeAttribute("aria-invalid");
    const described = (marked.getAttribute("aria-describedby") ?? "").split(" ").filter((id) => id && id !== line.id);
    if (described.length) marked.setAttribute("aria-describedby", described.join(" "));
    else marked.removeAttribute("aria-describedby");
  }
}

/**
 * Writes `text` into the form's error `line`, next to the control the failure names when it
 * names one (which then takes the focus), else at the line's own place.
 * @param {Element} form @param {HTMLElement} line @param {any} failure @param {string} text @param {string} [remedy]
 */
export function showRefusal(form, line, failure, text, remedy = "") {
  if (!homes.has(line)) homes.set(line, { parent: line.parentNode, next: line.nextSibling });
  clearRefusal(form, line);
  const control = refusedControl(form, failure);
  if (control) {
    // Inside the field's box when it is one; after a label or a row, which cannot hold a paragraph.
    const box = control.closest(".field, .sale-product-row, .restock-row, .cost-line, label") ?? control;
    if (box.tagName === "DIV" && box.classList.contains("field")) box.append(line);
    else box.after(line);
    control.setAttribute("aria-invalid", "true");
    const described = (control.getAttribute("aria-describedby") ?? "").split(" ").filter(Boolean);
    if (line.id && !described.includes(line.id))
      control.setAttribute("aria-describedby", [...described, line.id].join(" "));
    // Hidden parts of a form (closed details, a folded section) open so the field can be seen.
    for (let open = control.closest("details"); open; open = open.parentElement?.closest("details") ?? null) {
      /** @type {HTMLDetailsElement} */ (open).open = true;
    }
  } else {
    const home = homes.get(line);
    if (line.parentNode !== home.parent || line.nextSibling !== home.next) {
      home.parent?.insertBefore(line, home.next?.parentNode === home.parent ? home.next : null);
    }
  }
  draw(line, messageMarkup(text, remedy));
  control?.focus();
}
