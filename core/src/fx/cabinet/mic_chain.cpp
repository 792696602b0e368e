/*
 * Turns a microphone model, a position across the cone and a distance into a short list of filters
 * plus a gain. micPlacement() does the geometry and yields frequencies, an angle and levels;
 * buildMicChain() designs the sections from them and adds the model's own voicing. Sections with
 * next to no effect are left out, so the chain varies in length, and a role travels with each
 * section so that MicSlots::load() can put it in a fixed slot.
 */
#include "fx/cabinet/mic_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"

namespace ov {
namespace {

constexpr double kClosestM = 0.0508;           // 2 inches; 6 x that at distance 1
constexpr double kAxisOffsetSquared = 0.023225759999999995;  // a point 0.1524 m off the axis
constexpr double kClosestRadiusSquared = 0.025806399999999993;  // that point's distance, closest
constexpr double kOffAxisRad = std::numbers::pi / 4.0;
constexpr double kProximity[kMicModels] = {0.5, 0.5, 0.5, 1.0};  // the RIBBON is a figure of eight
// One radius fewer than levels: positions 0 to 3 move outwards, while position 4 stays at 0.09 m
// and differs by its angle.
constexpr double kPositionRadiusM[4] = {0.0, 0.03, 0.06, 0.09};
constexpr double kPositionLevelDb[5] = {0.0, -0.5, -1.5, -3.0, -1.0};

enum class MicSectionKind { None, Peak, HighShelf, Lowpass, Highpass };

// HighShelf reads no q, and Lowpass and Highpass read no gainDb, so the table holds 0.0 there.
struct MicSection {
    MicSectionKind kind = MicSectionKind::None;
    double freqHz = 0.0;
    double q = 0.0;
    double gainDb = 0.0;
};

// Each microphone's own voicing (the STOCK microphone is flat).
constexpr MicSection kVoicing[kMicModels][3] = {
    {},
    {{MicSectionKind::Highpass, 122.0, 0.707, 0.0},
     {MicSectionKind::Peak, 400.0, 0.7, -0.9},
     {MicSectionKind::Peak, 6000.0, 1.0, 6.0}},
    {{MicSectionKind::Highpass, 41.0, 0.707, 0.0}, {MicSectionKind::HighShelf, 5600.0, 0.0, 4.2}, {}},
    {{MicSectionKind::Peak, 45.0, 1.4, 3.0},
     {MicSectionKind::Peak, 600.0, 1.4, -1.6},
     {MicSectionKind::Peak, 3400.0, 0.9, 2.7}},
};

void append(MicChain& chain, const BiquadCoefficients& c, int32_t role) {
    if (chain.count >= kMaxMicSlots) return;
    chain.biquads[chain.count] = c;
    chain.roles[chain.count] = role;
    ++chain.count;
}

}  // namespace

MicPlacement micPlacement(int32_t mic, double position, double distance) {
    MicPlacement out;
    const int32_t model = std::clamp(mic, 0, kMicModels - 1);
    // NaN is tested first because std::clamp would pass it on; for the position it would then
    // reach the cast to int32_t.
    const double dist = std::isnan(distance) ? 0.0 : std::clamp(distance, 0.0, 1.0);
    const double r0 = kClosestM * std::pow(6.0, dist);
    const double radius = std::sqrt(r0 * r0 + kAxisOffsetSquared);
    const double p = kProximity[model];
    out.proximityHz = std::max(20.0, p * kSpeedOfSound / (2.0 * std::numbers::pi * std::max(radius, 0.01)));
    // 0 dB at the closest distance and falling from there: at distance 1 the radius is
    // sqrt(0.3048^2 + 0.1524^2) = 0.341 m against 0.161 m, which gives -6.5 dB.
    out.proximityDb = p > 0.0 ? 20.0 * std::log10(std::sqrt(kClosestRadiusSquared) / std::max(radius, 1e-6)) : 0.0;

    const double x = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 4.0);
    // The cap puts position 4 at the end of the last segment, with f = 1. Position 1.5 gives z = 1
    // and f = 0.5, so 0.045 m and -1 dB.
    const int32_t z = std::min(static_cast<int32_t>(std::floor(x)), 3);
    const double f = x - z;
    const double reach = std::max(r0 + 0.03, 0.001);
    if (z < 3) {
        const double radiusM = kPositionRadiusM[z] + (kPositionRadiusM[z + 1] - kPositionRadiusM[z]) * f;
        out.levelDb = kPositionLevelDb[z] + (kPositionLevelDb[z + 1] - kPositionLevelDb[z]) * f;
        out.angleRad = radiusM > 0.0 ? std::atan(radiusM / reach) : 0.0;
    } else {
        // From Cone Edge to Off-Axis the microphone stays at the cone's edge and turns.
        const double edge = std::atan(kPositionRadiusM[3] / reach);
        out.angleRad = f <= 0.0 ? edge : (f >= 1.0 ? kOffAxisRad : edge + (kOffAxisRad - edge) * f);
        out.levelDb = f <= 0.0 ? -3.0 : (f >= 1.0 ? -1.0 : 2.0 * f - 3.0);
    }
    // On the axis the sine is 0, so no corner is worked out; buildMicChain() tests the same 1e-6
    // before it reads offAxisHz.
    if (out.angleRad > 1e-6) out.offAxisHz = 540.568 / (std::sin(out.angleRad) * 0.21991148575128555);
    return out;
}

MicChain buildMicChain(int32_t mic, double position, double distance, double rate) {
    const int32_t model = std::clamp(mic, 0, kMicModels - 1);
    const MicPlacement place = micPlacement(model, position, distance);
    MicChain chain;
    if (std::fabs(place.proximityDb) > 0.01)
        append(chain, designLowShelf(place.proximityHz, place.proximityDb, rate), kMicProximityRole);
    if (place.angleRad > 1e-6 && 0.45 * rate > place.offAxisHz)
        append(chain, designLowpass(place.offAxisHz, 0.707, rate), kMicOffAxisRole);
    const bool levelled = std::fabs(place.levelDb) > 0.01;
    if (levelled) chain.gain = std::pow(10.0, place.levelDb / 20.0);
    for (int32_t k = 0; k < 3; ++k) {
        const MicSection& s = kVoicing[model][k];
        // Counted from the table column, not from chain.count, so a section keeps its role when an
        // earlier one is left out, and MicSlots keeps its filter state.
        const int32_t role = kMicVoicingRole + k;
        switch (s.kind) {
            case MicSectionKind::Peak:
                if (std::fabs(s.gainDb) >= 0.01) append(chain, designPeak(s.freqHz, s.q, s.gainDb, rate), role);
                break;
            case MicSectionKind::HighShelf:
                append(chain, designHighShelf(s.freqHz, s.gainDb, rate), role);
                break;
            case MicSectionKind::Lowpass:
                append(chain, designLowpass(s.freqHz, s.q, rate), role);
                break;
            case MicSectionKind::Highpass:
                append(chain, designHighpass(s.freqHz, s.q, rate), role);
                break;
            case MicSectionKind::None:
                break;
        }
    }
    chain.identity = chain.count == 0 && !levelled;
    return chain;
}

}  // namespace ov
