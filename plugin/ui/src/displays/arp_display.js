// The arpeggiator picture on the arpeggiator's rail: the pattern's steps as bars at their
// pitch in a lattice of cells, the sounding step bright with its gate, the playhead, and the
// held chord along the bottom. Drawn from the arp frame by the display loop.

import { make, setAttr } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { arpStateModel } from '../modulation/live_frames.js';
import { arpDisplayModel, arpNoteY } from './arp_display_model.js';

const hosts = new Set();

export function makeArpDisplay() {
  const canvas = make('canvas', { className: 'arp-display-canvas', attrs: { role: 'img' } });
  const host = make('div', { className: 'arp-display', attrs: { 'data-state': 'idle' } }, [canvas]);
  host.canvas = canvas;
  hosts.add(host);
  drawOne(host, arpDisplayModel(arpStateModel().frame));
  return host;
}

function colour(el, name, fallback) {
  const v = getComputedStyle(el).getPropertyValue(name).trim();
  return v || fallback;
}

function drawOne(host, model) {
  setAttr(host, 'data-state', model.state);
  setAttr(host.canvas, 'aria-label', model.label);
  const { canvas } = host;
  const cssW = canvas.clientWidth;
  const cssH = canvas.clientHeight;
  if (!host.isConnected || !(cssW > 0 && cssH > 0)) return false; // a page not on show
  const dpr = globalThis.devicePixelRatio || 1;
  const w = Math.round(cssW * dpr);
  const h = Math.round(cssH * dpr);
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  const g = canvas.getContext('2d');
  if (!g) return false;
  g.clearRect(0, 0, w, h);
  const accent = colour(host, '--fam-util', '') || colour(host, '--accent', '#57d18b');
  const line = colour(host, '--line', '#24303a');
  const pad = 3;
  const chordH = Math.max(4 * dpr, 0.16 * h);
  const bandTop = pad;
  const bandBottom = h - pad - chordH - 3;
  const n = Math.max(1, model.steps.length);
  const cellW = (w - 2 * pad) / n;
  const yOf = (note) => bandBottom - arpNoteY(model, note) * (bandBottom - bandTop);
  // The lattice: outer borders at 70 %, inner ones at 30 %.
  g.strokeStyle = line;
  g.lineWidth = 1;
  for (let i = 0; i <= n; i += 1) {
    g.globalAlpha = i === 0 || i === n ? 0.7 : 0.3;
    const x = Math.round(pad + i * cellW) + 0.5;
    g.beginPath();
    g.moveTo(x, bandTop);
    g.lineTo(x, bandBottom);
    g.stroke();
  }
  const sounding = model.running ? model.stepIndex : -1;
  model.steps.forEach((note, i) => {
    if (note < 0) return;
    const x = pad + i * cellW;
    if (i === sounding) {
      g.fillStyle = accent;
      g.globalAlpha = model.rest ? 0.12 : 0.22;
      g.fillRect(x, bandTop, (cellW / model.ratchetCount) * model.gate, bandBottom - bandTop);
      g.globalAlpha = 0.5;
      for (let r = 1; r < model.ratchetCount; r += 1) {
        const rx = Math.round(x + (r * cellW) / model.ratchetCount) + 0.5;
        g.beginPath();
        g.moveTo(rx, bandTop);
        g.lineTo(rx, bandBottom);
        g.stroke();
      }
    }
    g.globalAlpha = i === sounding ? 1 : 0.38;
    g.fillStyle = accent;
    const barH = Math.max(2, 3 * dpr);
    g.fillRect(x + 1.5 * dpr, yOf(note) - barH / 2, cellW - 3 * dpr, barH);
  });
  if (model.running && sounding >= 0) {
    const x = pad + (sounding + model.stepPhase) * cellW;
    g.globalAlpha = model.gateOpen ? 0.95 : 0.35;
    g.strokeStyle = accent;
    g.lineWidth = Math.max(1, 1.4 * dpr);
    g.beginPath();
    g.moveTo(x, bandTop);
    g.lineTo(x, bandBottom);
    g.stroke();
  }
  // The held chord: a line across the chord band and a tick per held note.
  const chordTop = h - pad - chordH;
  g.globalAlpha = 0.6;
  g.strokeStyle = line;
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(pad, chordTop + chordH / 2);
  g.lineTo(w - pad, chordTop + chordH / 2);
  g.stroke();
  g.globalAlpha = 1;
  g.fillStyle = accent;
  for (const note of model.held) g.fillRect(pad + arpNoteY(model, note) * (w - 2 * pad - 2 * dpr), chordTop, 2 * dpr, chordH);
  g.globalAlpha = 1;
  return true;
}

// Redraws every arpeggiator picture on the page from the current arp frame.
export function drawArpDisplay(frame = { updated: 0 }) {
  const model = arpDisplayModel(arpStateModel().frame);
  for (const host of [...hosts]) {
    // A picture of a torn-down page is forgotten (a new one is built before the next draw).
    if (!host.isConnected) hosts.delete(host);
    else if (drawOne(host, model)) frame.updated += 1;
  }
}

// What the pictures show, read back: {state, label, width (the canvas's backing width, 0
// until drawn)} of each on the page.
export function arpDisplayState() {
  return [...hosts].filter((h) => h.isConnected).map((h) => ({
    state: h.getAttribute('data-state'), label: h.canvas.getAttribute('aria-label'), width: h.canvas.width,
  }));
}

export function registerArpDisplaySteps() {
  registerStep('consoleParts', 'arpDisplay', () => makeArpDisplay());
  registerStep('displayFrame', 'arpPicture', drawArpDisplay);
}
