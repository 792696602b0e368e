/*
 * Builds early reflection taps for a two-eared listener in a box-shaped room. forEachImage walks
 * mirrored copies of the source and turns each into a tap with two arrival times, four left/right
 * gains and a filter amount. imageSourceTaps adds one tap per reflector for a given shape, while
 * the fixed room's images are sorted by arrival and cut to the earliest. Both finished sets go
 * through normalise last, so they share one target level.
 */
#include "fx/reverb/image_source_taps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ov {
namespace {

// The fixed room of the "ROOM" algorithm's early set: the studio, ears at x 5.06 and 5.24.
constexpr double kRealLength = 7.4, kRealWidth = 5.8, kRealHeight = 3.2;
constexpr RoomPoint kRealSource{2.15, 1.55, 1.35};
constexpr RoomPoint kRealListener{5.15, 4.05, 1.28};
constexpr double kRealReflectivity = 0.73;

// Reached by the louder ear as a root of summed squares; the sum itself ends at 0.58 squared,
// 0.3364.
constexpr double kTargetEnergy = 0.58;

double distance(double dx, double dy, double dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

double mirrored(int32_t index, double extent, double at) {
    return 2.0 * index * extent + ((index % 2 != 0) ? -at : at);
}

// Walks e = -2..2, i = -2..2, j = -1..1 (that nesting) and hands every image of order 1..maxOrder
// to `emit` as a tap.
template <typename Emit>
void forEachImage(double length, double width, double height, const RoomPoint& source, const RoomPoint& listener,
                  double reflectivity, int32_t maxOrder, Emit emit) {
    for (int32_t e = -2; e <= 2; ++e)
        for (int32_t i = -2; i <= 2; ++i)
            for (int32_t j = -1; j <= 1; ++j) {
                // The order is the sum of the three index sizes. Order 0, the direct sound, is
                // left out; a limit of 3 admits 46 images and a limit of 4 admits 66.
                const int32_t n = std::abs(e) + std::abs(i) + std::abs(j);
                if (n == 0 || n > maxOrder) continue;
                const double x = mirrored(e, length, source.x);
                const double y = mirrored(i, width, source.y);
                const double z = mirrored(j, height, source.z);
                const double dy = y - listener.y;
                const double dz = z - listener.z;
                const double dL = distance(x - (listener.x - kEarOffset), dy, dz);
                const double dR = distance(x - (listener.x + kEarOffset), dy, dz);
                const double g = std::pow(reflectivity, n);
                // The share taken from the opposite channel: 0.205 at order 1 and 0.34 at order 4,
                // so higher orders are less one-sided.
                const double cross = std::min(0.16 + 0.045 * n, 0.38);
                EarlyTap t;
                t.timeLeftMs = dL / kSpeedOfSound * 1000.0;
                t.timeRightMs = dR / kSpeedOfSound * 1000.0;
                // Gain falls as one over distance, but a path shorter than 1 counts as 1, so a
                // very near image cannot blow up.
                t.leftFromLeft = (1.0 - cross) * g / std::max(dL, 1.0);
                t.leftFromRight = cross * g / std::max(dL, 1.0);
                t.rightFromLeft = cross * g / std::max(dR, 1.0);
                t.rightFromRight = (1.0 - cross) * g / std::max(dR, 1.0);
                t.filterMix = std::min((t.timeLeftMs + t.timeRightMs) * 0.0025 + 0.14 * n + 0.1, 0.82);
                emit(t);
            }
}

// Every gain x 0.58 / sqrt(max(left energy, right energy, 1e-12)).
template <typename Taps>
void normalise(Taps& taps) {
    double left = 0.0, right = 0.0;
    for (const EarlyTap& t : taps) {
        left += t.leftFromLeft * t.leftFromLeft + t.leftFromRight * t.leftFromRight;
        right += t.rightFromLeft * t.rightFromLeft + t.rightFromRight * t.rightFromRight;
    }
    // One factor for both ears keeps their balance: energies 0.25 and 0.16 give 0.58 / 0.5 = 1.16.
    // The floor avoids a division by zero when the taps are all silent.
    const double k = kTargetEnergy / std::sqrt(std::max({left, right, 1e-12}));
    for (EarlyTap& t : taps) {
        t.leftFromLeft *= k;
        t.leftFromRight *= k;
        t.rightFromLeft *= k;
        t.rightFromRight *= k;
    }
}

}  // namespace

std::array<EarlyTap, kShapeTapCount> imageSourceTaps(const RoomShape& room) {
    std::array<EarlyTap, kShapeTapCount> taps{};
    int32_t count = 0;
    // These 46 images come first and the reflectors follow through the same count, so
    // kShapeTapCount must cover 46 plus the number of reflectors.
    forEachImage(room.length, room.width, room.height, room.source, room.listener, room.reflectivity, 3,
                 [&](const EarlyTap& t) { taps[count++] = t; });
    // The reflectors: one bounce off a small object, mostly to the near ear.
    const RoomPoint& s = room.source;
    const RoomPoint& l = room.listener;
    for (const RoomReflector& r : room.reflectors) {
        const double toReflector = distance(s.x - r.x, s.y - r.y, s.z - r.z);
        const double pathL = toReflector + distance(r.x - (l.x - kEarOffset), r.y - l.y, r.z - l.z);
        const double pathR = toReflector + distance(r.x - (l.x + kEarOffset), r.y - l.y, r.z - l.z);
        const double gL = r.gain * room.reflectivity / std::max(pathL, 1.0);
        const double gR = r.gain * room.reflectivity / std::max(pathR, 1.0);
        EarlyTap t;
        t.timeLeftMs = pathL / kSpeedOfSound * 1000.0;
        t.timeRightMs = pathR / kSpeedOfSound * 1000.0;
        // These are the image formula's values at order 1: cross is 0.16 + 0.045 = 0.205, and the
        // 0.24 below is 0.14 + 0.1.
        t.leftFromLeft = 0.795 * gL;
        t.leftFromRight = 0.205 * gL;
        t.rightFromLeft = 0.205 * gR;
        t.rightFromRight = 0.795 * gR;
        t.filterMix = std::min((t.timeLeftMs + t.timeRightMs) * 0.0025 + 0.24, 0.82);
        taps[count++] = t;
    }
    normalise(taps);
    return taps;
}

std::vector<EarlyTap> realRoomImages() {
    std::vector<EarlyTap> images;
    forEachImage(kRealLength, kRealWidth, kRealHeight, kRealSource, kRealListener, kRealReflectivity, 4,
                 [&](const EarlyTap& t) { images.push_back(t); });
    // Sorts by the sum of both arrival times; ties stay in walk order, which settles which taps
    // survive the cut in realRoomTaps.
    std::stable_sort(images.begin(), images.end(), [](const EarlyTap& a, const EarlyTap& b) {
        return a.timeLeftMs + a.timeRightMs < b.timeLeftMs + b.timeRightMs;
    });
    return images;
}

std::vector<EarlyTap> realRoomTaps() {
    std::vector<EarlyTap> taps = realRoomImages();
    // Cutting before normalising makes the target hold for the kept taps alone. The min stops
    // resize from padding a short list with default taps.
    taps.resize(std::min<size_t>(taps.size(), kRealRoomTapCount));
    normalise(taps);
    return taps;
}

}  // namespace ov
