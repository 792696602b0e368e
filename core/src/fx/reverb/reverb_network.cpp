#include "fx/reverb/reverb_network.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/reverb/reverb_algorithm.h"
#include "fx/reverb/room_shape.h"

namespace ov {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Line buffers hold size 2 x shape scale 1.4, the modulation excursion (<= 1.8 ms) and a margin.
constexpr double kLineRoom = 2.0 * 1.4;
constexpr double kLineSpareSeconds = 0.002 + 0.005;
constexpr double kEarlyMinimumSeconds = 0.6;
constexpr int32_t kEarlyMargin = 8;

std::vector<ReverbAllpass> diffuserChain(const std::vector<double>& ms, double rate, double coefficient) {
    std::vector<ReverbAllpass> chain(ms.size());
    for (size_t k = 0; k < ms.size(); ++k) {
        const auto length = static_cast<int32_t>(std::floor(rate * ms[k] / 1000.0 + 0.5));
        chain[k].buffer.assign(static_cast<size_t>(std::max(length, 2)), 0.0);
        chain[k].coefficient = coefficient;
    }
    return chain;
}

const std::vector<EarlyTap>& ownTaps(const ReverbAlgorithm& a) {
    return a.earlyTaps.empty() ? defaultEarlyTaps() : a.earlyTaps;
}

void setLineDelays(ReverbNetwork& n, const ReverbAlgorithm& a, double rate, double size, double shape) {
    const std::array<double, 8> k = shapeLineScales(shape);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) n.lines[i].delay = a.lineMs[i] / 1000.0 * size * k[i] * rate;
}

void setOwnTapTimes(ReverbNetwork& n, const ReverbAlgorithm& a, double size) {
    const double s = a.earlyScalesWithSize ? size : 1.0;
    for (ReverbTap& t : n.taps) {
        t.left = t.baseLeft * s;
        t.right = t.baseRight * s;
    }
}

}  // namespace

double lineStartPhase(int32_t line) { return std::fmod(line * 2.399963, kTwoPi); }

ReverbNetwork buildNetwork(int32_t algorithm, double rate, double size, double shape) {
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(std::clamp(algorithm, 0, 9))];
    ReverbNetwork n;
    n.algorithm = std::clamp(algorithm, 0, 9);
    n.diffusersL = diffuserChain(a.diffuserMsL, rate, a.diffuserScale);
    n.diffusersR = diffuserChain(a.diffuserMsR, rate, a.diffuserScale);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) {
        const double seconds = a.lineMs[i] / 1000.0;
        const auto length = static_cast<size_t>(std::ceil((seconds * kLineRoom + kLineSpareSeconds) * rate));
        ReverbLine& line = n.lines[i];
        line.buffer.assign(length, 0.0);
        line.lfoPhase = lineStartPhase(i);
    }
    setLineDelays(n, a, rate, size, shape);

    const std::vector<EarlyTap>& own = ownTaps(a);
    double maxMs = 0.0;
    for (const EarlyTap& t : own) maxMs = std::max({maxMs, t.timeLeftMs, t.timeRightMs});
    const double f = a.earlyScalesWithSize ? 2.0 : 1.0;
    const auto fitted = static_cast<int32_t>(std::ceil(f * maxMs / 1000.0 * rate));
    const auto floor = static_cast<int32_t>(std::ceil(kEarlyMinimumSeconds * rate));
    n.earlyLength = std::max(fitted, floor) + kEarlyMargin;
    n.early.assign(static_cast<size_t>(n.earlyLength), ReverbEarlyFrame{});

    n.taps.resize(own.size());
    for (size_t k = 0; k < own.size(); ++k) {
        const EarlyTap& src = own[k];
        ReverbTap& t = n.taps[k];
        t.baseLeft = src.timeLeftMs / 1000.0 * rate;
        t.baseRight = src.timeRightMs / 1000.0 * rate;
        if (!a.earlyScalesWithSize) {
            t.baseLeft = std::floor(t.baseLeft + 0.5);
            t.baseRight = std::floor(t.baseRight + 0.5);
        }
        t.gains = {src.leftFromLeft, src.leftFromRight, src.rightFromLeft, src.rightFromRight};
        t.filterMix = src.filterMix;
    }
    setOwnTapTimes(n, a, size);
    return n;
}

void loadNetwork(ReverbNetwork& n, double rate, double size, double shape) {
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(n.algorithm)];
    for (auto* chain : {&n.diffusersL, &n.diffusersR})
        for (ReverbAllpass& ap : *chain) {
            std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0);
            ap.index = 0;
        }
    for (ReverbLine& line : n.lines) {
        std::fill(line.buffer.begin(), line.buffer.end(), 0.0);
        line.writeIndex = 0;
        line.damping = line.crossoverLow = 0.0;
        line.walk = line.walkTarget = line.walkStep = 0.0;
        line.walkCountdown = 0;
    }
    setLineDelays(n, a, rate, size, shape);
    std::fill(n.early.begin(), n.early.end(), ReverbEarlyFrame{});
    n.earlyLowL = n.earlyLowR = 0.0;
    setOwnTapTimes(n, a, size);
    for (ReverbShapeTap& t : n.shapeTaps) {
        t.left = t.right = 0.0;
        t.gains = {};
    }
    n.savedEarlyIndex = 0;
    n.lastShape = -1.0;
}

void applyShape(ReverbNetwork& n, double shape, double rate, double size) {
    const std::array<EarlyTap, kShapeTapCount> taps = imageSourceTaps(roomShapeAt(shape));
    const bool jump = n.lastShape < 0.0;
    for (int32_t k = 0; k < kShapeTapCount; ++k) {
        const EarlyTap& src = taps[k];
        ReverbShapeTap& t = n.shapeTaps[k];
        t.targetLeft = src.timeLeftMs / 1000.0 * rate;
        t.targetRight = src.timeRightMs / 1000.0 * rate;
        t.targetGains = {src.leftFromLeft, src.leftFromRight, src.rightFromLeft, src.rightFromRight};
        t.filterMix = src.filterMix;
        if (jump) {
            t.left = t.targetLeft * size;
            t.right = t.targetRight * size;
            t.gains = t.targetGains;
        }
    }
    n.lastShape = shape;
}

}  // namespace ov
