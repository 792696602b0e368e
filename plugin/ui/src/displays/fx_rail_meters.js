// The thin input/output meter on each effect rail's title row: two bars (input on top) with
// a fill and a 1 px hold marker each, on the master meter's scale. A meter is born hidden
// (bypassed) until a frame shows its slot active; switching a slot off paints it at the floor
// and hides it at once, keeping its box so the rail never changes height; while the chain
// sleeps or metering is off every shown meter dims. Every write is compared first.

import { make, setAttr, setStyle } from '../util/dom.js';
import { FX_METER_RAILS, fxMeterCounts, fxMeterFrame } from './fx_meter_frame.js';
import {
  FX_METER_FLOOR_BARS, fxMeterTitle, fxSlotBars,
} from './fx_rail_meter_model.js';
import { meterNorm, meterPercent } from './meter_model.js';

// Rail key -> {host, in: {bar, fill, hold}, out, was: {bypassed, idle}}; rebuilt with the console.
const meters = new Map();

function makeBar(side) {
  const fill = make('div', { className: 'fx-meter-fill' });
  const hold = make('div', { className: 'fx-meter-hold' });
  const bar = make('div', { className: `fx-meter-bar fx-meter-bar--${side}` }, [fill, hold]);
  setStyle(bar, '--zero', meterPercent(meterNorm(0)));
  return { bar, fill, hold };
}

function paintBar(bar, view) {
  setStyle(bar.fill, 'width', view.fill);
  setStyle(bar.hold, 'left', view.hold);
  setAttr(bar.bar, 'data-over', view.over);
}

function paintSlot(m, slot, frame) {
  const idle = frame.sleeping || !frame.enabled;
  if (m.was.bypassed !== slot.bypassed) {
    m.was.bypassed = slot.bypassed;
    setAttr(m.host, 'data-bypassed', slot.bypassed ? '1' : '0');
    if (slot.bypassed) {
      paintBar(m.in, FX_METER_FLOOR_BARS.in);
      paintBar(m.out, FX_METER_FLOOR_BARS.out);
      setAttr(m.host, 'title', fxMeterTitle(slot, frame));
    }
  }
  if (slot.bypassed) return;
  const bars = fxSlotBars(slot);
  paintBar(m.in, bars.in);
  paintBar(m.out, bars.out);
  if (m.was.idle !== idle) {
    m.was.idle = idle;
    setAttr(m.host, 'data-idle', idle ? '1' : '0');
  }
  setAttr(m.host, 'title', fxMeterTitle(slot, frame));
}

// Paints every built meter from a decoded frame; a rail without a slot in the frame keeps
// what it shows.
export function applyFxMeters(frame) {
  for (const slot of frame.slots) {
    const m = slot.rail ? meters.get(slot.rail) : undefined;
    if (m && m.host.isConnected) paintSlot(m, slot, frame);
  }
}

// The meter for a rail's title row, or null for a rail that is not an effect slot. It paints
// the last frame at once.
export function buildFxMeter(railKey) {
  if (!FX_METER_RAILS.has(railKey)) return null;
  const input = makeBar('in');
  const output = makeBar('out');
  const host = make('div', {
    className: 'fx-meter',
    attrs: { role: 'meter', 'aria-label': 'Slot input and output level', 'data-bypassed': '1' },
  }, [input.bar, output.bar]);
  const m = { host, in: input, out: output, was: { bypassed: null, idle: null } };
  meters.set(railKey, m);
  const frame = fxMeterFrame();
  const slot = frame ? frame.slots.find((s) => s.rail === railKey) : null;
  if (slot) paintSlot(m, slot, frame);
  return host;
}

export function forgetFxMeters() {
  meters.clear();
}

const percent = (s) => (s.endsWith('%') ? Number.parseFloat(s) : NaN);

function readBar(bar) {
  return {
    fill: percent(bar.fill.style.width), hold: percent(bar.hold.style.left), over: bar.bar.getAttribute('data-over') === '1',
  };
}

// What was painted, per rail, read back from the elements, with the decoder's counts and the
// frame's slot count, sleep and metering flags.
export function fxMeterState() {
  const rails = {};
  for (const [rail, m] of meters) {
    if (!m.host.isConnected) continue;
    const style = getComputedStyle(m.host);
    rails[rail] = {
      bypassed: m.host.getAttribute('data-bypassed') === '1',
      idle: m.host.getAttribute('data-idle') === '1',
      visible: style.visibility !== 'hidden',
      opacity: Number(style.opacity),
      title: m.host.getAttribute('title') || '',
      in: readBar(m.in),
      out: readBar(m.out),
    };
  }
  const frame = fxMeterFrame();
  const { seq, rejects } = fxMeterCounts();
  return {
    rails, seq, rejects, slots: frame ? frame.slots.length : 0, sleeping: frame ? frame.sleeping : true,
    enabled: frame ? frame.enabled : true,
  };
}
