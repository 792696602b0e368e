// The editor's page: start-up order, the hinges' step tables, and the functions the page
// exports (inside the page, `await import('./app.js')` returns this running instance).
//
// Start-up, when the script has been evaluated: the hinges are declared, every feature
// registers its steps, the start-up hinge runs, and last the bridge object
// window.orvaneFromHost is installed, so the native side's ready payload finds a page
// that can build itself.

import { declareHinges, registerStep, runHinge } from './util/hinge.js';
import { noteScriptStart, registerBootSteps } from './bridge/boot.js';
import { installHostBridge } from './bridge/host_bridge.js';
import { reportTheme, startTheme } from './shell/theme.js';
import { installGlobalListeners } from './shell/global_listeners.js';
import { registerUndoSteps } from './shell/undo_buttons.js';
import { registerModeWordSteps } from './console/mode_words.js';
import { registerKnobSteps } from './console/knob.js';
import { registerControlSteps } from './console/make_control.js';
import { registerPreferenceSteps } from './shell/pref_toggles.js';
import { registerPageSteps } from './console/pages.js';
import { registerJackSteps } from './modulation/jacks.js';
import { registerStepMatrixSteps } from './console/step_matrix.js';
import { registerModInSteps } from './console/modin_socket.js';
import { registerCableSteps } from './modulation/cable_gestures.js';
import { registerAudioSurfaceSteps } from './console/audio_surface.js';
import { registerAudioCableSteps } from './modulation/audio_cables.js';
import { registerFloatingPanelSteps } from './shell/floating_panel.js';
import { registerAttenuverterSteps } from './modulation/attenuverter.js';
import { registerDisplayLoopSteps } from './displays/display_loop.js';
import { registerPerfBarSteps } from './displays/perf_bar.js';
import { registerArpDisplaySteps } from './displays/arp_display.js';
import { registerVoicePictureSteps } from './displays/voice_pictures.js';
import { registerFilterCurveSteps } from './displays/filter_curve.js';
import { registerPatchMenuSteps } from './modulation/patch_menu.js';
import { registerModSlotSteps } from './console/mod_slot.js';
import { registerKeyboardSteps } from './shell/keyboard.js';
import { registerChainEditorSteps } from './console/chain_editor.js';
import { registerGateSteps } from './console/gate_steps.js';
import { registerTuningPickerSteps } from './console/tuning_picker.js';
import { registerUpdateCheckSteps } from './shell/update_check.js';
import { registerLibrarySteps } from './library/library_steps.js';
import { registerPatchClusterSteps } from './console/patch_cluster.js';
import { registerPresetBrowserSteps } from './browser/overlay.js';
import { registerFxDisplaySteps } from './displays/fx_displays.js';
import { registerFxPictureSteps } from './displays/fx_pictures.js';
import { registerMasterMeterSteps } from './displays/master_meter.js';
import { registerScopePanelSteps } from './displays/scope_panel.js';
import { registerScopeTraceSteps } from './displays/scope_trace.js';
import { registerSpectrumTraceSteps } from './displays/spectrum_trace.js';
import { registerVoiceCountSteps } from './displays/voice_count.js';
import { registerVelmDisplaySteps } from './displays/velm_displays.js';
import { registerMapEditorSteps } from './console/map_editor.js';
import { registerCombinerFormulaSteps } from './console/combiner_formula.js';
import { registerCalderineSteps } from './console/calderine_module.js';
import { registerUiScaleSteps } from './shell/ui_scale.js';
import { registerSettingsSteps } from './shell/settings_dialog.js';
import { registerAboutSteps } from './shell/about.js';
import { registerSignalFlowSteps } from './shell/signal_flow.js';
import { registerDisplayRailSteps } from './console/display_rail.js';
import { FX_VIZ_KINDS } from './data/fx_viz_params.js';

// Every hinge's steps, in the order they run. A step nobody registered is skipped.
export const HINGE_STEPS = Object.freeze({
  // Once, when the script has been evaluated: the display loops start (drawing nothing until
  // data arrives), the page tabs and the scope's selects are drawn so the shell is whole should
  // it have to show while it waits for the native side, then listeners, theme, console scale,
  // the wheel edits preference with the wheel router, and Settings, and the preset store with
  // the factory bank adopted after the player's own patches, the header's patch cluster wired
  // and painted (showing "…" until the registry arrives), the undo buttons, and last the wait
  // for the host's first answer (the shell shows by itself when it is too long in coming).
  startUp: [
    'frameLoops', 'pageTabs', 'scopeSelects', 'globalListeners', 'theme',
    'consoleScale', 'patchMode', 'knobWheelEdits', 'settingsDialog', 'presetStore', 'factoryBank', 'patchCluster',
    'undoButtons', 'onScreenKeyboard', 'awaitHostAnswer',
  ],
  // The ready payload; the host is told the page's theme, and the built console is shown.
  bootFromHost: [
    'hostInfo', 'outputClip', 'adoptRegistry', 'routes', 'modSourceSelection',
    'noteRegistryCount', 'adoptRegistryForTags', 'buildSections', 'pushAnalysisView',
    'patchIdentity', 'fxShape', 'presetStoreRequestList', 'scheduleAutomaticUpdateCheck', 'reportTheme',
    'showConsole',
  ],
  // After the registry tables were rebuilt: the delay's mode words and the wah's resonance
  // help follow the adopted values, and patches read before the source names were known are
  // read again.
  registryAdopted: ['tapeModeWords', 'wahResoWords', 'rereadStoredPatches'],
  // A value written by anyone (argument: the id); each step acts only on the ids it
  // concerns; the open browser's picture and summary of the live sound repaint on the next
  // frame, and the patch chip's check comes last.
  noteParamWritten: [
    'sourceLabels', 'audioJackNorm', 'depthRings', 'combinerFormula', 'stompVariant',
    'flowCables', 'modInSockets', 'vca2Lamp', 'mapEditor', 'voicePictures', 'reverbConsole', 'reverbPictures',
    'delayWords', 'wahResoWords', 'effectDisplays', 'chainEditor', 'modelGates', 'filterCurves',
    'attenuverter', 'signalFlow', 'presetColumn', 'patchChipCheck',
  ],
  // A host value arrived for an id (argument: the id): its built control repaints.
  controlRefresh: ['builtControl'],
  // Building the current page, in this order: the scope's canvases and the console
  // preferences returned to their parks, the panes emptied, every registry pointing into the
  // old page cleared, the status text and a stop when the registry is empty; the header (its
  // master meter after the volume fader, then the performance bar); every rail of the page,
  // the parameters no rail claims, the tabs, VCA 2's dot and the VCA envelope inputs; the
  // special modules' furniture; the custom order; packing, the audio patch surface, packing
  // again (the surface adds height) and the cables with the model gates; the signal-flow
  // overlay, one forced repaint of the live modulation, the band's spacing, and the header's
  // room for the band just built.
  buildSections: [
    'parkDisplays', 'clearPanes', 'clearRegistries', 'emptyRegistry',
    'masterRail', 'masterMeter', 'perfBar',
    'rails', 'leftovers', 'pageTabs', 'vca2Lamp', 'vcaEnvInputs',
    'mapEditor', 'combinerFormula', 'displayToggles', 'tuningPicker',
    'customOrder', 'packColumns', 'audioSurface', 'repack', 'renderCables', 'modelGates',
    'signalFlow', 'liveModRepaint', 'distributeBand', 'headerRoom',
  ],
  // The registries that point into a built page, emptied before the next build.
  pageTeardown: [
    'knobs', 'jacks', 'destAnchors', 'audioInputs', 'modInSockets', 'mergedJacks', 'ghostHover', 'cableMarks',
    'modSlots', 'railEls', 'chainEditor', 'fxDisplays', 'modelGates', 'responseSlots', 'railMotion',
    'reverbConsole', 'reverbPictures',
  ],
  // A control the console built (arguments: the id, the element): a destination's knob
  // becomes its jack, a gated control joins the model gates.
  controlBuilt: ['destAnchor', 'modelGates'],
  // Packing moved the rails: the pictures drawn at their element's size redraw.
  columnsPacked: ['reverbPictures', 'effectPictures', 'mapEditor'],
  // A page shown by renderPage (argument: the page): the header's pending overwrite
  // question is dropped, and the on-screen keyboard opens by itself on the arpeggiator page
  // (and closes on leaving it when it opened by itself). A tab click runs 'keyboardAuto' alone.
  renderPage: ['headerSaveConfirm', 'keyboardAuto'],
  // Any route change (the open browser's picture and summary repaint on the next frame).
  patchChanged: [
    'closePatchMenu', 'closeAttenuverter', 'railModSlots', 'renderCables', 'jackAttens', 'patchEdited', 'modelGates',
    'signalFlow', 'presetColumn',
  ],
  // A machine preference changed (argument: its storage key); each step acts only on the
  // keys it concerns.
  preferenceChanged: ['renderCables', 'headerSaveConfirm'],
  // Something moved the console under the cable layer (resize, scroll, a banner).
  layoutChanged: ['renderCables', 'floatingPanels'],
  // The console scale moved (argument: the new scale), after the layout's own followers:
  // the on-screen keyboard fits its keys to the console's new width.
  uiScaleChanged: ['keyboardFit'],
  pointerMove: ['cableDrag'],
  pointerUp: ['cableDrag'],
  // Escape and a press anywhere. Escape: the About screen and the Settings dialog first
  // (while open, each takes the key alone). Then the header's overwrite question goes down and lets the key or press go
  // on (a press on SAVE itself confirms it instead); then the cable gestures and the menus,
  // each of which may take the key.
  escapeKey: ['aboutDialog', 'settingsDialog', 'headerSaveConfirm', 'cableGestures', 'choiceMenu', 'patchMenu', 'attenuverter'],
  pointerDownOutside: ['headerSaveConfirm', 'choiceMenu', 'cableMenu', 'attenuverter'],
  // A decoded analysis frame (argument: the frame's present fields).
  analysisArrived: ['prePeak', 'voiceCount', 'heldNotes', 'audioPatchRefusals'],
  // An accepted effect meter frame (argument: the decoded frame): the rail meters paint, the
  // reverb and the effect pictures note their levels (queueing what changed), the feedback
  // return is noted, the saturation ring repaints.
  fxMeterFrame: ['railMeters', 'reverbLevels', 'pictureLevels', 'feedbackReturn', 'saturationRing'],
  // Every animation frame: the oscilloscope, the spectrum and the output meter (each draws
  // only on a new analysis frame), then the display frame below.
  animationFrame: ['scope', 'spectrum', 'outputMeter', 'modDisplay'],

  // One display frame (argument: {force, updated}), run on every animation frame: the
  // reverb's and the effects' picture queues drain and the mapping generator's surface is
  // painted when its values changed; 'frameGate' stops the frame unless a
  // new mod or arp frame arrived or the repaint is forced; then the filter curves, the
  // wave, LFO and envelope pictures, the arpeggiator picture, the sustain cell, the
  // keyboard's illumination, the knobs' live rings, the rails' motion and the performance
  // bar. Each drawing step adds the elements it handed new data to `updated`.
  displayFrame: [
    'reverbPictures', 'effectPictures', 'mapEditor', 'frameGate', 'filterCurves', 'wavePictures', 'lfoPictures',
    'envelopePictures', 'arpPicture', 'sustainCell', 'keyboardIllumination', 'modRings', 'railMotion', 'perfBar',
  ],
  // The reverb's picture queue (argument: the picture kind); the display loop queues the
  // "motion" picture on every animation frame while the reverb's modulation moves it.
  reverbPictures: ['queue'],
  // The effect pictures, one step per picture kind: "fxVizFields" adds the kind's fields to
  // its base model (argument: the model, extended in place), "fxVizPictures" draws it
  // (argument: {g, w, h, dpr, palette, model, look, shape}; returns {label, title}); see
  // displays/fx_viz.js.
  fxVizFields: FX_VIZ_KINDS,
  fxVizPictures: FX_VIZ_KINDS,

  // Dispatch tables: one handler per name, called one at a time.
  hostMessages: [
    'updateInfo', 'folderStatus', 'patchesListed', 'patchRead', 'patchWritten', 'patchDeleted',
    'favoritesWritten', 'patchesMigrated', 'factoryExported', 'folderRevealed', 'patchIdentity',
    'mod', 'arp', 'heldNotes', 'filterResponse', 'fxMeters', 'tuning',
  ],
  undoKeys: ['undo', 'redo'],
  // The loaded patch's identity as an undo step keeps it ('capture', no argument) and gives
  // it back after the step's sound is restored ('restore', argument: the kept identity).
  undoIdentity: ['capture', 'restore'],
  // The undo history changed depth.
  undoChanged: ['undoButtons'],
  updateCheck: ['updateAboutDialogUpdateState', 'aboutCheckForUpdates', 'openUpdateDownload'],
  // The builders of rails drawn by their own module, by the rail's `render` kind (arguments:
  // the rail, its resolution {ids, head, toggles}, {sub, inline}); each returns the rail's
  // element. A kind with no builder is drawn by the generic rail builder.
  railBuilders: ['chainEditor', 'scope', 'stepMatrix', 'displaySettings', 'reverbConsole'],
  // Parts of a rail or the header drawn by their own features, each returning its
  // element(s) or nothing:
  // fxMeter (rail): the effect slot's meter on its title row; railJacks (rail): the rail's
  // source jacks; filterCurve, envelopeCurve, waveCurve, lfoCurve (n, rail): the pictures;
  // arpDisplay, velmViz (rail); fxViz, fxVizFoot (kind, rail); responseSlot (rail, ids):
  // {el, ids: Set} the filter rail's response slot, built in place of those ids; modSlots
  // (rail, ids just drawn, done): the modulation slots anchored on them, and with done the
  // slots whose anchor was never drawn; saturationRing (the "character_warmth" knob).
  consoleParts: [
    'fxMeter', 'railJacks', 'filterCurve', 'envelopeCurve', 'arpDisplay', 'velmViz', 'fxViz', 'waveCurve',
    'lfoCurve', 'responseSlot', 'modSlots', 'fxVizFoot', 'saturationRing',
  ],
  // The preset browser: its switch (the Presets tab, the patch chip) and state ({open}), and
  // the loaded patch's inline editors as the save commands reach them: open one (arguments:
  // the field, {saveAs, select, text}; true when open), finish the open one (argument: keep;
  // false when a kept value was refused), and the open one's state ({field, text, saveAs}
  // or null).
  presetBrowser: ['setPresetBrowser', 'presetBrowserState', 'openInlineEdit', 'finishInlineEdit', 'inlineEditState'],
  // The library model's requests to the preset browser, each doing nothing while it is
  // closed (library/browser_seam.js): rebuild it, refill the filter-dependent parts, repaint
  // the stars of one id, repaint the chosen rows and the move bar, repaint one row's state
  // (argument: its id), the save line, the store line, the two strips that ask about the
  // loaded patch (the discard question and the factory-update offer), and the pinned save
  // button's words.
  presetView: [
    'redraw', 'refreshRows', 'refreshStar', 'repaintSelection', 'repaintRow', 'saveLine', 'storeLine', 'strips',
    'saveButton',
  ],
  // Everything that shows the loaded patch, in this order: the browser's loaded-patch line,
  // the header's cluster, the patch chip, then the identity sent to the host when it changed.
  refreshPatchChip: ['browserLine', 'cluster', 'chip', 'identity'],
  // A patch was loaded (argument: its row): the last save's outcome and warning are
  // forgotten, and the save form starts from the new name.
  presetLoaded: ['forgetSave', 'seedSaveFields'],
  // Saving over a shipped Factory patch in Sound Designer Mode: the loaded patch when that
  // is possible (returns the shipped row or null), and the save into the file that stands
  // for it (argument: the shipped row; returns {ok: true, entry} or {ok: false, error}).
  factorySave: ['target', 'save'],
  // The tag tables were rebuilt from an adopted registry: the player's rows get the derived
  // tags they lack.
  tagsAdopted: ['backfill'],
  // The patch menus and the amount panel, as the cable gestures reach them: close any open
  // menu (a drag starts), open the amount panel of a slot (a route made by a drop, a tap
  // on a cable).
  patchMenus: ['close', 'openAttenuverter', 'openSourceMenu', 'openDestMenu', 'openModSlotMenu', 'closeChoiceMenu'],
  // A cable released off every jack and knob: on a modulation-input socket (arguments: its
  // id, the source index; returns the value written or null), or on an audio input
  // (arguments: the drag, the screen point; returns null when no audio input is there,
  // else true or the refusal's reason); and the write of an audio input when its cable is
  // pulled off (arguments: its id, the value).
  patchDrops: ['modIn', 'audioIn', 'audioWrite'],
  // The audio flow on the cable layer: its surface installed on the rails before each
  // redraw, the elements it placed (the ends of the audio cables), and its cables painted
  // (arguments: the drawing to add to, the layer's frame, {showAll, ghostKey}).
  audioCables: ['installSurface', 'surfaceEls', 'paint'],
});

// Steps whose features are not built yet. A feature that lands registers its steps and
// takes them off this list; the unit tests hold the two in step.
export const PENDING_STEPS = Object.freeze({
  noteParamWritten: HINGE_STEPS.noteParamWritten.filter(
    (s) => ![
      'delayWords', 'wahResoWords', 'sourceLabels', 'audioJackNorm', 'stompVariant', 'vca2Lamp', 'depthRings',
      'flowCables', 'attenuverter', 'chainEditor', 'modelGates', 'voicePictures', 'filterCurves',
      'effectDisplays', 'patchChipCheck', 'combinerFormula', 'reverbConsole', 'reverbPictures', 'mapEditor',
      'signalFlow', 'presetColumn',
    ].includes(s),
  ),
  pageTeardown: HINGE_STEPS.pageTeardown.filter(
    (s) => ![
      'knobs', 'railEls', 'jacks', 'destAnchors', 'ghostHover', 'audioInputs', 'mergedJacks', 'cableMarks', 'railMotion',
      'modSlots', 'chainEditor', 'modelGates', 'responseSlots', 'fxDisplays', 'reverbConsole', 'reverbPictures',
    ]
      .includes(s),
  ),
  consoleParts: HINGE_STEPS.consoleParts.filter((s) => ![
    'railJacks', 'modSlots', 'responseSlot', 'arpDisplay', 'envelopeCurve', 'waveCurve', 'lfoCurve', 'filterCurve',
    'fxMeter', 'saturationRing', 'fxViz', 'fxVizFoot', 'velmViz',
  ].includes(s)),
  displayFrame: HINGE_STEPS.displayFrame.filter(
    (s) => ![
      'frameGate', 'modRings', 'railMotion', 'keyboardIllumination', 'sustainCell', 'perfBar', 'arpPicture',
      'filterCurves', 'wavePictures', 'lfoPictures', 'envelopePictures', 'effectPictures', 'reverbPictures', 'mapEditor',
    ].includes(s),
  ),
});

// Declares the hinges and lets every built feature register its steps. Registering
// touches nothing but the hinge tables, so it runs in Node as well.
export function registerFeatures() {
  declareHinges(HINGE_STEPS);
  registerStep('startUp', 'globalListeners', installGlobalListeners);
  registerStep('startUp', 'theme', startTheme);
  registerStep('bootFromHost', 'reportTheme', reportTheme);
  registerBootSteps();
  registerUndoSteps();
  registerModeWordSteps();
  registerKnobSteps();
  registerControlSteps();
  registerPreferenceSteps();
  registerPageSteps();
  registerJackSteps();
  registerStepMatrixSteps();
  registerModInSteps();
  registerCableSteps();
  registerAudioSurfaceSteps();
  registerAudioCableSteps();
  registerFloatingPanelSteps();
  registerAttenuverterSteps();
  registerDisplayLoopSteps();
  registerPerfBarSteps();
  registerArpDisplaySteps();
  registerVoicePictureSteps();
  registerFilterCurveSteps();
  registerPatchMenuSteps();
  registerModSlotSteps();
  registerKeyboardSteps();
  registerChainEditorSteps();
  registerGateSteps();
  registerTuningPickerSteps();
  registerUpdateCheckSteps();
  registerLibrarySteps();
  registerPatchClusterSteps();
  registerPresetBrowserSteps();
  registerFxDisplaySteps();
  registerFxPictureSteps();
  registerMasterMeterSteps();
  registerScopePanelSteps();
  registerScopeTraceSteps();
  registerSpectrumTraceSteps();
  registerVoiceCountSteps();
  registerVelmDisplaySteps();
  registerMapEditorSteps();
  registerCombinerFormulaSteps();
  registerCalderineSteps();
  registerUiScaleSteps();
  registerSettingsSteps();
  registerAboutSteps();
  registerSignalFlowSteps();
  registerDisplayRailSteps();
}

export function startPage() {
  noteScriptStart();
  registerFeatures();
  runHinge('startUp');
  installHostBridge();
}

export {
  registerStep, runHinge, callStep, hasStep, hingeAudit, HINGE_STOP, hingeTimings,
} from './util/hinge.js';
export {
  defsById, state, DISCRETE, DISCRETE_LABELS, DISCRETE_UNNAMED, MOD_SOURCES, MOD_SOURCE_JACK_ID,
  hostInfo, slotRoutes, analysis, UI_LABELS, UI_GLOSS, knobElsById, builtCtlById, railEls, patchDrag,
  replacePatchDrag, cableFocus, replaceCableFocus, selectedSourceIdx, jackEls, destAnchorEls,
} from './registry/page_state.js';
export { adoptRegistry, registryOrder } from './registry/adopt_registry.js';
export { GROUPS, PAGES, DEFAULT_PAGE, oscGroup, lfoGroup } from './data/rails.js';
export { lfoId, modDepthId, MOD_MATRIX_IDS } from './data/param_ids.js';
export { COMBINER_FORMULA } from './data/combiner_formula.js';
export { DEPRECATED_PARAMS } from './data/deprecated_params.js';
export { MACHINE_PREFERENCE_IDS } from './data/machine_preferences.js';
export { FX_SLOT_POSITION_IDS } from './data/fx_slot_positions.js';
export { resolveRail } from './console/rail_resolve.js';
export { resolveMaster } from './console/master_resolve.js';
export { uiCoverage } from './console/coverage.js';
export {
  PACK_COL_WIDTH, PACK_COL_GAP, PACK_RAIL_MARGIN, packColumnCount, packSpanFor, packPlan, gridRowMajor,
} from './console/packing.js';
export { packPane, packColumns } from './console/pack_pane.js';
export { buildModule } from './console/rail_builder.js';
export {
  SEQ_MATRIX_STEPS, SEQ_MATRIX_ROWS, SEQ_MATRIX_LABEL, buildSeqMatrixModule, seqStepId,
} from './console/step_matrix.js';
export { buildControl, buildLamp } from './console/built_controls.js';
export {
  buildSections, renderPage, renderPageTabs, clickPageTab, pageState, consoleModules, pageTabEls,
} from './console/pages.js';
export { buildMasterRail, buildBandMasterCluster, bandGroup, distributeBand } from './console/header.js';
export { seatVcaEnvInputs, installOutbLed, applyOutbLed } from './console/vca_stacks.js';
export { applyCustomOrderAndDrag } from './console/custom_order.js';
export { customLayoutState, setCustomLayout, resetCustomLayout } from './shell/custom_layout.js';
export { isLogTaper, knobNorm, knobValueAt } from './registry/value_scale.js';
export { fmt, decimalsFor } from './registry/fmt.js';
export { controlLabel, controlTitle } from './registry/control_title.js';
export {
  TAPE_MODE_LABELS, tapeModeIndex, tapeModeReadout, tapeModeLabelModel, tapeNoteBeats, tapeSyncedMs,
  tapeEffectiveMs, tapeSmearMs, tapeX, tapeTaps,
} from './registry/tape_modes.js';
export { refreshTapeModeUi, refreshTapeReadouts, refreshWahResoUi } from './console/mode_words.js';
export { makeKnob } from './console/knob.js';
export { makeControl } from './console/make_control.js';
export {
  enumControl, makeSelect, makeSegmented, makeParamToggle,
} from './console/enum_controls.js';
export {
  makeSourcedKnob, makeTuningKnob, sourceLabelRefreshers, tuningModeLabelRefreshers,
} from './console/labelled_knobs.js';
export { makeModInSocket, setModInParam } from './console/modin_socket.js';
export {
  MOD_SLOT_NO_VALUE, makeModSlot, refreshModSlots, modSlotModel, modSlotWords,
} from './console/mod_slot.js';
export {
  openEnumChoiceMenu, closeEnumChoiceMenu, enumChoiceMenuState,
} from './console/choice_menu.js';
export {
  SEGMENTED_MAX_CHOICES, ABBREV_FALLBACK_LEN, JACK_MENU_AUDIO_COUNT, TOGGLE_VALUES, TUNE_MODE_SHORT,
  abbreviateChoice, controlKind, jackMenuOrder, toggleValues,
} from './console/enum_model.js';
export { floatingVerticalPlacement, floatingHorizontalPlacement } from './shell/floating_placement.js';
export { visibleAreaFor, replaceFloatingHosts } from './shell/floating_panel.js';
export {
  UNPATCH_TEXT, openAttenuverter, closeAttenuverter, attenuverterSlot, attenuverterState, routeLabel,
} from './modulation/attenuverter.js';
export {
  openSourceMenu, openDestMenu, openModSlotMenu, choosePatchMenuItem, closePatchMenu, patchMenuModel,
} from './modulation/patch_menu.js';
export {
  MOD_SLOT_NONE, NOTHING_PATCHED, sourceMenuModel, destMenuModel, slotMenuModel, patchMenuChoice,
} from './modulation/patch_menu_model.js';
export { SELECT_ABBREV } from './data/select_abbrev.js';
export { AUDIO_IN_JACKS } from './data/audio_in_jacks.js';
export { MOD_IN_JACKS } from './data/mod_in_jacks.js';
export { MOD_IN_IDS, modInSourceIndex, modInValueFor, modInDragOver } from './modulation/mod_in.js';
export { AUDIO_JACK_NORM_SRC, NORM_LABEL_DEPS, normSrcFor, normLabelFor } from './registry/audio_norm.js';
export {
  KNOB_HINT, MOD_RING_R, SAT_KNOB_MOD_RING_R, arcPath, polar, knobGestureValue, modRingFace,
} from './console/knob_model.js';
export {
  MODEL_GATE_LINE_PREFIX, modelGateWhy, modelGateLive, modelGateLine, withModelGate, withoutModelGate,
} from './console/model_gates.js';
export { MODEL_GATES, MODEL_GATE_SELECTORS } from './data/model_gates.js';
export {
  FILTER_RESPONSE_BY_MODEL, FILTER_VARIANT_BY_MODEL, RESPONSE_SLOT_SELECTORS, responseIdsFor, variantIdsFor,
  responseIdAt, variantIdAt,
} from './data/filter_response.js';
export { modelGatedEls, applyModelGates, modelGateModel } from './console/model_gate_view.js';
export {
  responseSlots, applyResponseSlot, applyResponseSlots, responseSlotModel,
} from './console/response_slot.js';
export {
  TUNING_FILE_LIMIT, tuningFileKind, pickTuningFiles, tuningLoadMessage, tuningAnswerView,
} from './console/tuning_files.js';
export {
  tuningStatusEl, installTuningPicker, noteTuningResult, tuningPickerState,
} from './console/tuning_picker.js';
export {
  knobWheelEditsState, hardwiredCablesState, defaultAuthorName, askBeforeOverwriteState,
} from './shell/machine_prefs.js';
export {
  setKnobWheelEdits, setHardwiredCables, setDefaultAuthor, setAskBeforeOverwrite, initKnobWheelEdits,
} from './shell/pref_toggles.js';
export { clusterLabel, noteClusterLegend } from './console/cluster_labels.js';
export { WAH_RESO_GLOSS } from './data/wah_reso_gloss.js';
export { hasMarks, markPlace, markedReadout, markedRuler } from './registry/marks.js';
export { noteParamWritten } from './registry/param_written.js';
export { bootFromHost, bootTimeline } from './bridge/boot.js';
export { postToEngine, setEngineTransport } from './bridge/transport.js';
export { requestFilterResponse, requestTuningLoad } from './bridge/engine_requests.js';
export { setParam } from './registry/param_writer.js';
export {
  UNDO_LIMIT, UNDO_SETTLE_MS, captureState, noteUndoPoint, nextUndoSeq, undoQuiet, undoModel,
} from './registry/undo_history.js';
export { applySnapshot, undo, redo } from './registry/undo.js';
export {
  patchChanged, addModRoute, removeModRoute, adoptHostRoutes, routeFrom, slotsFromRouteList,
} from './modulation/route_mirror.js';
export {
  MAX_ROUTES_PER_DEST, destRoutes, socketIndexOfSlot, socketSlot, destSocketCount, destJackSlot, routesForSource,
} from './modulation/route_binding.js';
export { srcJackKey, dstJackKey, dstSocketKey, anchorJackKey } from './modulation/jack_keys.js';
export { jackInfo, destIdxForAnchor, jacksForRail, modSlotsForRail, railPage } from './modulation/jack_info.js';
export {
  JACK_ATTEN_TRAVEL, JACK_ATTEN_FINE, JACK_ATTEN_CLICK_PX, JACK_ATTEN_R, JACK_ATTEN_DOT_R, jackAttenModel,
  beginJackAtten, moveJackAtten, endJackAtten, nudgeJackAtten, unpatchDestJack,
} from './modulation/jack_atten.js';
export { patchAnnotation } from './modulation/inert_routes.js';
export { routeLine, destJackTitle, srcJackTitle } from './modulation/jack_titles.js';
export {
  registerDestAnchor, buildJackStrip, applyJackAtten, applyJackAttens, jackCounts, plugPlace,
} from './modulation/jacks.js';
export { wireJack } from './modulation/jack_handlers.js';
export { PLUG_ANGLES, PLUG_R } from './console/knob_model.js';
export { modDepthReadout, modDestGloss } from './modulation/mod_readout.js';
export { patchCoverage } from './modulation/patch_coverage.js';
export { cablePath, cableSag } from './modulation/cable_path.js';
export { cableModel, cableEndKey, cableClass, ghostCables } from './modulation/cable_model.js';
export {
  REFUSED_PREFIX, patchValidity, resolveJackKey, allInputsInUse, matrixFullReason,
} from './modulation/patch_validity.js';
export {
  renderCables, paintCableLayer, setShowAllCables, showAllCablesState, anchorFor, cableLayerState,
  applyCableFocus, setCableFocus, setJackFocus, setAudioCableFocus, setGhostHover,
} from './modulation/cable_layer.js';
export {
  REFUSAL_FLASH_MS, REFUSAL_SPOKEN_MS, beginPatchDrag, beginPatchDragFromCable, movePatchDrag, patchDragOver,
  endPatchDrag, endPatchDragAt, cancelPatchDrag, deleteCable, refusePatch, lastRefusalState, patchDragState,
} from './modulation/cable_drag.js';
export { CABLE_YANK_PX } from './modulation/cable_gestures.js';
export { dragTooltipsState } from './shell/drag_tooltips.js';
export { PATCH_MODE_KEY, patchModeFrom, patchModeState, setPatchMode } from './modulation/patch_mode.js';
export { audioPatchAllowed, audioDropVerdict } from './modulation/audio_patch.js';
export {
  audioFlowModel, audioDrawnEdges, audioCableClass, filterStageModel, noiseOutPatched, srcRailKeys,
} from './modulation/audio_flow.js';
export { jackSelectorIds } from './modulation/jack_selectors.js';
export { chainOrder } from './console/chain_order.js';
export {
  CHAIN_SLOTS, CHAIN_POS_IDS, CHAIN_ON_IDS, CHAIN_BUS_IDS, CHAIN_TRIM_ID, CHAIN_RETIRED_POS_ID,
} from './data/chain_slots.js';
export { CHAIN_MASTER_ID } from './data/fx_slot_positions.js';
export { chainChipModel, chainMasterModel, chainPositionWrites } from './console/chain_chips.js';
export {
  CHAIN_DRAG_PX, buildChainEditor, renderChainEditor, repaintChainState, paintChainRow, paintChainMaster,
  chainEditorState,
} from './console/chain_editor.js';
export { chainDragging } from './registry/page_state.js';
export {
  installAudioPatchSurface, removeAudioPatchSurface, audioSurfaceEls, setAudioInParam, audioInTitle, flowRedraws,
} from './console/audio_surface.js';
export { paintAudioCables, audioEdgeTitle } from './modulation/audio_cables.js';
export { PATCH_FAMILIES, PATCH_PERF_RAIL } from './data/patch_families.js';
export { MOD_SOURCE_JACKS } from './data/mod_source_jacks.js';
export { MOD_DESTINATIONS, MOD_DEST_JACKS, MOD_DEST_SCALE, MOD_DEST_MODES } from './data/mod_destinations.js';
export { MOD_DEST_INFO } from './data/mod_dest_info.js';
export { MOD_SOURCE_INFO } from './data/mod_source_info.js';
export { SOURCE_UNDER_LABEL, SOURCE_UNDER_LABEL_SRC } from './data/source_under_label.js';
export {
  KBD_LOW, KBD_HIGH, noteName, kbdRangeFor, kbdRangeLabel, blackKeyLayout, keyboardLighting, heldNotesFrom,
} from './shell/keyboard_model.js';
export {
  isKeyboardOpen, setKeyboardOpen, toggleKeyboard, adoptHostHeldNotes, updateKeyboardIllumination, keyboardDockModel,
} from './shell/keyboard.js';
export { applyTheme, toggleTheme } from './shell/theme.js';
export {
  UI_SCALE_MIN, UI_SCALE_MAX, UI_SCALE_DEFAULT, UI_SCALE_STOPS, clampUiScale, uiScaleWindowSize, uiScaleOptions,
} from './shell/ui_scale_model.js';
export {
  setUiScale, uiScaleState, initUiScale, fromClientPx, autoResizeWindowState, setAutoResizeWindow,
} from './shell/ui_scale.js';
export { headerRoomState } from './shell/header_room.js';
export { clientBox, layoutBox } from './util/client_px.js';
export { presetConfirmState, setPresetConfirm } from './shell/preset_confirm.js';
export {
  openSettingsModal, closeSettingsModal, toggleSettingsModal, initSettingsModal, settingsModalOpen,
} from './shell/settings_dialog.js';
export {
  FLOW_BASE, FLOW_SHAPE2_RAIL, FLOW_SHAPE2_MIX, FLOW_SHAPE2_AFTER, FLOW_MASTER_ALWAYS,
} from './data/flow_stages.js';
export { flowStageState, flowStages, flowModelFrom, flowCaption } from './shell/signal_flow_model.js';
export { setSignalFlow, signalFlowState, signalFlowModel, applySignalFlow } from './shell/signal_flow.js';
export { DISPLAY_SWITCHES, buildDisplayModule, installOverlayToggles } from './console/display_rail.js';
export { openAboutDialog } from './shell/about.js';
export { openExternalUrl } from './shell/links.js';
export { noticeMount, noticeLayoutChanged } from './shell/notice.js';
export {
  MOD_SNAPSHOT_HEADER, ENVELOPE_COUNT, LFO_COUNT, ARP_STATE_MIN_HEADER, modSnapshotLength, adoptModSnapshot,
  adoptArpState, modSnapshotState, arpStateModel,
} from './modulation/live_frames.js';
export {
  modRingModel, perfBarModel, sustainIndicatorModel, railMotionModel, railMotionPick,
} from './modulation/live_models.js';
export { applyModDisplay, driveModDisplay, displayLoopState, modRingGeometry } from './displays/display_loop.js';
export { buildPerfBar, updateSustainCell, perfBarGeometry } from './displays/perf_bar.js';
export { makeArpDisplay, drawArpDisplay, arpDisplayState } from './displays/arp_display.js';
export { arpDisplayModel } from './displays/arp_display_model.js';
export {
  ENVELOPE_STAGE_NAMES, ENVELOPE_PARAM_IDS, envelopePunchWeights, envelopeDecayRemain, envelopeCurveModel,
  envelopeOneModel,
} from './displays/envelope_model.js';
export { waveCurveValue, waveCurveShape } from './displays/wave_model.js';
export { WT_PICTURE_HARMONICS, wtSpectrum, wtCurveValue, mix64 } from './displays/wavetable_model.js';
export { lfoCurveValue, lfoCurveState } from './displays/lfo_model.js';
export {
  makeEnvelopeCurve, makeWaveCurve, makeLfoCurve, drawEnvelopeCurves, drawWaveCurves, drawLfoCurves, envelopeGeometry,
  voicePictureState,
} from './displays/voice_pictures.js';
export {
  FILTER_CURVE_RAILS, FILTER_CURVE_SLOT_BY_ID, filterCurveShiftOctaves, filterCurveReadout, filterResponseValues,
} from './displays/filter_curve_model.js';
export { FILTER_RESPONSE_MS, FILTER_RESPONSE_MAX_MS, noteFilterCurveDirty } from './displays/filter_curve_requests.js';
export {
  makeFilterCurve, drawFilterCurves, filterResponseState, receiveFilterResponse as adoptFilterResponse,
} from './displays/filter_curve.js';
export {
  FX_METER_MIN_HEADER, FX_METER_MIN_STRIDE, FX_METER_RAIL_BY_POS_PARAM, FX_METER_RAILS, adoptFxMeters, fxMeterFrame,
  fxMeterShape, fxMeterCounts, fxMeterBlocks, fxScopeDecode,
} from './displays/fx_meter_frame.js';
export { buildFxMeter, fxMeterState } from './displays/fx_rail_meters.js';
export { fxMeterTitle } from './displays/fx_rail_meter_model.js';
export { installWarmthArc, drawWarmthArc } from './displays/warmth_arc.js';
export { warmthArcModel } from './displays/warmth_arc_model.js';
export {
  FX_VIZ_KINDS, FX_VIZ_PARAMS, FX_VIZ_KIND_BY_PARAM, FX_OWN_SCOPE, FX_NO_STRIP,
} from './data/fx_viz_params.js';
export {
  FX_CLIP_ON, FX_CLIP_OFF, FX_TAPE_COLS, FX_STRIP_H, FX_VIZ_STATES, FX_VIZ_LOOK, fxVizLevels, fbVizLevel,
  fxTapeHistory, fxClipHot, fxVizModel, fxVizFinishState,
} from './displays/fx_viz_model.js';
export {
  makeFxViz, noteFxVizDirty, drawFxViz, drawFxVizPending, fxVizDrain, fxVizState, fxVizPalette,
} from './displays/fx_viz.js';
export {
  fxScopeAt, fxScopePeak, drawFxScopeBand, drawFxScopeOutline, drawFxStagePair, fxStageGain, fxCaption, fxAxis, fxDbY,
  fxMix, fxAlpha,
} from './displays/fx_draw.js';
export { fxValue, fxRange, fxNorm, fxChoice } from './displays/fx_params.js';
export { VELM_MODES, VELM_MODE_GROUPS, VELM_MODE_ID } from './data/velm_modes.js';
export { VELM_SHAPE_ARCHETYPES, VELM_OBJECT_Z } from './data/velm_shape_archetypes.js';
export {
  VELM_VIZ_KINDS, VELM_VIZ_PARAMS, VELM_VIZ_KIND_BY_PARAM, VELM_TIMELINE_COLS,
} from './data/velm_viz_params.js';
export { noteVelmMeters, velmLevels, velmTimelineColumns } from './displays/velm_levels.js';
export {
  makeVelmViz, noteVelmVizDirty, drawVelmViz, drawVelmVizPending, velmVizState, velmVizModel,
} from './displays/velm_viz.js';
export { velmShapeGeometry, velmShapeBankTaps } from './displays/velm_room_geometry.js';
export { velmToneCurve } from './displays/velm_tone.js';
export { MAP_EDITOR_LABEL, installMapEditor, drawMapEditor, mapEditorState } from './console/map_editor.js';
export {
  mapStepCount, mapStepAt, mapValueAt, mapStrokeWrites, mapBarRect, mapValueId,
} from './console/map_stroke.js';
export {
  combinerFormulaView, installCombinerFormula, refreshCombinerFormula,
} from './console/combiner_formula.js';
export { velmModeView, calderineLayout } from './console/calderine_model.js';
export { buildCalderineModule, refreshVelmModeUi, velmModeUiState } from './console/calderine_module.js';
export { FX_PICTURES } from './displays/fx_pictures.js';
export { fbSatCurve, fbSatModel, FB_SAT_LABELS } from './displays/fx_fbsat.js';
export { fatCurve } from './displays/fx_fat.js';
export { compCurve } from './displays/fx_comp.js';
export { tapeAudibleRepeats, tapeMultiLadder } from './displays/fx_tape.js';
export { cabRoomLatticeTaps, cabRoomMorphTaps } from './displays/fx_cabroom.js';
export {
  CAB_ROOM_ARCHETYPES, CAB_ROOM_MAX_TAPS,
} from './data/cab_room_archetypes.js';
export {
  METER_MIN_DB, METER_MAX_DB, METER_CLIP_LEVEL, METER_KNEE_LEVEL, METER_HOLD_MS, METER_RELEASE_DB_PER_S,
  METER_CHANNEL_NAMES, meterDb, meterNorm,
} from './displays/meter_model.js';
export {
  setMeterSoftClip, meterSoftClipState, meterModel, meterIngest, resetMeterClip, adoptOutputPeaks, driveMeterOnce,
  meterGeometry,
} from './displays/master_meter.js';
export {
  SCOPE_SOURCES, hostSampleRate, scopeFeed, meterFeed, spectrumFeed, forceAnalysisRedraw, analysisPaintSuspended,
} from './displays/analysis_feed.js';
export { SCOPE_VIEWS, pushAnalysisView } from './displays/scope_settings.js';
export {
  SCOPE_WINDOWS_MS, SCOPE_WINDOW_DEFAULT_MS, SCOPE_SCALES, SCOPE_SCALE_DEFAULT, kScopeFall, kScopePeakFloor,
} from './displays/scope_model.js';
export {
  scopeGainFor, scopeScaleState, setScopeScale, setScopeWindow, drawScope, scopeDrawState,
} from './displays/scope_trace.js';
export { SPEC_F_MIN, SPEC_F_MAX, SPEC_MARKER_MIN_PX } from './displays/spectrum_model.js';
export { drawSpectrum, spectrumDrawState } from './displays/spectrum_trace.js';
export {
  scopeSourceModel, setScopeSource, cycleScopeSource, scopeViewState, setScopeView,
} from './displays/scope_panel.js';
export { setVoiceCount } from './displays/voice_count.js';
export { $ } from './util/dom.js';
export { sizeCanvas } from './util/canvas.js';
export { factoryBankDocument } from './library/factory_bank.js';
export {
  PRESET_FORMAT, PATCH_FILE_SCHEMA, FACTORY_ID_PREFIX,
} from './library/patch_model.js';
export { K_FORMAT3 } from './data/k_format3.js';
export {
  PRESET_MIGRATIONS, MIGRATION_STEP_LIMIT, presetMigrate, migrateThrough,
} from './library/migrations.js';
export { PRESET_BUS_HEADROOM_F5, PRESET_MASTER_MAX_F5 } from './library/migrate/unity_master.js';
export { DRIVE_DESTS } from './library/migrate/drive_octaves.js';
export { presetExpand } from './library/expand.js';
export { presetCapture, presetApply, presetFileShape } from './library/patch_apply.js';
export { presetFileBody } from './library/file_body.js';
export { PRESET_INIT_HASH, canonicalJson, presetEntryHash } from './library/patch_hash.js';
export { fnv1a } from './util/fnv1a.js';
export {
  BANK_FACTORY, BANK_MINE, BANK_NAME_MAX, presetBankNameOk, presetBankReserved,
} from './library/bank_names.js';
export {
  PATCH_ID_RULE, presetIdOk, presetFactoryIdOk, presetNewId, presetFreshId,
} from './library/patch_ids.js';
export {
  factoryStore, factoryRaw, presetStore, favOverlay, acknowledged, bankFlags, factoryBankVersion, presetUserRefused,
} from './library/library_state.js';
export {
  FACTORY_BANK_SCHEMA, FACTORY_SCHEMA_VERSION, presetAdoptFactoryBank, presetFactoryState,
} from './library/factory_adoption.js';
export { autoTagValueReader, autoTagChoice } from './library/value_reader.js';
export { presetDetails } from './library/patch_details.js';
export { THUMB_W, THUMB_H, routingThumbnail } from './library/routing_thumbnail.js';
export { modRouteNames } from './library/route_names.js';
export { INERT_STORE, patchStore, replacePatchStore } from './library/store_seam.js';
export { hostKeepsPatches } from './bridge/host_flags.js';
export {
  PRESET_KEY, PRESET_FAV_KEY, PRESET_ACK_KEY, PRESET_BANKS_KEY, PRESET_MIGRATED_KEY, PRESET_CONFIRM_KEY,
} from './library/store_keys.js';
export { storeState } from './library/store_state.js';
export { browserStore, presetsLoadFromBrowser } from './library/browser_store.js';
export { fileStore } from './library/file_store.js';
export { presetRowFromFile } from './library/stored_rows.js';
export { presetAdoptFileList } from './library/file_listing.js';
export {
  adoptFolderStatus, presetStoreHostHandlers,
} from './library/store_answers.js';
export {
  presetMigrateFromBrowserStore, presetExportFactoryIfStale, presetFactoryFileBody,
} from './library/folder_moves.js';
export {
  presetStoreInit, presetStoreRequestList, presetStoreReveal, selectPatchStore, patchStoreState, presetForgetStoreNotes,
} from './library/patch_store.js';
export { presetBackfillAutoTags, autoTagBackfillReset } from './library/backfill.js';
export { presetSay, presetSaveLineState } from './library/save_line.js';
export { presetConfirmSwitchOn, presetConfirmReader } from './library/confirm_switch.js';
export { presetUserMatch, presetFreeName } from './library/name_match.js';
export {
  PATCH_NAME_MAX, PATCH_AUTHOR_MAX, PATCH_TEACHES_MAX, PATCH_TAG_MAX, patchNameText, patchTagText, patchTagList,
  presetKeptTagsOf,
} from './library/patch_texts.js';
export { typedText } from './util/typed_text.js';
export { presetSaveIntent } from './library/save_intent.js';
export {
  UNTITLED_NAME, presetSave, presetNewPatchId, presetBasedOnForSave, presetBlankRow,
} from './library/preset_save.js';
export { presetDelete } from './library/preset_delete.js';
export {
  RELABEL_NOT_HERE, RELABEL_STILL_READING, RELABEL_NO_NAME, RELABEL_NAME_TOO_LONG, presetRelabel,
} from './library/relabel.js';
export {
  presetFavoriteState, presetToggleFavorite, presetSetFavorite, presetSetFavoriteColor,
} from './library/favorites.js';
export {
  presetSaveWarnedFor, presetSaveSuggestion, presetSavedState, presetSaveNameTyped, presetSeededNameValue,
  seedPresetSaveFields, presetForgetSave, presetCategorySuggestedId, presetSetPendingTags, presetPendingTagsValue,
} from './library/save_form.js';
export {
  presetWritableTarget, presetFactoryTarget, presetEditTarget, presetLoadedShipped,
} from './library/save_targets.js';
export { presetSaveAsCopy } from './library/save_copy.js';
export {
  SAVE_PATCH_LABEL, REPLACE_SOUND_LABEL, SAVE_FACTORY_LABEL, REPLACE_FACTORY_LABEL, SAVE_AS_MINE_LABEL,
  presetSaveButtonWords, presetSaveLoadedSound,
} from './library/save_loaded.js';
export {
  HEADER_SAVE_CONFIRM_WORD, HEADER_SAVE_DEFAULT_WORD, headerSaveRestingWordFrom, patchClusterModel,
} from './console/patch_cluster_model.js';
export {
  HEADER_SAVE_CONFIRM_MS, HEADER_JUST_SAVED_MS, headerSaveTarget, headerSaveConfirmWord, setHeaderSaveConfirmMs,
  headerSaveConfirmState, disarmHeaderSave, patchSaveFromHeader, patchSaveAsFromHeader,
} from './console/header_save.js';
export {
  PATCH_CHIP_MENU_LABELS, patchChipMenuLabels, patchChipMenuRun, openPatchChipMenu,
} from './console/patch_cluster.js';
export { refreshPatchChip } from './library/patch_chip.js';
export {
  PATCH_ULP_SLOP, PATCH_REL_EPS, ulp32, patchValuesAgree, patchSnapshotsAgree, presetExpansionOf,
  presetExpansionForget, patchLibraryCollisions,
} from './library/patch_compare.js';
export { loadedPatch } from './registry/page_state.js';
export {
  PATCH_UNNAMED, PATCH_EDIT_SETTLE_MS, patchChipState, notePatchLoaded, identifyLoadedPatch, adoptPatchIdentity,
  postPatchIdentity, notePatchMaybeEdited, settleEditedNow, noteRegistryCount, presetLoadedEntry,
} from './library/loaded_patch.js';
export {
  presetLoad, presetLoadGuarded, presetConfirmAnswer, presetPendingLoadState, presetDiscardQuestion, presetStep,
  presetOfferAnswer,
} from './library/preset_load.js';
export { presetFactoryUpdate, presetOfferState } from './library/factory_offer.js';
export {
  presetAbCapture, presetAbSelect, presetAbToggle, presetAbCopy, presetAbState,
} from './library/ab_compare.js';
export {
  PRESET_INIT_ID, PRESET_INIT_TEACHES, isShippedRow, isInitRow, presetInitRow, presetAll, presetRowById, presetUserRow,
  presetWritableRow,
} from './library/rows.js';
export {
  PRESET_FAV_COLORS, PRESET_FAV_LABELS, presetFavColorOk, presetMirrorStars,
} from './library/stars.js';
export {
  presetValidStars, presetValidAnswers, presetValidBankFlags, presetAdoptStoredMaps,
} from './library/stored_maps.js';
export { presetBankOf, presetBankShips } from './library/bank_of.js';
export {
  BANK_NAME_ERROR, BANK_FACTORY_ERROR, presetBanks, presetBankFlagsState, presetSetBankShips, presetBankTarget,
  presetMovePatches, presetRenameBank, presetDeleteBank, presetBankReport, replacePresetBankReport,
} from './library/banks.js';
export {
  presetFileShips, presetLinkedShipped, presetShadowedShipped, presetShadowComputations, presetIsShadowed,
} from './library/shadowed.js';
export { presetSourceHash, presetSoundsAgree } from './library/release_sound.js';
export { presetReleaseMissing, presetReleaseNeedsText } from './library/release_missing.js';
export {
  RELEASE_WORDS, presetFolderMirrors, presetFactoryFolderState, presetReleaseBank, presetSameAsShipped,
  presetReleaseComputations, presetReleaseState, presetReleaseWord,
} from './library/release_state.js';
export {
  presetFactoryFolderText, presetFactoryFolderButton, presetFactoryImportText, presetFactoryFolderLine,
} from './library/factory_folder.js';
export {
  presetFactoryFile, presetImportFactoryBank, presetTakeFactoryImportReport,
} from './library/factory_import.js';
export { presetReleaseBox } from './library/release_box.js';
export {
  FACTORY_SAVE_REFUSED, FACTORY_SAVE_NO_REGISTRY, FACTORY_SAVE_NOT_WRITABLE, FACTORY_SAVE_FAILED,
  presetFactorySaveTarget, presetSaveShippedFactory,
} from './library/factory_save.js';
export {
  presetRowMovable, presetSelectionState, presetSelectionAnchor, presetSelectRows, presetClearSelection,
  presetSelectClick,
} from './library/selection.js';
export {
  TAG_COLORS, TAG_COLOR_LABELS, TAG_COLORS_KEY, presetTagDefaultColor, presetTagColor, presetTagColorsState,
  presetSetTagColor, presetTagRow, loadTagColors,
} from './library/tag_colors.js';
export { TAG_DEFAULT_GROUPS } from './data/tag_groups.js';
export { PRESET_TAG_ROWS } from './data/tag_rows.js';
export {
  PRESET_CATEGORIES, CATEGORY_ALIASES, CATEGORY_WORDS, CATEGORY_WORD_TAGS,
} from './data/categories.js';
export { AUTO_TAG_WORDS } from './data/auto_tag_words.js';
export {
  SOUND_DESIGNER_KEY, soundDesignerState, setSoundDesigner, loadSoundDesigner,
} from './library/sound_designer.js';
export {
  presetCategoryCanon, presetCategoryOf, presetTagIsCategoryWord, presetSuggestCategory,
} from './library/categories.js';
export {
  autoTagsFromName, autoTagsFor, autoTagForget, adoptRegistryForTags,
} from './library/auto_tags.js';
export { presetMergeTags, presetTagsShown, presetOwnTagsOf } from './library/shown_tags.js';
export {
  presetFilterNormal, presetFilterState, presetSetFilter, presetToggleTagFilter, presetToggleCategoryFilter,
  presetQuery, presetTags, presetClearTransientFilter,
} from './library/query.js';

export {
  setPresetBrowser, presetBrowserState, renderPresetBrowser,
} from './browser/overlay.js';
export {
  refreshPresetRows, presetRepaintRowState, paintPresetMoveBar, scrollRowIntoView,
} from './browser/list.js';
export { presetTagsExpand, paintPresetCategoryRail, paintPresetBankBar } from './browser/filters.js';
export { refreshPresetStar, presetPaletteState } from './browser/star_unit.js';
export { presetBankMenuState } from './browser/bank_menu.js';
export { deleteQuestionState } from './browser/delete_button.js';
export { presetRepaintStoreLine } from './browser/store_line.js';
export { refreshPresetCurrent, paintPresetDetail, presetDetailState } from './browser/loaded_column.js';
export {
  presetOpenInlineEdit, presetFinishInlineEdit, presetEditableState, presetInlineEditEl, presetInlineEditState,
} from './browser/inline_edit.js';

// The page starts when the bundle runs in a document; importing this module anywhere else
// (the Node unit tests) starts nothing.
if (typeof document !== 'undefined') startPage();
