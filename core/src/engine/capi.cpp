// The ov_ functions: argument checks and hand-off to ov::Engine. Indices are
// compared as unsigned so negative values are out of range; outputs are
// written only when the pointer is set and the capacity suffices.
#include <cmath>
#include <new>

#include "engine/engine.h"
#include "fx/cabinet/cabinet_spec.h"
#include "fx/fx_meter_frame.h"
#include "fx/fx_slot_vocabulary.h"
#include "ov_api.h"

namespace {

// Undoes the cast made in ov_create. It does not test for null, so each caller that dereferences
// the result has to do that first.
ov::Engine* engineOf(OvEngine* e) { return reinterpret_cast<ov::Engine*>(e); }

// One comparison covers both ends: -1 turns into 4294967295 and fails. count must not be negative.
bool inRange(int32_t i, int32_t count) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(count); }

// Frame sizes in floats, used for the capacity checks and reported by the size functions. Each
// must equal what the engine writes for that frame, or the capacity check no longer protects the
// caller's buffer.
constexpr int32_t kArpStateSize = 84;
constexpr int32_t kModSnapshotSize = 493;
constexpr int32_t kFxMetersSize = ov::FxMeterFrame::kSize;
constexpr int32_t kOutputPeaksSize = 4;
constexpr int32_t kFilterResponsePoints = 128;
constexpr int32_t kRouteSlots = 64;

}  // namespace

extern "C" {

// C++ exceptions must not cross the C boundary, so a throw from construction or prepare becomes a
// null handle. The caller owns the result and ends it with ov_destroy.
OvEngine* ov_create(double hostSampleRate) {
    try {
        auto* engine = new ov::Engine();
        engine->prepare(hostSampleRate);
        return reinterpret_cast<OvEngine*>(engine);
    } catch (...) {
        return nullptr;
    }
}

void ov_prepare(OvEngine* e, double hostSampleRate) {
    if (e == nullptr) return;
    try {
        engineOf(e)->prepare(hostSampleRate);
    } catch (...) {
    }
}

// Needs no check, since deleting a null pointer does nothing. The handle must not be used
// afterwards.
void ov_destroy(OvEngine* e) { delete engineOf(e); }

const char* ov_params_json(OvEngine* e) {
    if (e == nullptr) return "[]";
    try {
        return engineOf(e)->paramsJson();
    } catch (...) {
        // The fallback is an empty JSON array, so the caller can parse the result without a
        // special case.
        return "[]";
    }
}

void ov_set_param(OvEngine* e, int32_t index, float value) {
    if (e == nullptr) return;
    engineOf(e)->params().set(index, value);  // NaN writes are refused by the store
}

void ov_set_tempo(OvEngine* e, double bpm) {
    if (e == nullptr) return;
    engineOf(e)->setTempo(bpm);
}

void ov_render_io(OvEngine* e, const float* input, float* output, int32_t n) {
    // input is not part of the test, so a null input is passed on to renderMono.
    if (e == nullptr || output == nullptr || n <= 0) return;
    engineOf(e)->renderMono(input, output, n);
}

void ov_render_io_stereo(OvEngine* e, const float* input, float* left, float* right, int32_t n) {
    // The same buffer for both sides is refused, because one channel would overwrite the other.
    if (e == nullptr || left == nullptr || right == nullptr || left == right || n <= 0) return;
    engineOf(e)->renderStereo(input, left, right, n);
}

void ov_set_output_clip(OvEngine* e, int32_t on) {
    if (e == nullptr) return;
    engineOf(e)->setOutputClip(on != 0);
}

// Returns the number of floats written, with 0 meaning that out was left untouched.
int32_t ov_output_peaks(OvEngine* e, float* out, int32_t capacity) {
    if (e == nullptr || out == nullptr || capacity < kOutputPeaksSize) return 0;
    engineOf(e)->takeOutputPeaks(out);
    return kOutputPeaksSize;
}

void ov_note_on(OvEngine* e, int32_t note, float velocity, int32_t channel) {
    // Only the note is checked at this level; the channel goes to the engine as given.
    if (e == nullptr || !inRange(note, 128)) return;
    engineOf(e)->noteOn(note, velocity, channel);
}

void ov_note_off(OvEngine* e, int32_t note, int32_t channel) {
    if (e == nullptr || !inRange(note, 128)) return;
    engineOf(e)->noteOff(note, channel);
}

int32_t ov_midi_cc(OvEngine* e, int32_t channel, int32_t controller, int32_t value) {
    if (e == nullptr) return 0;
    return engineOf(e)->controller(channel, controller, value) ? 1 : 0;
}

void ov_midi_pitch_bend(OvEngine* e, int32_t channel, int32_t value) {
    if (e == nullptr) return;
    engineOf(e)->pitchBend(channel, value);
}

void ov_midi_channel_pressure(OvEngine* e, int32_t channel, int32_t value) {
    if (e == nullptr) return;
    engineOf(e)->channelPressure(channel, value);
}

void ov_midi_poly_pressure(OvEngine* e, int32_t channel, int32_t note, int32_t value) {
    if (e == nullptr) return;
    engineOf(e)->polyPressure(channel, note, value);
}

int32_t ov_set_render_threads(OvEngine* e, int32_t workers) {
    if (e == nullptr) return 0;
    engineOf(e)->synth().setRenderThreads(workers);
    // Read back from the synth instead of echoing the argument, so the caller learns the count
    // actually adopted.
    return engineOf(e)->synth().renderThreads();
}

// A null engine reports 0, the same answer as a block that was not silent.
int32_t ov_last_render_silent(OvEngine* e) { return e != nullptr && engineOf(e)->lastBlockSilent() ? 1 : 0; }

int32_t ov_active_voices(OvEngine* e) {
    if (e == nullptr) return 0;
    return engineOf(e)->synth().soundingVoiceCount();
}

bool ov_set_mod_route(OvEngine* e, int32_t slot, int32_t source, int32_t destination) {
    if (e == nullptr || !inRange(slot, kRouteSlots)) return false;
    // Source and destination are narrowed to 16 bits, so callers must keep them within 0 to 65535;
    // 65537 would arrive as 1.
    return engineOf(e)->setModRoute(slot, static_cast<uint16_t>(source), static_cast<uint16_t>(destination));
}

void ov_clear_mod_route(OvEngine* e, int32_t slot) {
    if (e == nullptr || !inRange(slot, kRouteSlots)) return;
    engineOf(e)->clearModRoute(slot);
}

int32_t ov_audio_patch_rejected(OvEngine* e) {
    if (e == nullptr) return 0;
    return engineOf(e)->rejectedPatchMask();
}

// The scale text is required, while the keyboard map may be null and is passed on as such. A
// refused scale and a thrown exception both come back as 0, so the caller cannot tell them apart.
int32_t ov_load_scl(OvEngine* e, const char* scale, int32_t scaleLength, const char* keyboardMap, int32_t mapLength) {
    if (e == nullptr || scale == nullptr) return 0;
    try {
        return engineOf(e)->loadScl(scale, scaleLength, keyboardMap, mapLength) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// No length is passed, so the text must end with a null character.
int32_t ov_load_tun(OvEngine* e, const char* text) {
    if (e == nullptr || text == nullptr) return 0;
    try {
        return engineOf(e)->loadTun(text) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t ov_set_tuning_table(OvEngine* e, const double* noteHz, int32_t count) {
    if (e == nullptr) return 0;
    return engineOf(e)->setTuningFrequencies(noteHz, count) ? 1 : 0;
}

void ov_clear_tuning(OvEngine* e) {
    if (e == nullptr) return;
    engineOf(e)->clearTuning();
}

const char* ov_tuning_name(OvEngine* e) {
    // Without an engine the name is that of equal temperament, so the caller still gets a
    // printable string.
    if (e == nullptr) return "12-TET";
    return engineOf(e)->tuningName();
}

double ov_note_to_hz(OvEngine* e, int32_t note) {
    if (e == nullptr) return 0.0;
    return engineOf(e)->noteToHz(note);
}

// All or nothing: a buffer below the full frame size gets no partial frame. Ask ov_arp_state_size
// for the size first; it needs no engine.
int32_t ov_arp_state(OvEngine* e, float* out, int32_t capacity) {
    if (e == nullptr || out == nullptr || capacity < kArpStateSize) return 0;
    return engineOf(e)->arpState(out);
}

int32_t ov_arp_state_size(void) { return kArpStateSize; }

int32_t ov_mod_snapshot(OvEngine* e, float* out, int32_t capacity) {
    if (e == nullptr || out == nullptr || capacity < kModSnapshotSize) return 0;
    return engineOf(e)->modSnapshot(out);
}

int32_t ov_mod_snapshot_size(void) { return kModSnapshotSize; }

int32_t ov_fx_meters(OvEngine* e, float* out, int32_t capacity) {
    if (e == nullptr || out == nullptr || capacity < kFxMetersSize) return 0;
    // The capacity check above must stay ahead of this call, since read is given no length.
    ov::FxMeterFrame::read(engineOf(e)->synth().fx(), out);
    return kFxMetersSize;
}

int32_t ov_fx_meters_size(void) { return kFxMetersSize; }

// Accepts slots 0 and 1 and 8 to 512 points. info is optional, but when it is given it must have
// room for at least 10 floats, otherwise the whole call is refused and out stays unwritten too.
int32_t ov_filter_response_ex(OvEngine* e, int32_t slot, float* out, int32_t points, float* info, int32_t infoCapacity) {
    if (e == nullptr || out == nullptr || !inRange(slot, 2) || points < 8 || points > 512) return 0;
    if (info != nullptr && infoCapacity < 10) return 0;
    return engineOf(e)->filterResponse(slot, out, points, info, infoCapacity);
}

// Spaces n points evenly in pitch from 20 Hz to 20 kHz: for n = 3 they are 20, about 632 and 20000
// Hz. Fewer than two points would divide by zero, so they return 0.
double ov_filter_response_freq(int32_t i, int32_t n) {
    if (n < 2 || !inRange(i, n)) return 0.0;
    return 20.0 * std::pow(1000.0, static_cast<double>(i) / static_cast<double>(n - 1));
}

// A point count that ov_filter_response_ex accepts; other counts from 8 to 512 work there as well.
int32_t ov_filter_response_points(void) { return kFilterResponsePoints; }

int32_t ov_fx_slot_count(void) { return ov::kFxSlotCount; }

// A slot out of range yields an empty string instead of null, so the result can be used as a C
// string without a check. The name and position lookups below keep the same rule.
const char* ov_fx_slot_id(int32_t slot) {
    return inRange(slot, ov::kFxSlotCount) ? ov::kFxSlotVocabulary[slot].id : "";
}

const char* ov_fx_slot_name(int32_t slot) {
    return inRange(slot, ov::kFxSlotCount) ? ov::kFxSlotVocabulary[slot].name : "";
}

const char* ov_fx_slot_pos_param(int32_t slot) {
    return inRange(slot, ov::kFxSlotCount) ? ov::kFxSlotVocabulary[slot].posParam : "";
}

// Each slot has three aux places, 0 to 2. An index out of range returns 0, so compare against the
// slot count first if that difference matters.
int32_t ov_fx_aux_kind(int32_t slot, int32_t aux) {
    if (!inRange(slot, ov::kFxSlotCount) || !inRange(aux, 3)) return 0;
    return ov::kFxSlotVocabulary[slot].auxKind[aux];
}

const char* ov_fx_aux_label(int32_t slot, int32_t aux) {
    if (!inRange(slot, ov::kFxSlotCount) || !inRange(aux, 3)) return "";
    return ov::kFxSlotVocabulary[slot].auxLabel[aux];
}

float ov_fx_floor_db(void) { return ov::kFxFloorDb; }
float ov_fx_over_db(void) { return ov::kFxOverDb; }
float ov_fx_spec_floor_db(void) { return ov::kFxSpecFloorDb; }
float ov_fx_spec_lo_hz(void) { return ov::kFxSpecLoHz; }
float ov_fx_spec_hi_hz(void) { return ov::kFxSpecHiHz; }

int32_t ov_cab_ir_count(void) { return ov::kCabinetModelCount; }

// Reads a constant table, so no engine handle is needed. capacity counts floats and must cover
// ov_cab_ir_spec_size; the return value is the number written, or 0 if an argument is refused.
int32_t ov_cab_ir_spec(int32_t model, float* out, int32_t capacity) {
    if (out == nullptr || capacity < ov::kCabinetSpecValues || !inRange(model, ov::kCabinetModelCount)) return 0;
    ov::writeCabinetSpec(ov::kCabinetSpecs[model], out);
    return ov::kCabinetSpecValues;
}

int32_t ov_cab_ir_spec_size(void) { return ov::kCabinetSpecValues; }

}  // extern "C"
