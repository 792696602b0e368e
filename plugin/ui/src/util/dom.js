// Writes to the document, compared first: each helper reads the current text, attribute,
// class, style value or hidden state and writes only when it differs, so a repaint with
// unchanged data causes no mutation of the document. Every helper accepts a missing
// element and then does nothing.

// The document element with this id, or null.
export function $(id) {
  return document.getElementById(id);
}

export function setText(el, text) {
  if (!el) return;
  const s = String(text);
  if (el.textContent !== s) el.textContent = s;
}

// Sets an attribute to String(value); null or undefined removes it.
export function setAttr(el, name, value) {
  if (!el) return;
  if (value === null || value === undefined) {
    if (el.hasAttribute(name)) el.removeAttribute(name);
    return;
  }
  const s = String(value);
  if (el.getAttribute(name) !== s) el.setAttribute(name, s);
}

export function setClass(el, className, on) {
  if (!el) return;
  const want = Boolean(on);
  if (el.classList.contains(className) !== want) el.classList.toggle(className, want);
}

// Sets one style property (a CSS name such as "width" or "--plug-u"); an empty string or
// null removes it.
export function setStyle(el, property, value) {
  if (!el) return;
  const s = value === null || value === undefined ? '' : String(value);
  if (el.style.getPropertyValue(property) === s) return;
  if (s === '') el.style.removeProperty(property);
  else el.style.setProperty(property, s);
}

export function setHidden(el, hidden) {
  if (!el) return;
  const want = Boolean(hidden);
  if (el.hidden !== want) el.hidden = want;
}

// Creates an element: `props` may carry id, className, text and attrs ({name: value});
// children are elements or strings. For new elements only: nothing here is compared.
export function make(tag, props = {}, children = []) {
  const el = document.createElement(tag);
  if (props.id) el.id = props.id;
  if (props.className) el.className = props.className;
  if (props.text !== undefined) el.textContent = String(props.text);
  for (const [name, value] of Object.entries(props.attrs || {})) el.setAttribute(name, String(value));
  for (const child of children) el.append(child);
  return el;
}

// The key each element's children were last painted with (see replaceChildrenChanged).
const paintKeys = new WeakMap();

// Replaces `el`'s children with `children` (elements or strings) unless they would paint the
// same markup under the same `key` (what the markup does not show but the children's
// handlers act on, such as the id of the row they belong to). A repaint that changes nothing
// keeps the elements, so a press on one of them is not lost to a replacement under the
// pointer. True when the children were replaced.
export function replaceChildrenChanged(el, children, key = '') {
  if (!el) return false;
  const probe = document.createElement(el.tagName);
  probe.append(...children);
  if (paintKeys.get(el) === key && el.innerHTML === probe.innerHTML) return false;
  el.replaceChildren(...probe.childNodes);
  paintKeys.set(el, key);
  return true;
}
