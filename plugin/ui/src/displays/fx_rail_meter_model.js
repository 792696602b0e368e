// An effect rail's thin input/output meter as numbers and words: where each bar's fill and
// hold marker sit on the master meter's scale, and the tooltip that reads the slot's levels
// out.

import { meterNorm, meterPercent } from './meter_model.js';

// The floor the bars fall to when a slot is switched off.
export const FX_METER_BAR_FLOOR_DB = -60;

const louder = (pair) => (pair[0] >= pair[1] ? pair[0] : pair[1]);

// One bar: {fill, hold (percentages with two decimals), over ("1" or "0")}.
export function fxMeterBarView(peakDb, holdDb, over) {
  return { fill: meterPercent(meterNorm(peakDb)), hold: meterPercent(meterNorm(holdDb)), over: over ? '1' : '0' };
}

// The bars of one slot record: the louder channel's peak and hold on each side.
export function fxSlotBars(slot) {
  return {
    in: fxMeterBarView(louder(slot.inPeak), louder(slot.inHold), slot.inOver),
    out: fxMeterBarView(louder(slot.outPeak), louder(slot.outHold), slot.outOver),
  };
}

export const FX_METER_FLOOR_BARS = Object.freeze({
  in: Object.freeze(fxMeterBarView(FX_METER_BAR_FLOOR_DB, FX_METER_BAR_FLOOR_DB, false)),
  out: Object.freeze(fxMeterBarView(FX_METER_BAR_FLOOR_DB, FX_METER_BAR_FLOOR_DB, false)),
});

// A level as read out: "--" at or below the floor (within 0.01 dB), else "<dB> dBFS".
export function fxMeterDbText(db, floorDb) {
  return !(db > floorDb + 0.01) ? '--' : `${db.toFixed(1)} dBFS`;
}

function sideLine(prefix, pair, peaks, holds, over, floorDb) {
  const levels = pair && peaks[0] !== peaks[1]
    ? `${fxMeterDbText(peaks[0], floorDb)} / ${fxMeterDbText(peaks[1], floorDb)}`
    : fxMeterDbText(louder(peaks), floorDb);
  return `${prefix}${levels}  hold ${fxMeterDbText(louder(holds), floorDb)}${over ? '  OVER' : ''}`;
}

// The meter's tooltip for a slot of a decoded frame.
export function fxMeterTitle(slot, frame) {
  let head = `${slot.name}, chain position ${slot.position + 1}`;
  if (slot.bypassed) head += ' (bypassed)';
  if (!frame.enabled) head += ' — metering off';
  else if (frame.sleeping) head += ' — chain idle';
  const inLine = sideLine('in   ', slot.inPair, slot.inPeak, slot.inHold, slot.inOver, frame.floorDb);
  const outLine = sideLine('out  ', slot.outPair, slot.outPeak, slot.outHold, slot.outOver, frame.floorDb);
  return `${head}\n${inLine}\n${outLine}`;
}
