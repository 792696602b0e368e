// ov::Engine: the whole instrument behind the ov_ functions. It owns the
// parameter registry (897 parameters declared by the constructor), the synth
// section, the arpeggiators, the performance and tuning state and the output
// stage. It is large, always heap-allocated through ov_create, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/arp_pair.h"
#include "engine/key_record.h"
#include "engine/mpe_config.h"
#include "engine/output_stage.h"
#include "engine/param_read_record.h"
#include "engine/rate_table_hold.h"
#include "engine/shortcut_route.h"
#include "engine/voice_manager.h"
#include "fx/fx_pull_settings.h"
#include "params/param_indices.h"
#include "params/params.h"
#include "tuning/note_frequency_table.h"
#include "voice/mod_route_slots.h"

namespace ov {

class FilterProbe;

class Engine : private ParamIndices {
public:
    static constexpr int32_t kParamCount = 897;
    // The intern pool holds the run-time formatted identifiers and names:
    // two strings per parameter at the most.
    static constexpr size_t kInternCapacity = static_cast<size_t>(kParamCount) * 2;
    static constexpr size_t kInternEntryBytes = 40;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void prepare(double hostRate);

    // Index of the first parameter whose identifier equals id; -1 when none.
    int32_t findParam(const char* id) const;

    Params& params() { return params_; }
    const Params& params() const { return params_; }
    const ParamIndices& indices() const { return *this; }

    // Returns the pool entry equal to s, or interns a copy of it (39 bytes at
    // most). The pool is process-wide, so a second engine adds nothing.
    static const char* strdupStatic(const char* s);
    static size_t internPoolUsed();

    // ov_params_json: rebuilds the document and returns its characters, valid
    // until the next call on this engine or its destruction.
    const char* paramsJson();

    // ov_set_tempo: clamps to 20..999 bpm and, while the tempo source is
    // HOST, writes `tempo` and pulls it at once.
    void setTempo(double bpm);

    // Writes one parameter and makes it take effect before the next render.
    void setParamAndPull(int32_t index, float value);

    // The voices' scope tap (VoiceManager::setScopeSource), re-patched at the next render.
    bool setScopeSource(int32_t choice);

    // Output stage switches and meters.
    void setOutputClip(bool on) { outputClip_ = on; }
    bool outputClip() const { return outputClip_; }
    // Copies pre-clip L/R and post-clip L/R peaks into out[4] and clears them.
    void takeOutputPeaks(float out[4]);

    // The active tuning's name ("12-TET", a built-in's name, or "FILE") and
    // the frequency of a note (clamped to 0..127) under the active table.
    const char* tuningName() const;
    double noteToHz(int32_t note) const;

    // Tuning tables. The active table is one of the built-ins or the current
    // installed buffer; null means equal temperament.
    void setTuningTable(const NoteFrequencyTable* table);
    void installTuningTable(const NoteFrequencyTable& table);
    void clearTuning();
    bool loadScl(const char* scale, int32_t scaleLength, const char* keyboardMap, int32_t mapLength);
    bool loadTun(const char* text);
    bool setTuningFrequencies(const double* noteHz, int32_t count);

    // The once-per-block parameter pull: returns at once unless the
    // registry's change counter moved since the last pull.
    void applyParams();

    // The render-mode step: quality tiers, the internal factor and the
    // per-module tiers, applied when a quality parameter was set.
    void applyRenderModes();

    // What every render and note-on does first: the legacy migrations, the
    // pulls and the render-mode step. A render right after it finds nothing
    // pending (so a benchmark can time applying settings apart from playing).
    void applyPendingChanges();

    // Copies the held performance state (pitch bend, mod wheel, channel
    // pressure, sustain pedal, timbre) into every voice, then re-derives the
    // MPE expression; voices rebuilt by prepare or a rate change need it.
    void pushPerformanceState();

    // --- Legacy migrations (engine_migrations.cpp) -------------------------------------------
    // Retired parameters folded into their successors when their set stamp moved; each resets
    // its legacy parameter (except the quality aliases) so it acts once per setting.
    void migrateLegacyEnsemble();
    void migrateLegacyWahVoice();
    void migrateLegacyModPairs();
    void migrateLegacyQuality();

    // --- Pull read-backs --------------------------------------------------------------------
    // Full pulls done so far (past the gate).
    uint64_t pullCount() const { return pullCount_; }
    // Pulls that left the voices alone because nothing they take moved (on by default; off
    // gives the voices every pull, to compare and measure).
    void setVoicePassSkipping(bool on) { skipVoicePasses_ = on; }
    uint64_t voicePassesSkipped() const { return voicePassesSkipped_; }
    // Bit k: audio patch point k is requested and refused by the voices.
    uint16_t rejectedPatchMask() const { return rejectedPatchMask_; }
    bool noiseSourceInUse() const { return noiseSourceInUse_; }
    // Recomputes whether any selector, patch point or route uses the noise generator.
    void updateNoiseOutPatched();
    // The effects' settings: the pull's conversion of the registry, with the global
    // modulation of the current block applied on top.
    const FxPullSettings& fxSettings() const { return fxSettings_; }

    // One block: pull, render-mode step, the synth section (cut at
    // arpeggiator steps while one runs) and the output stage.
    void renderMono(const float* input, float* output, int32_t n);
    void renderStereo(const float* input, float* left, float* right, int32_t n);
    // The last block wrote +0 to every sample of every channel (an idle engine's block).
    bool lastBlockSilent() const { return lastBlockSilent_; }

    // Route slots 0..63: set (source, destination) or clear. A change makes
    // every voice rebuild its masks and forces the next full pull.
    bool setModRoute(int32_t slot, uint16_t source, uint16_t destination);
    void clearModRoute(int32_t slot);
    int32_t modSnapshot(float* out);

    // --- Global modulation (engine_global_mod.cpp) ----------------------------------------------
    // Moves every global destination's setting (engine/global_destinations.h) from the base value
    // in the registry by the accumulator's entry (216 floats, one per destination): a non-zero
    // (or NaN) modulation stores the modulated value and marks the destination; a zero one
    // restores the plain base once, where the mark is set, and otherwise leaves the setting as
    // the pull wrote it. Runs once per block while a global route exists, and with a zeroed
    // accumulator and every mark set after any route change, so every setting returns to its base.
    void applyGlobalDestinations(const float* accumulator);
    // Whether the destination's setting (42..215) is modulated; the EQ's seven share one mark.
    bool globalModActive(int32_t destination) const {
        return destination >= kFirstGlobalDest && destination < kModDestinationCount &&
               globalModActive_[destination - kFirstGlobalDest];
    }
    bool eqModActive() const { return eqModActive_; }

    // The editor's frame of arpeggiator A's display state (84 floats).
    int32_t arpState(float* out) { return arps_.writeStateFrame(sustainPedal_, out); }

    VoiceManager& synth() { return synth_; }
    const VoiceManager& synth() const { return synth_; }
    ArpPair& arps() { return arps_; }
    uint64_t sampleClock() const { return sampleClock_; }
    double seconds() const { return seconds_; }

    double clockRate() const { return clockRate_; }
    static constexpr int kShortcutRouteCount = 5;
    const ShortcutRoute& shortcutRoute(int i) const { return shortcutRoutes_[i]; }
    const std::vector<int32_t>& modJackParamIndices() const { return modJackParamIndices_; }
    const std::vector<int32_t>& audioJackParamIndices() const { return audioJackParamIndices_; }
    static constexpr int kBuiltinScaleCount = 11;
    const NoteFrequencyTable& builtinTuningTable(int k) const { return builtinTuningTables_[k]; }
    const NoteFrequencyTable* activeTuningTable() const { return activeTuningTable_; }
    bool fileTuningLoaded() const { return fileTuningLoaded_; }
    // Reads a parameter through a cached index; an absent index reads 0.
    float param(int32_t index) const {
        const float v = params_.get(index);
        if (voiceReads_.recording()) voiceReads_.note(index, v);
        return v;
    }

    // --- Notes, pedal, controllers, bend, pressure and MPE --------------------------------------
    // Key events first bring pending parameter changes into force, are recorded in the key
    // table, and go to the arpeggiators while one runs, else to the voices (channel-aware
    // while an MPE zone exists). Notes outside 0..127 are ignored; velocities are clamped.
    void noteOn(int32_t note, float velocity, int32_t channel);
    void noteOff(int32_t note, int32_t channel);
    void pedal(bool down);
    bool pedalDown() const { return sustainPedal_; }
    // True when the controller was taken (the MPE layer or the controller map).
    bool controller(int32_t channel, int32_t controller, int32_t value);
    void pitchBend(int32_t channel, int32_t value);        // 14-bit, centre 8192
    void channelPressure(int32_t channel, int32_t value);  // 0..127
    void polyPressure(int32_t channel, int32_t note, int32_t value);
    void setGlobalPitchBend(float bend);     // -1..1
    void setGlobalPressure(float pressure);  // 0..1
    void setModWheel(float value);           // 0..1
    // Re-derives every sounding voice's bend, pressure and timbre from its channel.
    void refreshMpeExpression();
    // After the zone layout changed: releases every note and clears the voices' expression.
    void applyMpeConfig();
    // Notes with keys down, ordered by first press; returns their count.
    int32_t heldNotesInOrder(int32_t out[128]) const;
    const KeyRecord& keyRecord(int32_t note) const { return keyTable_[note & 127]; }
    const MpeConfig& mpe() const { return mpe_; }
    float globalPitchBend() const { return globalPitchBend_; }
    float modWheel() const { return modWheel_; }
    float globalPressure() const { return globalPressure_; }
    float globalTimbre() const { return globalTimbre_; }

    // --- Filter response (engine_filter_response.cpp) -------------------------------------------
    // ov_filter_response_ex: measures filter slot 0 or 1 as the registry holds it on a private
    // probe bank (filters/filter_probe.h) and writes n (8..512) dB values for the 20 Hz..20 kHz
    // grid and, when info is given (10 floats), the status block {10, flags, model, internal
    // rate, captured length, peak dB, peak Hz, lower and upper -3 dB edges, 0.001}. Returns n,
    // or 0 when no curve is drawn (the status still written) or the arguments are refused
    // (nothing written). Message thread only, one call at a time; the voices are not touched.
    static constexpr int32_t kFilterResponseIdCount = 18;
    int32_t filterResponse(int32_t slot, float* db, int32_t n, float* info, int32_t infoCapacity);
    // The probe, null before the first measurement; and the slot's resolved parameter indices.
    FilterProbe* filterResponseProbe() { return responseProbe_.get(); }
    const int32_t* filterResponseIds(int32_t slot) const { return filterResponseIds_[slot & 1]; }

private:
    void resolveFilterResponseIds();
    void buildShortcutRoutes();
    void buildJackParamIndices();
    void resolveBuiltinScales();
    void applyTuningScale();
    void pullSynthSection();
    void pullVoices(bool forced);
    void pullEffects();
    void pullEffectSettings();
    void pullCombiner();
    void pullTranspose();
    void renderBlock(const float* input, float* left, float* right, int32_t n);
    void runGlobalModulation();
    void applyEqModulation(const float* accumulator);
    void resetModDestinations();
    // setModRoute without its consequences: touched is set when the table was written, and
    // routesTouched() (the voices' and global destinations' reset, a forced pull) is then owed
    // (the legacy pairs, right after a pull, owe the reset alone).
    bool placeModRoute(int32_t slot, uint16_t source, uint16_t destination, bool& touched);
    void routesTouched();
    // zeroIn: the synth section wrote +0 to every sample of the block.
    void runOutputStage(float* left, float* right, int32_t n, bool zeroIn);
    void applyQualityTiers(int32_t tier);
    struct ArpHost;
    friend struct ArpHost;

    // --- Notes and MIDI (engine_notes.cpp, engine_midi.cpp) ---------------------------------
    void recordKeyDown(int32_t note, float velocity, int32_t channel);
    void clearKeyTable();
    void returnNotesToVoices();
    void refreshVoiceExpression(int32_t index, float bendRange);
    void pullMpe();

    // First, so that it lets go of the tables after everything that reads them is gone.
    RateTableHold tableHold_;
    ShortcutRoute shortcutRoutes_[kShortcutRouteCount];
    OutputPeaks outputPeaks_;
    Params params_;
    VoiceManager synth_;
    ModRouteSlots routeSlots_;
    ArpPair arps_;
    bool sustainPedal_ = false;

    // --- Key table, performance values and MPE ------------------------------------------------
    KeyRecord keyTable_[128];
    uint64_t keyStampCounter_ = 0;
    MpeConfig mpe_;
    float globalTimbre_ = 0.0f;
    float globalPitchBend_ = 0.0f;
    float modWheel_ = 0.0f;
    float globalPressure_ = 0.0f;
    int32_t mpeLayoutZone_ = -1;     // last applied `mpe_zone`, -1 before the first pull
    int32_t mpeLayoutMembers_ = -1;  // last applied `mpe_members`

    // Tuning: the eleven built-in scales and the two installed file tables.
    NoteFrequencyTable builtinTuningTables_[kBuiltinScaleCount];
    NoteFrequencyTable fileTuningTables_[2];
    int32_t fileTuningIndex_ = 0;
    bool fileTuningLoaded_ = false;
    const NoteFrequencyTable* activeTuningTable_ = nullptr;  // null = equal temperament
    int32_t tuningScaleApplied_ = 0;

    // Pull state: -1 (all bits) forces a full pull.
    uint64_t lastPulledChange_ = ~uint64_t{0};
    uint64_t legacyQualityStamps_[3] = {0, 0, 0};
    // The parameter set counter at the start of the last pending-changes pass that left nothing
    // waiting (kUnsettled: the next pass runs whole).
    static constexpr uint64_t kUnsettled = ~uint64_t{0};
    uint64_t settledSets_ = kUnsettled;
    uint64_t lastQualityStamp_ = ~uint64_t{0};
    int32_t cabIrApplied_ = 0;
    uint64_t pullCount_ = 0;
    bool noiseSourceInUse_ = false;
    float rejectedPatchValues_[10] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    uint16_t rejectedPatchMask_ = 0;
    // What the last voice pass read, and the engine state it took besides the registry: a
    // pull whose voice inputs are all unchanged leaves the voices alone.
    mutable ParamReadRecord voiceReads_;
    bool voicePassNoise_ = false;
    bool voicePassMpe_ = false;
    bool skipVoicePasses_ = true;
    uint64_t voicePassesSkipped_ = 0;
    uint64_t legacyEnsembleStamp_ = 0;
    uint64_t legacyWahVoiceStamp_ = 0;
    FxPullSettings fxSettings_;
    bool globalModActive_[kModDestinationCount - kFirstGlobalDest] = {};
    bool eqModActive_ = false;

    std::vector<int32_t> modJackParamIndices_;
    std::vector<int32_t> audioJackParamIndices_;

    bool outputClip_ = true;
    bool lastBlockSilent_ = false;
    uint64_t sampleClock_ = 0;
    double seconds_ = 0.0;
    double clockRate_ = 48000.0;
    std::string paramsJson_;
    std::unique_ptr<FilterProbe> responseProbe_;
    double responseProbeRate_ = 0.0;
    int32_t filterResponseIds_[2][kFilterResponseIdCount] = {};

    friend struct EngineAccess;
};

}  // namespace ov
