// Makes the children of an element in the document equal to those of a detached element,
// keeping every element that is still there (and with it focus, selection, scroll and an open
// <details>). Elements are matched by their key (`data-key`, else id) wherever they stand in the
// area, else by their place and tag among their siblings; an unmatched keyed element is removed
// at the end, once nothing can claim it any more.
//
// It walks only what it is given to draw: the elements of the area are found by their keys
// through the engine's own selector search, not by a walk in script, and an element the new
// children name as kept (`keep`) is left as it is without a look inside. A redraw that changed
// one row of a long table thus costs about that row.

/** @param {Node} node */
export function keyOf(node) {
  if (node.nodeType !== 1) return undefined;
  const element = /** @type {Element} */ (node);
  return element.getAttribute("data-key") || element.id || undefined;
}

/**
 * Makes the attributes of `from` those of `to`.
 * @param {Element} from
 * @param {Element} to
 */
function morphAttributes(from, to) {
  for (const attribute of to.attributes) {
    const { namespaceURI, value } = attribute;
    if (namespaceURI) {
      const name = attribute.localName;
      if (from.getAttributeNS(namespaceURI, name) !== value) from.setAttributeNS(namespaceURI, attribute.name, value);
    } else if (from.getAttribute(attribute.name) !== value) from.setAttribute(attribute.name, value);
  }
  const kept = from.attributes;
  for (let i = kept.length - 1; i >= 0; i -= 1) {
    const { namespaceURI, localName, name } = kept[i];
    if (namespaceURI ? !to.hasAttributeNS(namespaceURI, localName) : !to.hasAttribute(name)) {
      if (namespaceURI) from.removeAttributeNS(namespaceURI, localName);
      else from.removeAttribute(name);
    }
  }
}

/**
 * A property a field keeps apart from its markup, set as the new markup says.
 * @param {any} from
 * @param {any} to
 * @param {"checked" | "disabled" | "selected"} name
 */
function syncFlag(from, to, name) {
  if (from[name] === to[name]) return;
  from[name] = to[name];
  if (from[name]) from.setAttribute(name, "");
  else from.removeAttribute(name);
}

/**
 * A field's value lives in the element, not in its markup: the redraw sets it to the markup's.
 * @param {any} from
 * @param {any} to
 */
function syncField(from, to) {
  switch (from.nodeName) {
    case "INPUT":
      syncFlag(from, to, "checked");
      syncFlag(from, to, "disabled");
      if (from.value !== to.value) from.value = to.value;
      if (!to.hasAttribute("value")) from.removeAttribute("value");
      break;
    case "TEXTAREA":
      if (from.value !== to.value) from.value = to.value;
      if (from.firstChild && from.firstChild.nodeValue !== to.value) from.firstChild.nodeValue = to.value;
      break;
    case "OPTION": {
      const select =
        from.parentElement?.nodeName === "OPTGROUP" ? from.parentElement.parentElement : from.parentElement;
      if (select?.nodeName === "SELECT" && !select.hasAttribute("multiple")) {
        if (from.hasAttribute("selected") && !to.selected) from.removeAttribute("selected");
        select.selectedIndex = -1;
      }
      syncFlag(from, to, "selected");
      break;
    }
    case "SELECT":
      if (!to.hasAttribute("multiple")) {
        const options = [...from.options];
        from.selectedIndex = options.findIndex((option) => option.hasAttribute("selected"));
      }
      break;
    default:
  }
}

/**
 * @typedef {object} MorphOptions
 * @property {(from: Element, to: Element) => boolean} [keep]  true: `from` stays as it is
 */

/**
 * Makes the children of `element` those of `next`, moving the children of `next` into it where
 * nothing is kept in their place. `next` is spent.
 * @param {Element} element
 * @param {Element} next
 * @param {MorphOptions} [options]
 */
export function morphChildren(element, next, { keep = () => false } = {}) {
  /** @type {Map<string, Element>} */
  const lookup = new Map();
  for (const keyed of element.querySelectorAll("[data-key], [id]")) {
    const key = keyOf(keyed);
    if (key) lookup.set(key, keyed);
  }
  /** @type {string[]} */
  const unclaimed = [];

  /** @param {Element} from @param {Element} to */
  function morphElement(from, to) {
    const key = keyOf(to);
    if (key) lookup.delete(key);
    if (keep(from, to)) return;
    morphAttributes(from, to);
    if (from.nodeName !== "TEXTAREA") morphList(from, to);
    syncField(from, to);
  }

  /** An added subtree takes in the elements of the area that its keyed elements name. @param {Element} added */
  function claimInside(added) {
    if (lookup.size === 0) return;
    for (const keyed of added.querySelectorAll("[data-key], [id]")) {
      if (!added.contains(keyed)) continue;
      const found = lookup.get(keyOf(keyed) ?? "");
      if (found && found.nodeName === keyed.nodeName && !found.contains(added)) {
        keyed.replaceWith(found);
        morphElement(found, keyed);
      }
    }
  }

  /** @param {Node} node @param {Element} parent */
  function discard(node, parent) {
    const key = keyOf(node);
    if (key) unclaimed.push(key);
    else parent.removeChild(node);
  }

  /** @param {Element} from @param {Element} to */
  function morphList(from, to) {
    let toChild = to.firstChild;
    let fromChild = from.firstChild;
    outer: while (toChild) {
      const toNext = toChild.nextSibling;
      const toKey = keyOf(toChild);
      // An element of a new key goes in where it stands (a sale booked at the top of the
      // register), leaving the elements after it where they are.
      const fresh = toKey !== undefined && !lookup.has(toKey);
      while (fromChild && !fresh) {
        const fromNext = fromChild.nextSibling;
        const fromKey = keyOf(fromChild);
        let fits;
        if (fromChild.nodeType === toChild.nodeType) {
          if (fromChild.nodeType === 1) {
            if (toKey && toKey !== fromKey) {
              const matching = /** @type {Element} */ (lookup.get(toKey));
              if (fromNext === matching) fits = false;
              else {
                // The element of this key stands elsewhere: it comes here, and the one here may
                // still be claimed later (a keyed one stays where it is until the end, passed by).
                from.insertBefore(matching, fromChild);
                discard(fromChild, from);
                fromChild = matching;
              }
            } else if (!toKey && fromKey) fits = false;
            fits = fits !== false && fromChild.nodeName === toChild.nodeName;
            if (fits) morphElement(/** @type {Element} */ (fromChild), /** @type {Element} */ (toChild));
          } else if (fromChild.nodeType === 3 || fromChild.nodeType === 8) {
            fits = true;
            if (fromChild.nodeValue !== toChild.nodeValue) fromChild.nodeValue = toChild.nodeValue;
          }
        }
        if (fits) {
          toChild = toNext;
          fromChild = fromNext;
          continue outer;
        }
        discard(fromChild, from);
        fromChild = fromNext;
      }
      const matching = toKey ? lookup.get(toKey) : undefined;
      if (matching && matching.nodeName === toChild.nodeName) {
        from.insertBefore(matching, fromChild);
        morphElement(matching, /** @type {Element} */ (toChild));
      } else {
        from.insertBefore(toChild, fromChild);
        if (toChild.nodeType === 1) claimInside(/** @type {Element} */ (toChild));
      }
      toChild = toNext;
    }
    while (fromChild) {
      const fromNext = fromChild.nextSibling;
      discard(fromChild, from);
      fromChild = fromNext;
    }
  }

  morphList(element, next);
  for (const key of unclaimed) lookup.get(key)?.remove();
}
