/*
 * Models a room's echoes by mirroring the cabinet in the walls of a box and turning the mirror
 * images into delay-line taps for one of two receivers. Delays and gains are relative to the
 * direct sound, which is not itself a tap. The builders keep the loudest images that fit the line
 * and scale them to unit power. One yields whole-sample taps, another tags its taps with a key,
 * and the segment builder pairs two rooms by that key so that morphRoomTaps can glide between
 * their shapes.
 */
#include "fx/cabinet/air_room.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dsp/constants.h"

namespace ov {

namespace cab_detail {
const AirRoom kAirRooms[kAirRoomCount] = {
    {{4.7, 3.6, 2.55}, {1.15, 0.9, 0.55}, {1.05, 1.95, 1.15}, 0.7, 0.21, 0.055, 2},  // TRACKING
    {{2.3, 1.9, 2.4}, {0.6, 0.5, 0.4}, {1.5, 1.4, 1.4}, 0.92, 0.21, 0.055, 2},       // TILED BATH
    {{8.5, 8.5, 8.5}, {4.25, 2.0, 0.5}, {4.25, 6.5, 8.0}, 0.94, 0.21, 0.055, 2},     // CISTERN
    {{30.0, 18.0, 9.0}, {6.0, 4.0, 0.5}, {9.0, 11.0, 1.6}, 0.74, 0.21, 0.055, 2},    // WAREHOUSE
    {{64.0, 3.2, 3.0}, {3.0, 1.6, 0.5}, {59.0, 1.6, 1.4}, 0.74, 0.21, 0.055, 2},     // TUNNEL
};
const char* const kAirRoomNames[kAirRoomCount] = {"TRACKING", "TILED BATH", "CISTERN", "WAREHOUSE", "TUNNEL"};
}  // namespace cab_detail

namespace {

// A mirror image of the cabinet: delay in samples after the direct sound, gain relative to it, and
// higherOrder set to 1 for more than one wall bounce. The key depends on the lattice position
// alone, so the same reflection has the same key in rooms of different size.
struct Image {
    int32_t key;
    double delay;
    float gain;
    int32_t higherOrder;
};

// Every image up to the room's lattice extent for the receiver, the direct sound left out.
std::vector<Image> images(const AirRoom& room, int32_t receiver, double rate, int32_t extent) {
    // The two receivers sit on opposite sides of the microphone point, which gives them different
    // path lengths and so different taps.
    const double sign = receiver == 0 ? -1.0 : 1.0;
    const double rx[3] = {room.mic[0] + sign * room.pairHalf, room.mic[1] + sign * room.stagger, room.mic[2]};
    auto distance = [&](const double p[3]) {
        return std::sqrt((p[0] - rx[0]) * (p[0] - rx[0]) + (p[1] - rx[1]) * (p[1] - rx[1]) + (p[2] - rx[2]) * (p[2] - rx[2]));
    };
    // The 0.05 floor keeps the gain ratio bounded when the microphone sits on the cabinet.
    const double direct = std::max(distance(room.cab), 0.05);
    std::vector<Image> out;
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t pv[3] = {p & 1, (p >> 1) & 1, (p >> 2) & 1};
        for (int32_t mx = -extent; mx <= extent; ++mx)
            for (int32_t my = -extent; my <= extent; ++my)
                for (int32_t mz = -extent; mz <= extent; ++mz) {
                    const int32_t m[3] = {mx, my, mz};
                    int32_t order = 0;
                    double pos[3];
                    for (int32_t a = 0; a < 3; ++a) {
                        // Counts wall bounces along this axis. With a 4.7 wide room and the
                        // cabinet at 1.15, pv 1 and m 1 give one bounce and the position 2 * 4.7 -
                        // 1.15 = 8.25, the mirror image in the far wall; pv 1 and m 0 give -1.15,
                        // the near one.
                        order += std::abs(m[a] - pv[a]) + std::abs(m[a]);
                        pos[a] = (1 - 2 * pv[a]) * room.cab[a] + 2.0 * m[a] * room.dims[a];
                    }
                    if (order == 0) continue;
                    const double path = distance(pos);
                    // Three mirror bits, then four bits per axis index, so keys are unique only
                    // while the indices stay within -8..7.
                    const int32_t key = pv[0] | pv[1] << 1 | pv[2] << 2 | (mx + 8) << 3 | (my + 8) << 7 | (mz + 8) << 11;
                    out.push_back({key, (path - direct) / kSpeedOfSound * rate,
                                   static_cast<float>(std::pow(room.reflect, order) * direct / std::max(path, 0.05)),
                                   order > 1 ? 1 : 0});
                }
    }
    return out;
}

}  // namespace

int32_t airRoomLineLength(double rate) {
    // Room for the longest delay plus drift on both sides, rounded up to a power of two. At 48000
    // Hz the drift part adds 2 * 32 + 6 = 70 samples.
    const auto need = static_cast<int64_t>(std::ceil(kAirMaxDelaySec * rate)) + 2 * static_cast<int64_t>(std::ceil(airDriftGuard(rate))) + 6;
    int32_t length = 256;
    while (length < need) length <<= 1;
    return length;
}

double airDriftGuard(double rate) { return 32.0 * rate / 48000.0; }

int32_t airTapGuard(double rate) { return static_cast<int32_t>(std::ceil(airDriftGuard(rate))) + 2; }

// Scales the gains so that their squares sum to 1: 3 and 4 become 0.6 and 0.8. Near-silent input
// gives zeros rather than a division by almost nothing.
void normaliseTapPower(float* gains, int32_t n) {
    double power = 0.0;
    for (int32_t k = 0; k < n; ++k) power += static_cast<double>(gains[k]) * gains[k];
    const double scale = power > 1e-12 ? 1.0 / std::sqrt(power) : 0.0;
    for (int32_t k = 0; k < n; ++k) gains[k] = static_cast<float>(gains[k] * scale);
}

int32_t buildAirTaps(const AirRoom& room, int32_t receiver, double rate, int32_t lineLength, int32_t guard,
                     AirTap out[kAirMaxTaps], int32_t& firstOrder) {
    std::vector<AirTap> kept;
    for (const Image& i : images(room, receiver, rate, std::max(1, room.extent))) {
        const auto j = static_cast<int32_t>(std::lround(i.delay));
        // A tap needs guard samples of free line on both sides, so that drift cannot carry it off
        // either end.
        if (j > guard && j < lineLength - guard) kept.push_back({j, i.gain, i.higherOrder});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const AirTap& a, const AirTap& b) { return a.gain > b.gain; });
    const auto n = static_cast<int32_t>(std::min<size_t>(kept.size(), kAirMaxTaps));
    kept.resize(static_cast<size_t>(n));
    float gains[kAirMaxTaps];
    for (int32_t k = 0; k < n; ++k) gains[k] = kept[static_cast<size_t>(k)].gain;
    normaliseTapPower(gains, n);
    for (int32_t k = 0; k < n; ++k) kept[static_cast<size_t>(k)].gain = gains[k];
    // The selection went by loudness; the output puts single bounces first, each group by delay,
    // so firstOrder marks where the higher orders begin.
    std::stable_sort(kept.begin(), kept.end(), [](const AirTap& a, const AirTap& b) {
        return a.higherOrder != b.higherOrder ? a.higherOrder < b.higherOrder : a.delay < b.delay;
    });
    firstOrder = 0;
    for (int32_t k = 0; k < n; ++k) {
        out[k] = kept[static_cast<size_t>(k)];
        firstOrder += out[k].higherOrder == 0;
    }
    return n;
}

int32_t buildKeyedAirTaps(const AirRoom& room, int32_t receiver, double rate, int32_t window, int32_t guard,
                          bool exact, KeyedAirTap out[kAirMaxTaps], int32_t& firstOrder) {
    std::vector<KeyedAirTap> kept;
    // The upper limit of 7 keeps the lattice indices within the key's four bits.
    for (const Image& i : images(room, receiver, rate, std::clamp(room.extent, 1, 7))) {
        const auto j = static_cast<int32_t>(std::lround(i.delay));
        if (j > guard && j < window - guard) kept.push_back({i.key, exact ? j : i.delay, i.gain, i.higherOrder});
    }
    // Ties in gain fall back to the key, so which taps survive the cut does not depend on how the
    // sort treats equals.
    std::sort(kept.begin(), kept.end(), [](const KeyedAirTap& a, const KeyedAirTap& b) {
        return a.gain != b.gain ? a.gain > b.gain : a.key < b.key;
    });
    const auto n = static_cast<int32_t>(std::min<size_t>(kept.size(), kAirMaxTaps));
    float gains[kAirMaxTaps];
    for (int32_t k = 0; k < n; ++k) gains[k] = kept[static_cast<size_t>(k)].gain;
    normaliseTapPower(gains, n);
    firstOrder = 0;
    for (int32_t k = 0; k < n; ++k) {
        out[k] = kept[static_cast<size_t>(k)];
        out[k].gain = gains[k];
        firstOrder += out[k].higherOrder == 0;
    }
    return n;
}

int32_t buildRoomShapeSegment(const AirRoom& a, const AirRoom& b, int32_t receiver, double rate, int32_t window,
                              int32_t guard, bool exact, RoomShapeSlot out[kRoomShapeSlots], int32_t& firstOrder) {
    KeyedAirTap ta[kAirMaxTaps], tb[kAirMaxTaps];
    int32_t fa = 0, fb = 0;
    const int32_t na = buildKeyedAirTaps(a, receiver, rate, window, guard, exact, ta, fa);
    const int32_t nb = buildKeyedAirTaps(b, receiver, rate, window, guard, false, tb, fb);
    std::vector<RoomShapeSlot> slots;
    for (int32_t k = 0; k < na; ++k) slots.push_back({ta[k].key, ta[k].delay, ta[k].delay, ta[k].gain, 0.0f, ta[k].higherOrder});
    for (int32_t k = 0; k < nb; ++k) {
        // An image found in both rooms shares one slot and glides from one delay to the other. An
        // image found in one room keeps its delay at both ends and has zero gain at the other, so
        // it fades in place.
        auto it = std::find_if(slots.begin(), slots.end(), [&](const RoomShapeSlot& s) { return s.key == tb[k].key; });
        if (it != slots.end()) {
            it->delayB = tb[k].delay;
            it->gainB = tb[k].gain;
        } else {
            slots.push_back({tb[k].key, tb[k].delay, tb[k].delay, 0.0f, tb[k].gain, tb[k].higherOrder});
        }
    }
    // The order does not depend on the morph position, so a slot index means the same reflection
    // during the whole glide.
    std::sort(slots.begin(), slots.end(), [](const RoomShapeSlot& x, const RoomShapeSlot& y) {
        return x.higherOrder != y.higherOrder ? x.higherOrder < y.higherOrder : x.key < y.key;
    });
    const auto n = static_cast<int32_t>(std::min<size_t>(slots.size(), kRoomShapeSlots));
    firstOrder = 0;
    for (int32_t k = 0; k < n; ++k) {
        out[k] = slots[static_cast<size_t>(k)];
        firstOrder += out[k].higherOrder == 0;
    }
    return n;
}

void morphRoomTaps(const RoomShapeSlot* slots, int32_t n, double u, float* delays, float* gains) {
    for (int32_t k = 0; k < n; ++k) {
        const RoomShapeSlot& s = slots[k];
        delays[k] = static_cast<float>(s.delayA + (s.delayB - s.delayA) * u);
        gains[k] = static_cast<float>(s.gainA + (static_cast<double>(s.gainB) - s.gainA) * u);
    }
    // Blending two unit-power sets loses power: halfway between two unrelated single taps both
    // gains are 0.5, and this raises them to about 0.707.
    normaliseTapPower(gains, n);
}

}  // namespace ov
