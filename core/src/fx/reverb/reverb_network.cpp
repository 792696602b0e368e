/*
 * Builds and resets the memory and starting state of a reverb: two allpass chains, eight delay
 * lines and the early reflection taps of one algorithm. networkStorage adds up what a network
 * needs, buildNetwork cuts the same lengths from one block of samples and one of early frames, and
 * loadNetwork returns a built network to its start without allocating. applyShape then sets the
 * targets of a second group of taps, derived from a room shape. The sizing and the building must
 * use the same length functions, or the spans would run past their block.
 */
#include "fx/reverb/reverb_network.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"
#include "fx/reverb/reverb_algorithm.h"
#include "fx/reverb/room_shape.h"

namespace ov {
namespace {

// Line buffers hold size 2 x shape scale 1.4, the modulation excursion (<= 1.8 ms) and a margin.
constexpr double kLineRoom = 2.0 * 1.4;
constexpr double kLineSpareSeconds = 0.002 + 0.005;
constexpr double kEarlyMinimumSeconds = 0.6;
constexpr int32_t kEarlyMargin = 8;

// Rounds to the nearest sample, with 2 as the least length however short the time or low the rate.
size_t allpassLength(double ms, double rate) {
    return static_cast<size_t>(std::max(static_cast<int32_t>(std::floor(rate * ms / 1000.0 + 0.5)), 2));
}

// A 50 ms line at 48 kHz gets 0.05 x 2.8 + 0.007 = 0.147 s, about 7056 samples. The length does
// not depend on the current size or shape, so both can change without new memory.
size_t lineLength(double lineMs, double rate) {
    return static_cast<size_t>(std::ceil((lineMs / 1000.0 * kLineRoom + kLineSpareSeconds) * rate));
}

const std::vector<EarlyTap>& ownTaps(const ReverbAlgorithm& a) {
    return a.earlyTaps.empty() ? defaultEarlyTaps() : a.earlyTaps;
}

// Long enough for the latest tap of either ear, at size 2 when the taps follow the size. A last
// tap at 80 ms needs 160 ms, which is under the 0.6 s minimum, so at 48 kHz the result is 28800 +
// 8 = 28808 frames.
int32_t earlyLengthOf(const ReverbAlgorithm& a, double rate) {
    double maxMs = 0.0;
    for (const EarlyTap& t : ownTaps(a)) maxMs = std::max({maxMs, t.timeLeftMs, t.timeRightMs});
    const double f = a.earlyScalesWithSize ? 2.0 : 1.0;
    const auto fitted = static_cast<int32_t>(std::ceil(f * maxMs / 1000.0 * rate));
    const auto floor = static_cast<int32_t>(std::ceil(kEarlyMinimumSeconds * rate));
    return std::max(fitted, floor) + kEarlyMargin;
}

// Lays a chain of allpasses into the block from `used` on.
std::vector<ReverbAllpass> diffuserChain(const std::vector<double>& ms, double rate, double coefficient,
                                         std::span<double> block, size_t& used) {
    std::vector<ReverbAllpass> chain(ms.size());
    for (size_t k = 0; k < ms.size(); ++k) {
        // subspan does not check its range, so the block must hold at least the total that
        // networkStorage counts for this rate.
        const size_t length = allpassLength(ms[k], rate);
        chain[k].buffer = block.subspan(used, length);
        used += length;
        chain[k].coefficient = coefficient;
    }
    return chain;
}

// Sets the delays at once, in fractional samples, where the tank would glide to them. Size and
// shape are not clamped here; they must stay within the room that lineLength leaves.
void setLineDelays(ReverbNetwork& n, const ReverbAlgorithm& a, double rate, double size, double shape) {
    const std::array<double, 8> k = shapeLineScales(shape);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) n.lines.delay[i] = a.lineMs[i] / 1000.0 * size * k[i] * rate;
}

void setOwnTapTimes(ReverbNetwork& n, const ReverbAlgorithm& a, double size) {
    // Scaling starts from the base times on each call, so repeated size changes do not build up.
    const double s = a.earlyScalesWithSize ? size : 1.0;
    for (ReverbTap& t : n.taps) {
        t.left = t.baseLeft * s;
        t.right = t.baseRight * s;
    }
}

}  // namespace

double lineStartPhase(int32_t line) { return std::fmod(line * 2.399963, kTwoPi); }

ReverbNetworkStorage networkStorage(int32_t algorithm, double rate) {
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(std::clamp(algorithm, 0, 9))];
    ReverbNetworkStorage need;
    for (const auto* chain : {&a.diffuserMsL, &a.diffuserMsR})
        for (double ms : *chain) need.delays += allpassLength(ms, rate);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) need.delays += lineLength(a.lineMs[i], rate);
    need.earlyFrames = static_cast<size_t>(earlyLengthOf(a, rate));
    return need;
}

// Builds a network that owns its memory, by building it over local vectors and then handing them
// to it.
ReverbNetwork buildNetwork(int32_t algorithm, double rate, double size, double shape) {
    const ReverbNetworkStorage need = networkStorage(algorithm, rate);
    std::vector<double> delays(need.delays, 0.0);
    std::vector<ReverbEarlyFrame> early(need.earlyFrames);
    ReverbNetwork n = buildNetwork(algorithm, rate, size, shape, delays, early);
    // Moving a vector passes on its heap block without copying it, so the spans already cut from
    // it stay valid.
    n.ownDelays = std::move(delays);
    n.ownEarly = std::move(early);
    return n;
}

// Builds a network over the caller's memory. Both blocks must be at least as large as
// networkStorage reports for the same algorithm and rate, and must outlive the network, which
// keeps spans into them. Their contents are not cleared here; loadNetwork can do that.
ReverbNetwork buildNetwork(int32_t algorithm, double rate, double size, double shape, std::span<double> delays,
                           std::span<ReverbEarlyFrame> early) {
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(std::clamp(algorithm, 0, 9))];
    ReverbNetwork n;
    n.algorithm = std::clamp(algorithm, 0, 9);
    size_t used = 0;
    n.diffusersL = diffuserChain(a.diffuserMsL, rate, a.diffuserScale, delays, used);
    n.diffusersR = diffuserChain(a.diffuserMsR, rate, a.diffuserScale, delays, used);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) {
        const size_t length = lineLength(a.lineMs[i], rate);
        ReverbLines& lines = n.lines;
        lines.buffer[i] = delays.subspan(used, length);
        lines.length[i] = static_cast<int32_t>(length);
        used += length;
        // With the sine and cosine of its start phase stored, a line's modulation needs only
        // products with one shared oscillator in the tank, and no sine call per line.
        lines.lfoSine[i] = std::sin(lineStartPhase(i));
        lines.lfoCosine[i] = std::cos(lineStartPhase(i));
    }
    setLineDelays(n, a, rate, size, shape);

    n.earlyLength = earlyLengthOf(a, rate);
    n.early = early.first(static_cast<size_t>(n.earlyLength));

    const std::vector<EarlyTap>& own = ownTaps(a);
    n.taps.resize(own.size());
    for (size_t k = 0; k < own.size(); ++k) {
        const EarlyTap& src = own[k];
        ReverbTap& t = n.taps[k];
        t.baseLeft = src.timeLeftMs / 1000.0 * rate;
        t.baseRight = src.timeRightMs / 1000.0 * rate;
        // Taps that ignore the size sit on whole samples. The others keep their fraction, since
        // multiplying by the size would bring one back anyway.
        if (!a.earlyScalesWithSize) {
            t.baseLeft = std::floor(t.baseLeft + 0.5);
            t.baseRight = std::floor(t.baseRight + 0.5);
        }
        t.gains = {src.leftFromLeft, src.leftFromRight, src.rightFromLeft, src.rightFromRight};
        t.filterMix = src.filterMix;
    }
    // Both ears' times are set and glided by the same operations, so taps of one base time keep
    // one time.
    n.ownTapsOneTime = std::all_of(n.taps.begin(), n.taps.end(), [](const ReverbTap& t) { return t.baseLeft == t.baseRight; });
    setOwnTapTimes(n, a, size);
    return n;
}

// Takes the algorithm from the network itself, and the rate must be the one it was built for, as
// buffer lengths stay unchanged. Without clearBuffers the old samples remain in the delay memory
// while indices and filter states still restart.
void loadNetwork(ReverbNetwork& n, double rate, double size, double shape, bool clearBuffers) {
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(n.algorithm)];
    for (auto* chain : {&n.diffusersL, &n.diffusersR})
        for (ReverbAllpass& ap : *chain) {
            if (clearBuffers) std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0);
            ap.index = 0;
        }
    ReverbLines& lines = n.lines;
    if (clearBuffers)
        for (std::span<double> buffer : lines.buffer) std::fill(buffer.begin(), buffer.end(), 0.0);
    for (auto* values : {&lines.damping, &lines.crossoverLow, &lines.walk, &lines.walkTarget, &lines.walkStep})
        values->fill(0.0);
    lines.writeIndex.fill(0);
    lines.walkCountdown = 0;
    setLineDelays(n, a, rate, size, shape);
    if (clearBuffers) std::fill(n.early.begin(), n.early.end(), ReverbEarlyFrame{});
    n.earlyLow = {};
    setOwnTapTimes(n, a, size);
    for (ReverbShapeTap& t : n.shapeTaps) {
        t.left = t.right = 0.0;
        t.gains = {};
    }
    n.savedEarlyIndex = 0;
    // A negative value means that no shape has been applied yet, which makes the next applyShape
    // jump to its targets.
    n.lastShape = -1.0;
}

void applyShape(ReverbNetwork& n, double shape, double rate, double size) {
    const std::array<EarlyTap, kShapeTapCount> taps = imageSourceTaps(roomShapeAt(shape));
    const bool jump = n.lastShape < 0.0;
    for (int32_t k = 0; k < kShapeTapCount; ++k) {
        const EarlyTap& src = taps[k];
        ReverbShapeTap& t = n.shapeTaps[k];
        // The targets are kept for size 1, and only the jump below multiplies by the size. A tap
        // at 480 samples with size 1.5 has target 480 and starts at 720.
        t.targetLeft = src.timeLeftMs / 1000.0 * rate;
        t.targetRight = src.timeRightMs / 1000.0 * rate;
        t.targetGains = {src.leftFromLeft, src.leftFromRight, src.rightFromLeft, src.rightFromRight};
        t.filterMix = src.filterMix;
        // On the first call after a load there is no earlier position to glide from, so times and
        // gains start at their targets. Later calls leave the current values alone and move just
        // the targets, while filterMix changes at once.
        if (jump) {
            t.left = t.targetLeft * size;
            t.right = t.targetRight * size;
            t.gains = t.targetGains;
        }
    }
    n.lastShape = shape;
}

}  // namespace ov
