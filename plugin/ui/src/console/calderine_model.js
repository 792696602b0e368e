// The reverb console module as data: which algorithm pill is lit and what the description
// says for a mode value, and the module's layout resolved against the rail's members (a
// control the registry lacks is left out of its cluster, an empty cluster or row is dropped,
// and a member the layout does not place is kept for a row of its own so nothing the rail
// claims is lost).

import { isFiniteNumber } from '../util/plain.js';
import { VELM_MODES } from '../data/velm_modes.js';
import {
  CALDERINE_CORE_IDS, CALDERINE_HEAD_IDS, CALDERINE_PANELS, VELM_PREFIX,
} from '../data/calderine_layout.js';

// The lit mode for a value: {mode (0..9, or -1 for none), description ('' for none)}.
export function velmModeView(value) {
  const i = isFiniteNumber(value) ? Math.round(value) : -1;
  const mode = VELM_MODES.find((m) => m.id === i);
  return mode ? { mode: mode.id, description: mode.description } : { mode: -1, description: '' };
}

const full = (short) => `${VELM_PREFIX}${short}`;

// The layout for the rail's resolved members (a Set of ids): {head, core, panels [{title,
// clusters [{label, rows [[id ...]], switches [id ...], picture}]}], rest}.
export function calderineLayout(members) {
  const placed = new Set();
  const take = (id) => {
    if (!members.has(id) || placed.has(id)) return null;
    placed.add(id);
    return id;
  };
  const head = CALDERINE_HEAD_IDS.map(take).filter(Boolean);
  const core = CALDERINE_CORE_IDS.map(take).filter(Boolean);
  const panels = CALDERINE_PANELS.map((panel) => ({
    title: panel.title,
    clusters: panel.clusters.map((c) => ({
      label: c.label,
      rows: c.rows.map((row) => row.map(full).map(take).filter(Boolean)).filter((row) => row.length > 0),
      switches: c.switches.map(full).map(take).filter(Boolean),
      picture: c.picture,
    })).filter((c) => c.rows.length > 0 || c.switches.length > 0),
  })).filter((p) => p.clusters.length > 0);
  const rest = [...members].filter((id) => !placed.has(id));
  return { head, core, panels, rest };
}
