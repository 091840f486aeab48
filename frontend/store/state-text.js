// The text of a business state as JSON.stringify writes it, built from what the last save already
// wrote. A change replaces only the records it changes; every other record of a sealed state is
// the same frozen object as before, so its text is kept beside it and only the new records are
// written out. (A frozen list is also what the engine of the Windows web view is slowest to
// stringify: measured on a typical year, 5.5 ms whole, 8.9 ms with its lists frozen.)
//
// Usage: stateText(state) === JSON.stringify(state), for any plain JSON state; the records of
// its top-level lists are kept only while they are frozen, so an unsealed state is written whole.

/** @type {WeakMap<object, string>} */
const recordTexts = new WeakMap();

/** @param {unknown} item */
function itemText(item) {
  if (typeof item !== 'object' || item === null || !Object.isFrozen(item)) return JSON.stringify(item) ?? 'null';
  let text = recordTexts.get(item);
  if (text === undefined) {
    text = JSON.stringify(item);
    recordTexts.set(item, text);
  }
  return text;
}

/** @param {unknown} value */
function memberText(value) {
  if (!Array.isArray(value)) return JSON.stringify(value);
  let text = '[';
  for (let i = 0; i < value.length; i += 1) text += (i === 0 ? '' : ',') + itemText(value[i]);
  return `${text}]`;
}

/**
 * @param {Record<string, unknown>} state
 * @returns {string}
 */
export function stateText(state) {
  let text = '{';
  let first = true;
  for (const key of Object.keys(state)) {
    const member = memberText(state[key]);
    // JSON leaves out a member whose value it cannot write (undefined, a function).
    if (member === undefined) continue;
    text += `${first ? '' : ','}${JSON.stringify(key)}:${member}`;
    first = false;
  }
  return `${text}}`;
}
