// Writes are compared first: a repaint with unchanged data writes nothing.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setAttr, setClass, setHidden, setStyle, setText } from '../../src/util/dom.js';
import { canvasBacking, sizeCanvas } from '../../src/util/canvas.js';

// An element stand-in that counts every write.
function fakeElement() {
  const writes = [];
  const attrs = new Map();
  const classes = new Set();
  const style = new Map();
  let text = '';
  let hidden = false;
  const el = {
    writes,
    get textContent() {
      return text;
    },
    set textContent(v) {
      writes.push('text');
      text = v;
    },
    get hidden() {
      return hidden;
    },
    set hidden(v) {
      writes.push('hidden');
      hidden = v;
    },
    hasAttribute: (n) => attrs.has(n),
    getAttribute: (n) => (attrs.has(n) ? attrs.get(n) : null),
    setAttribute: (n, v) => {
      writes.push(`attr ${n}`);
      attrs.set(n, v);
    },
    removeAttribute: (n) => {
      writes.push(`-attr ${n}`);
      attrs.delete(n);
    },
    classList: {
      contains: (c) => classes.has(c),
      toggle: (c, on) => {
        writes.push(`class ${c}`);
        if (on) classes.add(c);
        else classes.delete(c);
      },
    },
    style: {
      getPropertyValue: (p) => style.get(p) || '',
      setProperty: (p, v) => {
        writes.push(`style ${p}`);
        style.set(p, v);
      },
      removeProperty: (p) => {
        writes.push(`-style ${p}`);
        style.delete(p);
      },
    },
  };
  return el;
}

function paint(el, s) {
  setText(el, s.text);
  setAttr(el, 'title', s.title);
  setAttr(el, 'data-x', s.x);
  setClass(el, 'hot', s.hot);
  setStyle(el, '--plug-u', s.u);
  setHidden(el, s.hidden);
}

test('a repaint with the same data writes nothing; a change writes only what changed', () => {
  const el = fakeElement();
  const s = { text: '0.30 x', title: 'Drive', x: 3, hot: true, u: '0.5000', hidden: false };
  paint(el, s);
  assert.deepEqual(el.writes, ['text', 'attr title', 'attr data-x', 'class hot', 'style --plug-u']);
  el.writes.length = 0;
  paint(el, s);
  paint(el, { ...s });
  assert.deepEqual(el.writes, []);
  paint(el, { ...s, text: '0.31 x', x: null, hot: false, u: '', hidden: true });
  assert.deepEqual(el.writes, ['text', '-attr data-x', 'class hot', '-style --plug-u', 'hidden']);
  setText(null, 'x'); // a missing element is skipped
});

test('canvas sizing: backing store from CSS size and pixel ratio, rewritten only on change', () => {
  assert.deepEqual(canvasBacking(200, 100, 2), { width: 400, height: 200, scale: 2 });
  assert.deepEqual(canvasBacking(0, -5, 1.5), { width: 1, height: 1, scale: 1.5 });
  assert.deepEqual(canvasBacking(33.3, 10, NaN), { width: 33, height: 10, scale: 1 });

  const canvas = fakeElement();
  let widthWrites = 0;
  let w = 300;
  let h = 150;
  Object.defineProperty(canvas, 'width', { get: () => w, set: (v) => { widthWrites += 1; w = v; } });
  Object.defineProperty(canvas, 'height', { get: () => h, set: (v) => { h = v; } });
  assert.equal(sizeCanvas(canvas, 200, 100, 2).changed, true);
  assert.deepEqual([w, h, widthWrites], [400, 200, 1]);
  canvas.writes.length = 0;
  assert.equal(sizeCanvas(canvas, 200, 100, 2).changed, false);
  assert.equal(widthWrites, 1, 'an unchanged size does not clear the canvas');
  assert.deepEqual(canvas.writes, []);
});
