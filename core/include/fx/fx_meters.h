#pragma once
// ov::FxMeters and ov::FxTelemetrySnapshot: the effects chain measuring itself. The chain taps the
// signal at twelve boundaries (boundary p = the input of the slot at position p, boundary 11 =
// the chain's output), ticks the meter clock once per handled sample and, every meter period
// (lround(rate / 60) samples), closes the period into a snapshot published through a three-slot
// single-writer single-reader exchange (ov::TripleBuffer); the message thread reads the newest.
//
// Per boundary and channel a period yields the peak, the RMS (sum of squares over the window),
// a peak hold (kept for holdPeriods = 1.5 s of periods, then falling 20 dB per second until it
// drops below 1e-6) and an over flag (lit for overPeriods after a sample reached 1.0). A boundary
// not tapped in stereo this period copies its left channel to the right, ballistics included.
// The waveform envelope (64 columns per period, each the smallest and largest sample, starting
// from 0) travels as companded 8-bit codes (encodeScope), as does the voices' feedback envelope.
// Aux values, head peaks and feedback peaks are copied as measured (non-finite peaks read 0).
//
// Audio thread: taps, tick and capture, no locks, nothing allocates. Cost per tap: a few compares
// and one multiply-add; a capture (60 times a second) encodes 1792 scope codes and copies one
// snapshot of about 2.6 KB.
#include <algorithm>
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
        accumulatePair(boundary, l, r);
        stereo[boundary] = true;
    }
    // A pair's peaks, sums and scope cell at one boundary, without the stereo mark.
    void accumulatePair(int32_t boundary, float l, float r) {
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
    }

    // Boundaries [from, to) all tapped with the same sample: what tapMono(b, x) and
    // tapStereo(b, l, r) give for each b, the sample's magnitude and square found once.
    void tapMonoRange(int32_t from, int32_t to, float x) {
        const float a = x < 0.0f ? -x : x;
        const float square = x * x;
        float* lo = scopeMin[column];
        float* hi = scopeMax[column];
        for (int32_t b = from; b < to; ++b) {
            if (a > peak[b][0]) peak[b][0] = a;
            sumSquares[b][0] += square;
            if (x < lo[b]) lo[b] = x;
            if (x > hi[b]) hi[b] = x;
        }
    }

    void tapStereoRange(int32_t from, int32_t to, float l, float r) {
        const float al = l < 0.0f ? -l : l;
        const float ar = r < 0.0f ? -r : r;
        const float squareL = l * l;
        const float squareR = r * r;
        const float mn = l < r ? l : r;
        const float mx = l > r ? l : r;
        float* lo = scopeMin[column];
        float* hi = scopeMax[column];
        for (int32_t b = from; b < to; ++b) {
            if (al > peak[b][0]) peak[b][0] = al;
            if (ar > peak[b][1]) peak[b][1] = ar;
            sumSquares[b][0] += squareL;
            sumSquares[b][1] += squareR;
            if (mn < lo[b]) lo[b] = mn;
            if (mx > hi[b]) hi[b] = mx;
            stereo[b] = true;
        }
    }

    // Queued taps (the chain's runs): a tap stores its sample, and the queued ticks are folded
    // into the accumulators before the scope column moves, when the queue is full, at capture and
    // at endQueue(), each accumulator taking its samples in order with the comparisons and sums
    // tapMono and tapStereo make, so the same bits. A mono tap queues its right sample as +0 and
    // an untapped boundary both as +0: peaks and sums start at +0 and only grow, the scope's low
    // cell stays at or below +0 and its high cell at or above, so a +0 changes none of them, and
    // a mono sample's envelope with +0 added is its own. A boundary is tapped at most once per
    // tick; the stereo mark is set at once. A right sample written into queueR directly must come
    // with its boundary's stereo mark, as queueStereo sets it: the fold passes over the right
    // cells of boundaries not marked this period.
    static constexpr int32_t kQueue = 32;
    void beginQueue() { queueing = true; }
    void endQueue() {
        flushQueue();
        queueing = false;
    }
    void queueMono(int32_t boundary, float x) { queueL[queued][boundary] = x; }
    void queueStereo(int32_t boundary, float l, float r) {
        queueL[queued][boundary] = l;
        queueR[queued][boundary] = r;
        // Marked only where not yet marked: a run of these is then no byte fill (a library call)
        // on every sample, and the mark stays set until the capture clears it.
        if (!stereo[boundary]) stereo[boundary] = true;
    }
    void flushQueue() {
        if (queued > 0) foldQueue();
    }

    // Advances the column clock and the period count for one handled sample (active = false on
    // the chain's idle path); returns true when the period is complete and must be captured.
    bool tick(bool active) {
        if (active) sleeping = false;
        if (queueing && ++queued == kQueue) foldQueue();
        columnPhase += kScopeColumns;
        if (columnPhase >= window) {
            columnPhase -= window;
            if (column < kScopeColumns - 1) {
                flushQueue();
                ++column;
            }
        }
        return ++periodCount >= window;
    }
    // Ticks until the one that closes the current period (that one included).
    int32_t samplesToPeriodEnd() const { return window - periodCount; }
    // n ticks at once (n at most samplesToPeriodEnd(), so only the last can close the period):
    // the same clock as n calls of tick(active); true when the period is complete.
    bool advance(int32_t n, bool active) {
        if (n <= 0) return false;
        flushQueue();
        if (active) sleeping = false;
        advancedCount += n;
        if (kScopeColumns < window && columnPhase < window) {
            // Each tick moves the phase by less than a window, so it wraps at most once.
            const int64_t total = static_cast<int64_t>(columnPhase) + static_cast<int64_t>(kScopeColumns) * n;
            const int64_t wraps = total / window;
            columnPhase = static_cast<int32_t>(total - wraps * window);
            column = static_cast<int32_t>(std::min<int64_t>(kScopeColumns - 1, column + wraps));
            periodCount += n;
            return periodCount >= window;
        }
        bool complete = false;
        for (int32_t i = 0; i < n; ++i) complete = tick(false);
        return complete;
    }

    // Closes a period: publishes a snapshot (order[i] = slot type at position i; bit t of
    // bypassMask set when slot type t is bypassed) and starts the next period.
    void capture(const int32_t order[kFxSlotCount], uint32_t bypassMask);

    // Companded 8-bit scope code of a sample: v x 127 / (|v| + 0.5), rounded half away from
    // zero, within -127..127; a non-finite v gives 0. Linear near 0: 0.5 codes as 63.5 -> 64.
    static int8_t encodeScope(float v);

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
    // Ballistics, carried from period to period.
    float hold[kBoundaries][2] = {};
    int32_t holdCount[kBoundaries][2] = {};
    int32_t overCount[kBoundaries][2] = {};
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
    // Ticks of the period made by advance (the chain's silent runs, which tap nothing; taps come
    // with tick): when they are the whole period, its scope cells still hold the +0 it began with.
    int32_t advancedCount = 0;
    int32_t holdPeriods = 90;
    int32_t overPeriods = 90;
    float holdDecay = 0.9623f;
    uint32_t generation = 0;
    bool sleeping = true;
    bool enabled = true;
    // The tap queue: samples [tick][boundary], +0 where nothing was tapped.
    bool queueing = false;
    int32_t queued = 0;
    alignas(16) float queueL[kQueue][kBoundaries] = {};
    alignas(16) float queueR[kQueue][kBoundaries] = {};

private:
    // Folds the queued ticks into the current column's accumulators and empties the queue.
    void foldQueue();
    // scopeClear: the scope cells already hold +0.
    void startPeriod(bool scopeClear = false);
    // One boundary's channel at the close of a period: peak, RMS and hold into the record, the
    // ballistics advanced; returns the over flag.
    bool closeChannel(int32_t boundary, int32_t channel, float& peakOut, float& rmsOut, float& holdOut);
    // Every hold at 0 with its count full and no over count: a period with no sample above 0
    // leaves them so and reads 0 everywhere.
    bool ballisticsAtRest() const;
    // The last record's stereo marks, bypass flags, slot positions, aux values, head and feedback
    // peaks, sleeping and enabled flags are the ones this capture would write.
    bool lastRecordMatches(const int32_t order[kFxSlotCount], uint32_t bypassMask) const;

    TripleBuffer<FxTelemetrySnapshot> exchange_;
    // The record last published, and whether it closed a period passed over whole with the
    // ballistics at rest: a capture like it publishes it again with the next generation.
    FxTelemetrySnapshot lastRecord_;
    bool lastRecordResting_ = false;
};

}  // namespace ov
