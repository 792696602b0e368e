// The page's shared records. Records changed in place are exported as objects; records
// replaced whole are exported as live bindings and replaced only through the one named
// function beside them, so a search for that name finds every writer.
//
// Maps keyed by a parameter id are null-prototype objects or Map objects: ids come from
// outside the page, and "__proto__" is a legal id.

import { MOD_ROUTE_COUNT } from '../data/param_ids.js';
import { UI_GLOSS_TABLE } from '../data/ui_gloss.js';
import { UI_LABEL_TABLE } from '../data/ui_labels.js';

// Id -> registry entry as received in the ready payload, plus `idx`, its position in the
// payload's "params". Empty until the first ready payload. Replaced by each adoption.
export let defsById = new Map();
export function replaceDefsById(map) {
  defsById = map;
}

// The page's one copy of the patch's parameter values: `state.values` maps id -> plain
// value. Replaced whole by each adoption; single values are written in place.
export const state = { values: Object.create(null) };
export function replaceValues(values) {
  state.values = values;
}

// Whole-number parameters without names, still drawn as knobs and always integer-snapped.
export const DISCRETE_UNNAMED = Object.freeze([
  'poly', 'stack', 'release_poly', 'arp_octaves', 'tuning_octaves', 'tuning_semis',
  'osc1_oct', 'osc2_oct', 'osc3_oct', 'osc4_oct',
  'osc1_semi', 'osc2_semi', 'osc3_semi', 'osc4_semi',
]);

// The integer-snapped ids: DISCRETE_UNNAMED plus every id with at least two choices.
// Changed in place by each adoption.
export const DISCRETE = new Set(DISCRETE_UNNAMED);

// Id -> choice labels, for every entry with at least two choices. Never seeded by the
// page: before the first ready payload it is empty. Changed in place by each adoption.
export const DISCRETE_LABELS = Object.create(null);

// The modulation jack selector whose choices, after the first, name every modulation source.
export const MOD_SOURCE_JACK_ID = 'sh_input';

// The modulation sources' names in the engine's order. Replaced by each adoption.
export let MOD_SOURCES = [];
export function replaceModSources(names) {
  MOD_SOURCES = names;
}

// What the host said about itself: {version, format}, both strings, empty until a ready
// payload carries "host".
export let hostInfo = { version: '', format: '' };
export function replaceHostInfo(info) {
  hostInfo = info;
}

export { MOD_ROUTE_COUNT };

// The route mirror: one entry per route slot, null or {sourceIdx, destIdx}. Changed in place.
export const slotRoutes = new Array(MOD_ROUTE_COUNT).fill(null);

// The cable the pointer is over, or null: {slot} (a cable), {jack} (a jack: every cable
// touching it) or {audio} (an audio input). It decides which route a destination's bare jack
// shows and edits. Replaced whole by the hover focus.
export let cableFocus = null;
export function replaceCableFocus(focus) {
  cableFocus = focus;
}

// The source a source-centric view of the routes starts from; 0 at start and again with
// every ready payload.
export let selectedSourceIdx = 0;
export function replaceSelectedSourceIdx(idx) {
  selectedSourceIdx = idx;
}

// The jacks of the built page, emptied by each console build: jack key -> its element (a
// source jack, a destination socket or plug, a knob used as a jack), and anchor id -> the
// destination knob.
export const jackEls = new Map();
export const destAnchorEls = new Map();

// The cable gesture in progress, or null: {from (the jack key the drag started on), ...}.
// Replaced whole by the cable gestures.
export let patchDrag = null;
export function replacePatchDrag(drag) {
  patchDrag = drag;
}

// True from a chain chip's press to the end of its commit: the chain editor's row is not
// re-rendered and the drawn flow not redrawn by the writes meanwhile. Replaced by the chain
// editor's gesture only.
export let chainDragging = false;
export function replaceChainDragging(on) {
  chainDragging = Boolean(on);
}

// True while a patch load writes its values: the console is rebuilt when the load ends, so
// the views it redraws whole (the drawn audio flow) wait for it rather than follow every
// write. Replaced by the patch load only.
export let patchLoading = false;
export function replacePatchLoading(on) {
  patchLoading = Boolean(on);
}

// The loaded patch, as the patch library knows it (changed in place by the library's
// identity module only): its name (null until the registry has arrived; "Unsaved" when the
// live sound matches nothing in the library), its row's id ("" when none), the snapshot the
// live state is compared with, the last comparison's answer, whether an identity from the
// host was kept though no row answered to it, whether a host identity is being adopted (so
// it is not sent back), and the registry's size for the patch chip's tooltip.
export const loadedPatch = {
  loadedPatchName: null,
  loadedPatchId: '',
  loadedPatchBaseline: null,
  patchEdited: false,
  loadedPatchUnresolved: false,
  patchIdentitySuppress: false,
  registryCount: 0,
};

// The words on the controls: id -> short label, id -> help sentence. Filled from the label
// and help-text tables, and rewritten in place where one parameter's value changes the
// words of others (the delay's modes, the wah's model).
export const UI_LABELS = Object.assign(Object.create(null), UI_LABEL_TABLE);
export const UI_GLOSS = Object.assign(Object.create(null), UI_GLOSS_TABLE);

// Id -> the built control, overwritten by each console build. A control refreshes itself in
// place through its members refreshLabel() (printed label, accessible name and tooltip from
// the tables above) and refresh() (value and readout from state.values).
export const knobElsById = new Map();

// Registries of the built page, emptied by each console build: id -> the control a rail,
// the header or a special module drew for it, and rail key -> the rail's element.
export const builtCtlById = new Map();
export const railEls = new Map();

// The latest analysis frame as the displays read it; changed in place by each frame.
// `seq` counts frames, so every display that draws analysis repaints once per frame.
export const analysis = {
  seq: 0,
  scope: [], // one Float32Array per channel
  spectrum: null, // Float32Array or null
  sampleRate: 0, // Hz; 0 until the host reports it
  voices: 0,
  audioPatchRejected: 0, // bit j: voice audio input j refused its patched source
  lastFundamentalHz: 0,
};
