// The instrument panel: one module on the Voice page that shows the output as a triggered
// oscilloscope or as a spectrum, never both. Its canvases, caption and selectors are made
// once with the page inside #scope-host, parked in #scope-park; every console build moves
// the host into the panel, and the next build parks it again before the panes are emptied,
// so the canvases are never rebuilt. The console preferences (#console-prefs), borrowed by
// another rail on the same terms, are parked by the same step.
//
// The panel's input jack ("sig:scope", a key space of its own, never one of the modulation
// jacks, so no cable can land on it) names the one source; it is the seam for choosing
// another once the engine can tap one.

import { $, make, setAttr, setClass, setHidden, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import {
  SCOPE_SOURCES, forceAnalysisRedraw, scopeSourceEntry, scopeSourceKey, selectScopeSource,
} from './analysis_feed.js';
import {
  SCOPE_VIEWS, chooseScopeView, pushAnalysisView, scopeView,
} from './scope_settings.js';

export const SCOPE_JACK_KEY = 'sig:scope';
const VIEW_BUTTONS = Object.freeze([
  Object.freeze({ view: 'scope', text: 'SCOPE', label: 'Show oscilloscope' }),
  Object.freeze({ view: 'spectrum', text: 'SPEC', label: 'Show spectrum' }),
]);

// The panel's elements, rebuilt with the console: view -> its switch button, and the jack.
const panel = { viewBtns: new Map(), jack: null };
// The parked elements, made once with the page and kept for its life (found by id the first
// time, while they are still in the document).
let kept = null;

function parkedEls() {
  if (!kept && typeof document !== 'undefined' && $('scope-host')) {
    kept = {
      host: $('scope-host'), scope: $('scope'), spectrum: $('spectrum'), caption: $('scope-caption'),
      zoom: $('scope-zoom'), scale: $('scope-scale'),
    };
  }
  return kept;
}

function sourceName() {
  const entry = scopeSourceEntry();
  return entry ? entry.name : '?';
}

export function scopeJackTitle() {
  return SCOPE_SOURCES.length > 1
    ? 'Scope input — click to choose which signal the scope draws'
    : 'Scope input — Master bus. Patching an arbitrary module\'s output needs an audio-rate tap in the engine, which does not exist yet; this jack is the seam for it.';
}

export function scopeCaption(view = scopeView()) {
  return view === 'spectrum' ? `${sourceName()} · 20 Hz – 20 kHz` : `${sourceName()} · scope`;
}

export function scopeSourceModel() {
  const source = scopeSourceKey();
  return {
    source,
    isDefault: source === SCOPE_SOURCES[0].key,
    sources: SCOPE_SOURCES.map((s) => ({ key: s.key, name: s.name })),
  };
}

export function scopeViewState() {
  return { view: scopeView(), views: SCOPE_VIEWS.slice() };
}

// Shows the chosen view: every analysis drawer redraws, the other view's canvas and (outside
// the scope view) both selectors hide, the caption names source and view, and the matching
// switch lights.
export function applyScopeView() {
  forceAnalysisRedraw();
  const view = scopeView();
  const els = parkedEls();
  if (els) {
    setHidden(els.scope, view !== 'scope');
    setHidden(els.spectrum, view !== 'spectrum');
    setHidden(els.zoom, view !== 'scope');
    setHidden(els.scale, view !== 'scope');
    setText(els.caption, scopeCaption(view));
  }
  for (const [v, btn] of panel.viewBtns) {
    setClass(btn, 'active', v === view);
    setAttr(btn, 'aria-pressed', String(v === view));
  }
  if (panel.jack) setAttr(panel.jack, 'aria-label', `Scope input — ${sourceName()}`);
}

// Chooses a view; false (and nothing changes) for one that is neither. The choice is stored,
// shown and sent to the native side.
export function setScopeView(view) {
  if (!chooseScopeView(view)) return false;
  applyScopeView();
  pushAnalysisView();
  return true;
}

// Chooses the source by key; false for a key no source defines.
export function setScopeSource(key) {
  if (!selectScopeSource(key)) return false;
  applyScopeView();
  return true;
}

// Steps to the next source (with one source it chooses that one again).
export function cycleScopeSource() {
  const i = SCOPE_SOURCES.findIndex((s) => s.key === scopeSourceKey());
  return setScopeSource(SCOPE_SOURCES[(i + 1) % SCOPE_SOURCES.length].key);
}

function buildSwitch() {
  const group = make('div', { className: 'seg scope-views', attrs: { role: 'group', 'aria-label': 'Panel view' } });
  panel.viewBtns = new Map();
  for (const b of VIEW_BUTTONS) {
    const btn = make('button', {
      className: 'seg-btn', text: b.text, attrs: { type: 'button', 'aria-label': b.label, 'aria-pressed': 'false' },
    });
    btn.addEventListener('click', () => setScopeView(b.view));
    panel.viewBtns.set(b.view, btn);
    group.append(btn);
  }
  return group;
}

function buildJack() {
  const jack = make('button', {
    className: 'jack jack--signal jack--bare fam-util',
    attrs: { type: 'button', 'data-key': SCOPE_JACK_KEY, title: scopeJackTitle() },
  }, [make('span', { className: 'jack-square', attrs: { 'aria-hidden': 'true' } })]);
  jack.addEventListener('click', () => cycleScopeSource());
  panel.jack = jack;
  return jack;
}

// The panel for the rail group "scope": title row (title, view switch, input jack), then the
// parked canvases moved in.
export function buildScopeModule(group) {
  const section = make('section', { className: 'control-module control-module--scope panel' });
  if (group.family) section.dataset.family = group.family;
  const head = make('div', { className: 'module-head' }, [
    make('span', { className: 'module-title', text: group.title }),
    buildSwitch(),
    buildJack(),
  ]);
  section.append(head);
  const els = parkedEls();
  if (els) section.append(els.host);
  applyScopeView();
  return section;
}

// Moves the canvases and the console preferences back to their parks.
export function parkDisplays() {
  const els = parkedEls();
  const park = $('scope-park');
  if (els && park && els.host.parentElement !== park) park.append(els.host);
  const prefs = $('console-prefs');
  const prefsPark = $('prefs-park');
  if (prefs && prefsPark && prefs.parentElement !== prefsPark) prefsPark.append(prefs);
  panel.viewBtns = new Map();
  panel.jack = null;
}

export function registerScopePanelSteps() {
  registerStep('railBuilders', 'scope', (group) => buildScopeModule(group));
  registerStep('buildSections', 'parkDisplays', () => {
    if (typeof document !== 'undefined') parkDisplays();
  });
  registerStep('bootFromHost', 'pushAnalysisView', pushAnalysisView);
}
