#pragma once
// ov::ReverbNetwork: the delay network of one reverb algorithm inside an engine: two allpass
// diffuser chains, eight tank lines (each with its modulation, damping and crossover state),
// the early-reflection buffers with the algorithm's own taps, and the 49 taps of the modelled
// room (room_shape.h, image_source_taps.h).
//
// Built once per algorithm when its engine is built; loadNetwork and applyShape only write into
// memory that exists. Lines are sized for size 2 and a shape scale of 1.4 plus the modulation
// excursion, so size and shape glide without reallocation; the early buffers hold at least 0.6 s,
// which covers every room's latest reflection at size 2.
//
// The delay memories (lines, allpasses, early frames) are views into a storage block. A network
// built alone owns its block; the ten networks of an engine share one block sized for the
// largest of them, since only the running network is ever read or written and a network that
// starts running is cleared first (an algorithm change starts the new network empty).
// Memory: sum of lineMs x 2.8 + 56 ms per algorithm, plus four early channels; about 1.3 MB of
// doubles per second of line per 48 kHz (see bench/bench_reverb.cpp for whole engines).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fx/reverb/image_source_taps.h"

namespace ov {

struct ReverbAllpass {
    std::span<double> buffer;
    int32_t index = 0;
    double coefficient = 0.0;
};

// The eight tank lines, one array per quantity, so that vector code steps them as lanes.
struct ReverbLines {
    static constexpr int32_t kCount = 8;
    std::array<std::span<double>, kCount> buffer;
    alignas(32) std::array<double, kCount> delay{};  // samples; glides toward the target length
    alignas(32) std::array<double, kCount> damping{};       // in-loop damping state
    alignas(32) std::array<double, kCount> crossoverLow{};  // low band of the two-band decay
    // Sine and cosine of each line's LFO offset (lineStartPhase): line i's LFO is
    // sin(offset i + the network's lfoPhase).
    alignas(32) std::array<double, kCount> lfoSine{};
    alignas(32) std::array<double, kCount> lfoCosine{};
    alignas(32) std::array<double, kCount> walk{};  // random walk value, target and per-sample step
    alignas(32) std::array<double, kCount> walkTarget{};
    alignas(32) std::array<double, kCount> walkStep{};
    alignas(16) std::array<int32_t, kCount> writeIndex{};
    alignas(16) std::array<int32_t, kCount> length{};  // of each buffer
    // Samples to the next walk targets. Every line draws a new target on the same sample (they
    // are cleared together and count alike), so one count serves all eight.
    int32_t walkCountdown = 0;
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

// How a list of taps moves under its glides: Gliding; Still, when every glide step gives its
// value back to the bit (at the target, or so near it that the step rounds away), so the taps
// stay as they are until a target or a value is set; Whole, still with every time a whole
// number of samples.
enum class TapMotion : uint8_t { Gliding, Still, Whole };

struct ReverbNetwork {
    static constexpr int32_t kLines = 8;

    int32_t algorithm = 0;
    std::vector<ReverbAllpass> diffusersL;
    std::vector<ReverbAllpass> diffusersR;
    ReverbLines lines;
    double lfoPhase = 0.0;  // radians, the phase every line's LFO adds to its offset
    int32_t earlyLength = 0;
    std::span<ReverbEarlyFrame> early;
    std::array<double, 2> earlyLow{};  // the filtered copies' one-pole states (left, right)
    int32_t savedEarlyIndex = 0;              // the early write position while not running
    std::vector<ReverbTap> taps;
    bool ownTapsOneTime = false;  // every own tap's left and right times are equal (and stay so)
    // How the own and the shape taps move (found by the engine, see TapMotion).
    TapMotion ownTapMotion = TapMotion::Gliding;
    TapMotion shapeTapMotion = TapMotion::Gliding;
    std::array<ReverbShapeTap, kShapeTapCount> shapeTaps{};
    double lastShape = -1.0;  // the shape the shape taps were computed for; -1 none
    // The network's own storage when it was built alone (empty inside an engine). Moving a
    // network keeps its views valid: a moved vector keeps its block.
    std::vector<double> ownDelays;
    std::vector<ReverbEarlyFrame> ownEarly;

    ReverbNetwork() = default;
    ReverbNetwork(ReverbNetwork&&) = default;
    ReverbNetwork& operator=(ReverbNetwork&&) = default;
    ReverbNetwork(const ReverbNetwork&) = delete;
    ReverbNetwork& operator=(const ReverbNetwork&) = delete;
};

// The LFO phase offset of line i: i x 2.399963 (the golden angle) mod 2 pi.
double lineStartPhase(int32_t line);

// The storage a network of the algorithm needs at the rate: doubles for the lines and
// allpasses, and early frames.
struct ReverbNetworkStorage {
    std::size_t delays = 0;
    std::size_t earlyFrames = 0;
};
ReverbNetworkStorage networkStorage(int32_t algorithm, double sampleRate);

// A new network of algorithm `algorithm` (0..9) at the rate, for the live size and shape, with
// storage of its own (zeroed).
ReverbNetwork buildNetwork(int32_t algorithm, double sampleRate, double size, double shape);
// The same network with its delay memories at the start of shared blocks of at least
// networkStorage(algorithm, sampleRate) entries; the blocks are not written.
ReverbNetwork buildNetwork(int32_t algorithm, double sampleRate, double size, double shape, std::span<double> delays,
                           std::span<ReverbEarlyFrame> early);

// Clears the network for (re)use at the live size and shape: buffers, indices and states to 0,
// line delays to their lengths, own taps to their times, shape taps off. The LFO phase is kept.
// clearBuffers false leaves the delay memories as they are (for a caller that has just cleared
// a whole shared block).
void loadNetwork(ReverbNetwork& network, double sampleRate, double size, double shape, bool clearBuffers = true);

// Recomputes the 49 shape taps for shape s; a network without shape taps (lastShape < 0) also
// jumps its current times (x size) and gains to them.
void applyShape(ReverbNetwork& network, double shape, double sampleRate, double size);

}  // namespace ov
