#pragma once
// ov::FxMeters and ov::FxTelemetrySnapshot -- LEAST FORM (what the effects chain calls). The
// chain taps the signal at twelve boundaries (boundary p = the input of the slot at position p,
// boundary 11 = the chain's output), ticks the meter clock once per handled sample and, every
// meter period (rate / 60 samples), closes the period into a snapshot published through a
// three-slot single-writer single-reader exchange.
//
// Built here: the period accumulators and the taps (peak, sum of squares, stereo mark, scope
// column minimum and maximum), the column clock and period count, prepare and reset, the
// snapshot record and a capture that publishes the header fields (rate, window,
// generation, sleeping, enabled), each slot's position and bypass flag and the chain head's peaks,
// published through the engine's three-slot exchange (ov::TripleBuffer).
// NOT BUILT YET: the level ballistics (RMS, hold, over), the scope encoding, the feedback and aux
// blocks of the snapshot; the telemetry work replaces capture() and completes this file.
// Cost per tap: a few compares and one multiply-add; nothing allocates.
#include <cstdint>

#include "engine/triple_buffer.h"
#include "fx/fx_slot_order.h"
#include "fx/fx_slot_vocabulary.h"

namespace ov {

struct FxSlotTelemetry {
    int32_t position = 0;
    uint8_t bypassed = 0;
    uint8_t inStereo = 0;
    uint8_t outStereo = 0;
    uint8_t inOver = 0;
    uint8_t outOver = 0;
    float inPeak[2] = {};
    float inRms[2] = {};
    float inHold[2] = {};
    float outPeak[2] = {};
    float outRms[2] = {};
    float outHold[2] = {};
    float aux[3] = {};
};

struct FxTelemetrySnapshot {
    static constexpr int32_t kBoundaries = 12;
    static constexpr int32_t kScopeColumns = 64;

    FxSlotTelemetry slots[kFxSlotCount];
    float sampleRate = 48000.0f;
    int32_t window = 800;
    uint32_t generation = 0;
    float headIn = 0.0f;
    float headOut = 0.0f;
    int8_t scope[kBoundaries][kScopeColumns][2] = {};
    float feedbackIn = 0.0f;
    float feedbackOut = 0.0f;
    int8_t feedbackScope[2][kScopeColumns][2] = {};
    uint8_t sleeping = 1;
    uint8_t enabled = 1;
};

class FxMeters {
public:
    static constexpr int32_t kBoundaries = FxTelemetrySnapshot::kBoundaries;
    static constexpr int32_t kOutputBoundary = kBoundaries - 1;
    static constexpr int32_t kScopeColumns = FxTelemetrySnapshot::kScopeColumns;
    // Bypass mask with every slot type bypassed (the chain switched off).
    static constexpr uint32_t kAllBypassed = (1u << kFxSlotCount) - 1u;

    // Window = max(1, lround(rate / 60)); hold and over periods and the hold decay from it; then
    // reset() and one published snapshot with the shipped slot positions and no slot bypassed.
    void prepare(double sampleRate);
    // Clears every period accumulator and counter; sleeping again.
    void reset();

    void tapMono(int32_t boundary, float x) {
        float& p = peak[boundary][0];
        const float a = x < 0.0f ? -x : x;
        if (a > p) p = a;
        sumSquares[boundary][0] += x * x;
        float& lo = scopeMin[column][boundary];
        float& hi = scopeMax[column][boundary];
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }

    void tapStereo(int32_t boundary, float l, float r) {
        const float al = l < 0.0f ? -l : l;
        const float ar = r < 0.0f ? -r : r;
        if (al > peak[boundary][0]) peak[boundary][0] = al;
        if (ar > peak[boundary][1]) peak[boundary][1] = ar;
        sumSquares[boundary][0] += l * l;
        sumSquares[boundary][1] += r * r;
        const float mn = l < r ? l : r;
        const float mx = l > r ? l : r;
        float& lo = scopeMin[column][boundary];
        float& hi = scopeMax[column][boundary];
        if (mn < lo) lo = mn;
        if (mx > hi) hi = mx;
        stereo[boundary] = true;
    }

    // Advances the column clock and the period count for one handled sample (active = false on
    // the chain's idle path); returns true when the period is complete and must be captured.
    bool tick(bool active) {
        if (active) sleeping = false;
        columnPhase += kScopeColumns;
        if (columnPhase >= window) {
            columnPhase -= window;
            if (column < kScopeColumns - 1) ++column;
        }
        return ++periodCount >= window;
    }

    // Closes a period: publishes a snapshot (order[i] = slot type at position i; bit t of
    // bypassMask set when slot type t is bypassed) and starts the next period.
    void capture(const int32_t order[kFxSlotCount], uint32_t bypassMask);

    // Reader side of the exchange (one reader thread): copies the newest published snapshot.
    void readLatest(FxTelemetrySnapshot& out) { exchange_.read(out); }

    // Period accumulators (audio thread).
    float peak[kBoundaries][2] = {};
    float sumSquares[kBoundaries][2] = {};
    bool stereo[kBoundaries] = {};
    float scopeMin[kScopeColumns][kBoundaries] = {};
    float scopeMax[kScopeColumns][kBoundaries] = {};
    int32_t column = 0;
    int32_t columnPhase = 0;
    float aux[kFxSlotCount][3] = {};
    float headIn = 0.0f;
    float headOut = 0.0f;
    // Written by the render loop's feedback telemetry while metering is enabled.
    float feedbackPeak[2] = {};
    float feedbackMin[kScopeColumns][2] = {};
    float feedbackMax[kScopeColumns][2] = {};

    float sampleRate = 48000.0f;
    int32_t window = 800;
    int32_t periodCount = 0;
    int32_t holdPeriods = 90;
    int32_t overPeriods = 90;
    float holdDecay = 0.9623f;
    uint32_t generation = 0;
    bool sleeping = true;
    bool enabled = true;

private:
    void startPeriod();

    TripleBuffer<FxTelemetrySnapshot> exchange_;
};

}  // namespace ov
