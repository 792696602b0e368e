// The display loop: one animation-frame loop redraws every live picture on the console.
// `applyModDisplay` walks the hinge "displayFrame": the picture queues are drained on every
// frame, then the step "frameGate" stops the frame unless a new mod or arp frame arrived
// (or the repaint is forced, as after a console rebuild), and the live drawings follow.
// A frame whose data did not change writes nothing: every write is compared first.

import { callStep, registerStep, runHinge, HINGE_STOP } from '../util/hinge.js';
import { knobElsById, MOD_SOURCES, railEls, state } from '../registry/page_state.js';
import { isFiniteNumber } from '../util/plain.js';
import { setAttr, setStyle } from '../util/dom.js';
import {
  adoptArpState, adoptModSnapshot, arpStateModel, modSnapshotState,
} from '../modulation/live_frames.js';
import { modRingModel, railMotionModel, railMotionPick } from '../modulation/live_models.js';
import { destRoutes } from '../modulation/route_binding.js';
import { slotRoutes } from '../registry/page_state.js';

const loop = {
  modSeq: -1, // the sequences the last drawn frame saw
  arpSeq: -1,
  running: false,
  frames: 0, // display frames that drew past the gate
};

// One display frame. Returns the number of elements handed new data.
export function applyModDisplay(force = false) {
  const frame = { force: Boolean(force), updated: 0 };
  runHinge('displayFrame', frame);
  return frame.updated;
}

function frameGate(frame) {
  const modSeq = modSnapshotState().seq;
  const arpSeq = arpStateModel().seq;
  if (!frame.force && modSeq === loop.modSeq && arpSeq === loop.arpSeq) return HINGE_STOP;
  loop.modSeq = modSeq;
  loop.arpSeq = arpSeq;
  loop.frames += 1;
  return undefined;
}

// The source names of the routes into a destination, for the ring's tooltip (the
// destination's own name stands in while the page's route mirror has not caught up).
function routedSourceNames(dest) {
  const names = destRoutes(dest, slotRoutes).map((slot) => MOD_SOURCES[slotRoutes[slot].sourceIdx] || '');
  return [...new Set(names.filter(Boolean))].join(', ');
}

// Every destination knob on the page gets its ring; where two destinations share a knob,
// the live one draws (the first of them when both are).
function paintRings(frame) {
  const byAnchor = new Map();
  for (const row of modRingModel()) {
    const held = byAnchor.get(row.anchor);
    if (!held || (!held.live && row.live)) byAnchor.set(row.anchor, row);
  }
  for (const [anchor, row] of byAnchor) {
    const knob = knobElsById.get(anchor);
    if (!knob || typeof knob.setModRing !== 'function') continue;
    knob.setModRing({
      tBase: row.tBase, tMod: row.tMod, live: row.live, family: row.family,
      name: row.live ? routedSourceNames(row.dest) || row.name : '',
    });
    frame.updated += 1;
  }
}

// A rail's motion element: the bar on its title row, a leaf, so the moving custom property
// restyles that one element rather than the whole rail. Found once per built rail; emptied
// with the page.
const motionEls = new Map(); // rail key -> element, or null for a rail drawn without a bar

function motionElement(rail) {
  if (motionEls.has(rail)) return motionEls.get(rail);
  const railEl = railEls.get(rail);
  const el = railEl ? railEl.querySelector(':scope > .module-head > .rail-motion') : null;
  if (railEl) motionEls.set(rail, el);
  return el;
}

// Each built rail with sources shows the motion of its liveliest source.
function paintRailMotion(frame) {
  for (const [rail, rows] of railMotionModel()) {
    const el = motionElement(rail);
    const row = el ? railMotionPick(rows) : null;
    if (!row) continue;
    setStyle(el, '--motion', row.norm.toFixed(4));
    setAttr(el, 'data-bipolar', row.bipolar ? '1' : '0');
    frame.updated += 1;
  }
}

// Above this depth the reverb's modulation moves its "motion" picture.
const VELM_MOTION_DEPTH = 0.01;

// Called on every animation frame: the reverb's "motion" picture is queued while its
// modulation moves it; nothing is drawn while the document is hidden.
export function driveModDisplay() {
  const depth = state.values.plate_velm_mod_depth;
  if (isFiniteNumber(depth) && depth > VELM_MOTION_DEPTH) callStep('reverbPictures', 'queue', 'motion');
  if (typeof document !== 'undefined' && document.hidden) return 0;
  return applyModDisplay(false);
}

// One animation-frame loop for every live drawing: each frame walks the hinge
// "animationFrame" (the scope, the spectrum, the output meter, then this display frame).
function startFrameLoops() {
  if (loop.running || typeof requestAnimationFrame !== 'function') return;
  loop.running = true;
  const tick = () => {
    runHinge('animationFrame');
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// What the rings show, read back from the knobs on the page: one row per knob whose ring is
// live, {id, family, arc (the band's path), dot {x, y, r}, title}.
export function modRingGeometry() {
  const rows = [];
  for (const [id, knob] of knobElsById) {
    if (!knob.isConnected || knob.getAttribute('data-mod') !== 'assigned' || !knob.modRingEls) continue;
    const { arc, dot } = knob.modRingEls;
    const fam = [...knob.classList].find((c) => c.startsWith('fam-'));
    rows.push({
      id,
      family: fam ? fam.slice(4) : '',
      arc: arc.getAttribute('d') || '',
      dot: { x: Number(dot.getAttribute('cx')), y: Number(dot.getAttribute('cy')), r: Number(dot.getAttribute('r')) },
      title: knob.getAttribute('title') || '',
    });
  }
  return rows;
}

// How many display frames drew past the gate, and the sequences they saw.
export function displayLoopState() {
  return { frames: loop.frames, modSeq: loop.modSeq, arpSeq: loop.arpSeq, running: loop.running };
}

export function registerDisplayLoopSteps() {
  registerStep('startUp', 'frameLoops', startFrameLoops);
  registerStep('animationFrame', 'modDisplay', () => {
    driveModDisplay();
  });
  registerStep('hostMessages', 'mod', adoptModSnapshot);
  registerStep('hostMessages', 'arp', adoptArpState);
  registerStep('buildSections', 'liveModRepaint', () => {
    applyModDisplay(true);
  });
  registerStep('displayFrame', 'frameGate', frameGate);
  registerStep('displayFrame', 'modRings', paintRings);
  registerStep('displayFrame', 'railMotion', paintRailMotion);
  registerStep('pageTeardown', 'railMotion', () => motionEls.clear());
}
