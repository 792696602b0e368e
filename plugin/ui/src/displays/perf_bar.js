// The performance-source bar along the bottom of the console: one cell per hand-played
// source (its own labelled patch jack, a small meter and the value), rebuilt with the
// console and painted by the display loop from the live frames; the sustain pedal's cell is
// a switch reading DOWN or UP. `perfBarGeometry` reads back what the cells show.

import { $, make, setAttr, setClass, setStyle, setText } from '../util/dom.js';
import { callStep, registerStep, runHinge } from '../util/hinge.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { PATCH_PERF_RAIL } from '../data/patch_families.js';
import { perfBarModel, sustainIndicatorModel } from '../modulation/live_models.js';

const cells = new Map(); // source index -> {cell, meter, fill, value}

const isPedal = (row) => Boolean(MOD_SOURCE_JACKS[row.source]?.pedal);
const pct = (x) => `${(x * 100).toFixed(2)}%`;

function nameOf(row) {
  if (MOD_SOURCE_JACKS[row.source]?.rail === PATCH_PERF_RAIL) {
    const strip = callStep('consoleParts', 'railJacks', { key: PATCH_PERF_RAIL }, {
      only: row.key, labels: true, className: 'perf-jack',
    });
    if (strip) {
      for (const name of strip.querySelectorAll('.jack-name')) setText(name, row.label);
      return strip;
    }
  }
  return make('span', {
    className: 'perf-name',
    text: row.label,
    attrs: { title: `${row.name} — live value here; its patch jack is on its own module's rail` },
  });
}

function buildCell(row) {
  const pedal = isPedal(row);
  const fill = make('span', { className: 'perf-fill' });
  const meter = make('span', {
    className: `perf-meter${row.bipolar ? ' perf-meter--bipolar' : ''}`,
    attrs: {
      role: 'meter', 'aria-label': `${row.name} live value`, 'aria-valuemin': row.lo, 'aria-valuemax': row.hi,
    },
  }, row.bipolar ? [fill, make('span', { className: 'perf-zero' })] : [fill]);
  if (row.bipolar) setStyle(meter, '--zero', pct(row.zero));
  const value = make('span', { className: 'perf-value' });
  const cell = make('div', {
    className: `perf-cell fam-${row.family}${pedal ? ' perf-cell--switch' : ''}`,
    attrs: { 'data-source': row.source },
  }, [nameOf(row), meter, value]);
  cells.set(row.source, { cell, meter, fill, value, pedal });
  return cell;
}

// The bar's columns are 144 px wide at least; a cell whose name does not fit one column
// beside its meter and value (ENV FOLLOWER) spans two (class "perf-cell--wide"), whatever the
// font sets it at, so no name is cut and the bar keeps as many columns (and as few rows) as
// its width holds; its meter and value follow its name there rather than standing in the
// second column.
// Measured once the bar has been laid out (a resize observer's first report after each
// build, and after any change of its size), so the console's build forces no layout for it.
let fitter = null;

function fitAfterLayout(host) {
  if (typeof ResizeObserver !== 'function') {
    fitPerfCells(host);
    return;
  }
  // Measured after layout, so a cell that changes its span can give the bar another row
  // after the console's followers measured it, taking that height from the controls pane
  // above: the layout's followers (the cables, clipped to the pane) measure again.
  if (!fitter) fitter = new ResizeObserver((entries) => {
    let respanned = false;
    for (const entry of entries) respanned = fitPerfCells(entry.target) || respanned;
    if (respanned) runHinge('layoutChanged');
  });
  fitter.unobserve(host);
  fitter.observe(host);
}

// Returns whether a cell changed its span. Each cell is measured in one column: a cell that
// spans two has let its name grow into the room, and measured there it would keep its span
// however wide the columns have grown since (as after a scale or window change). A name
// needs the second column when its text is wider than the box one column leaves it (its
// meter and value have fixed widths): the two are compared as the name's own scrolled and
// client widths, which the engine rounds alike, rather than as a sum of rounded widths
// against the track's (at 150 % WebKit rounds each part up, and every cell took two).
function fitPerfCells(host) {
  const spans = new Map();
  for (const { cell } of cells.values()) {
    spans.set(cell, cell.style.getPropertyValue('grid-column'));
    setStyle(cell, 'grid-column', null);
    setClass(cell, 'perf-cell--wide', false);
  }
  const tracks = getComputedStyle(host).gridTemplateColumns.split(' ').map(parseFloat).filter(Number.isFinite);
  let respanned = false;
  for (const [cell, was] of spans) {
    const name = cell.firstElementChild;
    const wide = tracks.length > 1 && name !== null && name.scrollWidth > name.clientWidth;
    const span = wide ? 'span 2' : '';
    if (span !== was) respanned = true;
    setStyle(cell, 'grid-column', span || null);
    setClass(cell, 'perf-cell--wide', wide);
  }
  return respanned;
}

// Built with the console (after the header): the cells, painted at once from the frames.
export function buildPerfBar() {
  const host = $('perf-jacks');
  cells.clear();
  if (!host) return;
  host.replaceChildren(...perfBarModel().map(buildCell));
  fitAfterLayout(host);
  paintPerfBar({ updated: 0 });
  updateSustainCell({ updated: 0 });
}

// Every cell but the pedal's: a bipolar meter fills from its zero mark toward the value, a
// one-sided one from the left; the value with two decimals.
function paintPerfBar(frame) {
  for (const row of perfBarModel()) {
    const c = cells.get(row.source);
    if (!c || c.pedal) continue;
    const from = row.bipolar ? Math.min(row.norm, row.zero) : 0;
    const width = row.bipolar ? Math.abs(row.norm - row.zero) : row.norm;
    setStyle(c.fill, 'left', pct(from));
    setStyle(c.fill, 'width', pct(width));
    setText(c.value, row.value.toFixed(2));
    setAttr(c.meter, 'aria-valuenow', row.value.toFixed(2));
    frame.updated += 1;
  }
}

// The sustain pedal's switch cell.
export function updateSustainCell(frame = { updated: 0 }) {
  const pedal = [...cells.values()].find((c) => c.pedal);
  if (!pedal) return;
  const { down, known } = sustainIndicatorModel();
  setStyle(pedal.fill, 'left', '0%');
  setStyle(pedal.fill, 'width', down ? '100%' : '0%');
  setText(pedal.value, down ? 'DOWN' : 'UP');
  setAttr(pedal.cell, 'data-down', down ? '1' : '0');
  setAttr(pedal.cell, 'data-known', known ? '1' : '0');
  setAttr(pedal.meter, 'aria-valuenow', down ? 1 : 0);
  frame.updated += 1;
}

// What the cells show, read back from the elements: one row per cell {source, label, family,
// bipolar, fill: {left, width} in percent, value (text), now (the meter's value), down (the
// pedal's cell only: true, false, or null before a frame)}.
export function perfBarGeometry() {
  const rows = [];
  for (const [source, c] of cells) {
    if (!c.cell.isConnected) continue;
    const label = c.cell.querySelector('.jack-name, .perf-name');
    rows.push({
      source,
      label: label ? label.textContent : '',
      family: ([...c.cell.classList].find((k) => k.startsWith('fam-')) || '').slice(4),
      bipolar: c.meter.classList.contains('perf-meter--bipolar'),
      fill: { left: parseFloat(c.fill.style.left) || 0, width: parseFloat(c.fill.style.width) || 0 },
      value: c.value.textContent,
      now: Number(c.meter.getAttribute('aria-valuenow')),
      down: c.pedal && c.cell.dataset.known === '1' ? c.cell.dataset.down === '1' : null,
    });
  }
  return rows;
}

export function registerPerfBarSteps() {
  registerStep('buildSections', 'perfBar', buildPerfBar);
  registerStep('displayFrame', 'sustainCell', updateSustainCell);
  registerStep('displayFrame', 'perfBar', paintPerfBar);
}
