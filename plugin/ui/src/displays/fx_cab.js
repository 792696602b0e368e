// The cabinet's picture: the cabinet's front with its drivers (count and size from the
// chosen model's spec), the cones breathing with the measured low band, the microphone on
// the first cone where its position knob puts it, and the cabinet's measured response with
// the room's level and the low band beside it.
//
// Model: ir (the model's name) and irIndex, drivers and coneIn (from the shape's cabinet
// spec of that model; one 12-inch driver without one), cols and rows of the drivers' grid,
// mic, respDb (the frame's 32 response values, null without them) over respLoHz..respHiHz,
// size (knob position), micPos with micPosMax and micPosName (the knob's marked readout),
// micDist (knob position), room (the air room's level), roomSize, roomWidth, lowDb and
// roomDb (-60 until measured), excursion (the low band on a -36..+12 dB axis).

import { fxChoice, fxNorm, fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import { fxDbY, fxTrace } from './fx_draw.js';
import { fxMeterBlocks, fxMeterShape } from './fx_meter_frame.js';
import { defsById } from '../registry/page_state.js';
import { hasMarks, markedReadout } from '../registry/marks.js';

export const CAB_MAX_DRIVERS = 16;
const RESP_FLOOR_DB = -48;
const RESP_CEIL_DB = 12;
const LOW_BAND_HZ = 120;

// The drivers' grid: 4 columns from 8 drivers, 2 from 4, else one row.
export function cabDriverGrid(drivers) {
  const n = Math.min(CAB_MAX_DRIVERS, Math.max(1, drivers));
  const cols = n >= 8 ? 4 : n >= 4 ? 2 : n;
  return { n, cols, rows: Math.ceil(n / cols) };
}

function micPosName(v) {
  const d = defsById.get('cab_mic_pos');
  return d && hasMarks(d) ? markedReadout(d, v) : fixed(v, 2);
}

export function fxCabFields(m) {
  m.irIndex = Math.round(fxValue('cab_ir'));
  m.ir = fxChoice('cab_ir');
  const shape = fxMeterShape();
  const spec = shape && shape.cabSpecs[m.irIndex];
  const drivers = spec ? Math.round(spec[0]) : 1;
  m.drivers = Number.isFinite(drivers) ? Math.max(1, drivers) : 1;
  m.coneIn = spec && spec[1] > 0 ? spec[1] : 12;
  Object.assign(m, cabDriverGrid(m.drivers));
  m.mic = fxChoice('cab_mic');
  const blocks = fxMeterBlocks();
  m.respDb = blocks.cab.length > 0 ? blocks.cab : null;
  m.respLoHz = shape ? shape.specLoHz : 20;
  m.respHiHz = shape ? shape.specHiHz : 20000;
  m.size = fxNorm('cab_size');
  m.micPosMax = fxRange('cab_mic_pos').max;
  m.micPos = fxValue('cab_mic_pos');
  m.micPosName = micPosName(m.micPos);
  m.micDist = fxNorm('cab_mic_dist');
  m.room = fxValue('cab_air');
  m.roomSize = fxValue('cab_room_size');
  m.roomWidth = fxValue('cab_room_width');
  m.lowDb = fxAux(m, 0, -60);
  m.roomDb = fxAux(m, 1, -60);
  m.excursion = m.known ? fxClamp((m.lowDb + 36) / 48, 0, 1) : 0;
  return m;
}

export function fxCabWords(m) {
  const nName = `${m.n}x${fixed(Math.round(m.coneIn), 0)}`;
  const dist = m.micDist < 0.4 ? 'close' : m.micDist < 0.75 ? 'mid' : 'far';
  let room = '';
  if (m.room > 0.01) {
    const width = m.roomWidth === 0 ? 'mono' : m.roomWidth === 1 ? 'stereo' : `width ${fixed(m.roomWidth, 2)}`;
    room = `, room ${fixed(m.room, 2)}${m.room > 1 ? ' (room mic)' : ''} ${width}`
      + `${Math.abs(m.roomSize - 1) > 0.01 ? ` x${fixed(m.roomSize, 2)}` : ''}`
      + `${m.known && m.roomDb > -60 ? ` (${fixed(m.roomDb, 1)} dB)` : ''}`;
  }
  return {
    label: `Cab ${m.ir}: ${nName} with ${m.mic}`,
    title: `${m.ir} — ${nName}, ${m.mic} on ${m.micPosName}, ${dist}${room}`
      + `${m.known ? ` — low band ${fixed(m.lowDb, 1)} dB` : ''}`,
  };
}

function drawCabinet(p, box) {
  const { g, dpr, palette, model: m, look, shape } = p;
  const live = m.state === 'hot' ? palette.hot : palette.fx;
  const move = look.overlay ? m.excursion : 0;
  g.save();
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, dpr);
  g.strokeRect(box.x, box.y, box.w, box.h);
  const cellW = box.w / m.cols;
  const cellH = box.h / m.rows;
  const cell = Math.min(cellW, cellH);
  const cone = Math.min(0.47 * cell,
    cell * 0.42 * fxClamp((0.85 * m.coneIn) / 12 + 0.2, 0.4, 1.05) * (0.72 + 0.5 * m.size));
  const centres = [];
  for (let i = 0; i < m.n; i += 1) {
    const col = i % m.cols;
    const row = Math.floor(i / m.cols);
    const cx = box.x + (col + 0.5) * cellW;
    const cy = box.y + (row + 0.5) * cellH;
    centres.push([cx, cy]);
    g.globalAlpha = 1;
    g.strokeStyle = shape;
    g.beginPath();
    g.arc(cx, cy, cone, 0, 2 * Math.PI);
    g.stroke();
    g.globalAlpha = look.overlay ? 0.45 + 0.55 * move : 0.6;
    g.strokeStyle = look.overlay ? live : shape;
    g.beginPath();
    g.arc(cx, cy, 0.68 * cone * (1 + 0.42 * move), 0, 2 * Math.PI);
    g.stroke();
    g.fillStyle = look.overlay ? live : shape;
    g.beginPath();
    g.arc(cx, cy, 0.22 * cone * (1 + 0.6 * move), 0, 2 * Math.PI);
    g.fill();
  }
  g.restore();
  return { centre: centres[0], cone };
}

// The microphone on the first cone: from its centre out along 45 degrees to 92 % of the
// radius as the position goes 0..3, then a stem that grows with the tilt off axis; in the
// signal colour while the slot is measured and running.
function drawMic(p, centre, cone) {
  const { g, dpr, palette, model: m, look, shape } = p;
  const pos = fxClamp(m.micPos, 0, m.micPosMax);
  const reach = (Math.min(pos, 3) / 3) * 0.92 * cone;
  const x = centre[0] + reach * Math.SQRT1_2;
  const y = centre[1] - reach * Math.SQRT1_2;
  let colour = m.state === 'hot' ? palette.hot : palette.signal;
  if (!look.overlay) colour = shape;
  g.save();
  g.fillStyle = colour;
  g.strokeStyle = colour;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  g.arc(x, y, 1.8 * dpr, 0, 2 * Math.PI);
  g.fill();
  if (pos > 3) {
    const stem = (3.5 + 6 * (pos - 3)) * dpr;
    g.beginPath();
    g.moveTo(x, y);
    g.lineTo(x + stem * Math.SQRT1_2, y - stem * Math.SQRT1_2);
    g.stroke();
  }
  g.restore();
}

function drawResponse(p, box) {
  const { g, dpr, palette, model: m, look, shape } = p;
  const dbY = (db) => box.y + fxDbY(db, box.h, 0, RESP_FLOOR_DB, RESP_CEIL_DB);
  const values = m.respDb;
  const n = values ? values.length : 2;
  const xAt = (i) => (values ? box.x + ((i + 0.5) / n) * box.w : box.x + i * box.w);
  const yAt = (i) => (values ? dbY(values[i]) : dbY(0));
  const bottom = box.y + box.h;
  // The area between the response and the bottom (a point that is not a number left out).
  const underCurve = () => {
    g.beginPath();
    g.moveTo(xAt(0), bottom);
    for (let i = 0; i < n; i += 1) if (Number.isFinite(yAt(i))) g.lineTo(xAt(i), yAt(i));
    g.lineTo(xAt(n - 1), bottom);
    g.closePath();
  };
  g.save();
  underCurve();
  g.globalAlpha = 0.16;
  g.fillStyle = shape;
  g.fill();
  if (look.overlay && m.roomDb > -60) {
    // The part of the response below the room's level, and that level dashed.
    const ry = dbY(m.roomDb);
    g.save();
    g.beginPath();
    g.rect(box.x, ry, box.w, bottom - ry);
    g.clip();
    underCurve();
    g.globalAlpha = 0.18;
    g.fillStyle = palette.fx;
    g.fill();
    g.restore();
    g.globalAlpha = 0.8;
    g.strokeStyle = palette.fx;
    g.lineWidth = Math.max(1, dpr);
    g.setLineDash([2 * dpr, 2 * dpr]);
    g.beginPath();
    g.moveTo(box.x, ry);
    g.lineTo(box.x + box.w, ry);
    g.stroke();
    g.setLineDash([]);
  }
  g.globalAlpha = 1;
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.2 * dpr);
  g.beginPath();
  fxTrace(g, n, xAt, yAt);
  g.stroke();
  if (look.overlay && m.excursion > 0) {
    // The low band at 120 Hz, rising with its level.
    const lo = Math.max(1, m.respLoHz);
    const hi = Math.max(lo * 1.01, m.respHiHz);
    const x = box.x + (Math.log(LOW_BAND_HZ / lo) / Math.log(hi / lo)) * box.w;
    g.fillStyle = m.state === 'hot' ? palette.hot : palette.signal;
    g.fillRect(x - dpr, bottom - m.excursion * box.h, 2 * dpr, m.excursion * box.h);
  }
  g.restore();
}

export function drawFxCab(p) {
  const { w, h, dpr, model: m } = p;
  const words = fxCabWords(m);
  const pad = 3 * dpr;
  const front = { x: pad, y: pad, w: Math.max(1, 0.34 * w - 2 * pad), h: Math.max(1, h - 2 * pad) };
  const { centre, cone } = drawCabinet(p, front);
  drawMic(p, centre, cone);
  const rx = 0.34 * w + pad;
  drawResponse(p, { x: rx, y: pad, w: Math.max(1, w - pad - rx), h: Math.max(1, h - 2 * pad) });
  return { label: words.label, title: words.title };
}
