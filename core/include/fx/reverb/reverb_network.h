#pragma once
// ov::ReverbNetwork: the delay network of one reverb algorithm inside an engine: two allpass
// diffuser chains, eight tank lines (each with its modulation, damping and crossover state),
// the early-reflection buffers with the algorithm's own taps, and the 49 taps of the modelled
// room (room_shape.h, image_source_taps.h).
//
// Built once per algorithm when its engine is built (buildNetwork allocates); loadNetwork and
// applyShape only write into memory that exists. Lines are sized for size 2 and a shape scale of
// 1.4 plus the modulation excursion, so size and shape glide without reallocation; the early
// buffers hold at least 0.6 s, which covers every room's latest reflection at size 2.
// Memory: sum of lineMs x 2.8 + 56 ms per algorithm, plus four early channels; about 1.3 MB of
// doubles per second of line per 48 kHz (see bench/bench_reverb.cpp for whole engines).
#include <array>
#include <cstdint>
#include <vector>

#include "fx/reverb/image_source_taps.h"

namespace ov {

struct ReverbAllpass {
    std::vector<double> buffer;
    int32_t index = 0;
    double coefficient = 0.0;
};

struct ReverbLine {
    std::vector<double> buffer;
    int32_t writeIndex = 0;
    double delay = 0.0;         // samples; glides toward the target length
    double damping = 0.0;       // in-loop damping state
    double crossoverLow = 0.0;  // low band of the two-band decay
    double lfoPhase = 0.0;      // radians
    double walk = 0.0;          // random walk value, target and per-sample step
    double walkTarget = 0.0;
    double walkStep = 0.0;
    int32_t walkCountdown = 0;  // samples to the next walk target
};

// One early-buffer position: the pre-delayed input, raw and low-passed, both channels (kept
// together so one tap read touches one place).
struct ReverbEarlyFrame {
    double rawL = 0.0, rawR = 0.0, filteredL = 0.0, filteredR = 0.0;
};

// An early tap in samples. Gains in the order left-from-left, left-from-right, right-from-left,
// right-from-right.
struct ReverbTap {
    double baseLeft = 0.0, baseRight = 0.0;  // the algorithm's times
    double left = 0.0, right = 0.0;          // the times read now
    std::array<double, 4> gains{};
    double filterMix = 0.0;
};

struct ReverbShapeTap {
    double targetLeft = 0.0, targetRight = 0.0;  // at size 1
    double left = 0.0, right = 0.0;              // the times read now (glide to target x size)
    std::array<double, 4> targetGains{};
    std::array<double, 4> gains{};
    double filterMix = 0.0;
};

struct ReverbNetwork {
    static constexpr int32_t kLines = 8;

    int32_t algorithm = 0;
    std::vector<ReverbAllpass> diffusersL;
    std::vector<ReverbAllpass> diffusersR;
    std::array<ReverbLine, kLines> lines;
    int32_t earlyLength = 0;
    std::vector<ReverbEarlyFrame> early;
    double earlyLowL = 0.0, earlyLowR = 0.0;  // the filtered copies' one-pole states
    int32_t savedEarlyIndex = 0;              // the early write position while not running
    std::vector<ReverbTap> taps;
    std::array<ReverbShapeTap, kShapeTapCount> shapeTaps{};
    double lastShape = -1.0;  // the shape the shape taps were computed for; -1 none

    ReverbNetwork() = default;
    ReverbNetwork(ReverbNetwork&&) = default;
    ReverbNetwork& operator=(ReverbNetwork&&) = default;
    ReverbNetwork(const ReverbNetwork&) = delete;
    ReverbNetwork& operator=(const ReverbNetwork&) = delete;
};

// The LFO phase line i starts at: i x 2.399963 (the golden angle) mod 2 pi.
double lineStartPhase(int32_t line);

// A new network of algorithm `algorithm` (0..9) at the rate, for the live size and shape.
ReverbNetwork buildNetwork(int32_t algorithm, double sampleRate, double size, double shape);

// Clears the network for (re)use at the live size and shape: buffers, indices and states to 0,
// line delays to their lengths, own taps to their times, shape taps off. The LFO phases are kept.
void loadNetwork(ReverbNetwork& network, double sampleRate, double size, double shape);

// Recomputes the 49 shape taps for shape s; a network without shape taps (lastShape < 0) also
// jumps its current times (x size) and gains to them.
void applyShape(ReverbNetwork& network, double shape, double sampleRate, double size);

}  // namespace ov
