#pragma once
// The reverb's ten algorithms ("HALL" .. "ROOM", the choices of plate_velm_mode): per algorithm
// the nominal lengths of the eight tank lines, the two allpass diffuser chains, how the loop is
// damped, quantised and modulated, its envelope (none, gate, reverse), its decay shaping and its
// early reflections. The records are data (reverb_algorithm_table.cpp); reverbAlgorithms()
// builds the shared table once, on first use (thread-safe), including algorithm 9's early set,
// which the image method computes. Every engine reads the same table; nothing here runs per
// sample.
#include <array>
#include <cstdint>
#include <vector>

namespace ov {

// One early reflection in source form: arrival at each ear in ms, the gain of each input
// channel into each ear, and how much of it comes from the low-passed input (0 raw, 1 filtered).
struct EarlyTap {
    double timeLeftMs = 0.0;
    double timeRightMs = 0.0;
    double leftFromLeft = 0.0;
    double leftFromRight = 0.0;
    double rightFromLeft = 0.0;
    double rightFromRight = 0.0;
    double filterMix = 0.0;
};

struct ReverbAlgorithm {
    static constexpr int32_t kLines = 8;
    static constexpr int32_t kEnvelopeNone = 0, kEnvelopeGate = 1, kEnvelopeReverse = 2;

    const char* name = "";
    std::array<double, kLines> lineMs{};   // nominal tank line lengths
    std::vector<double> diffuserMsL;       // allpass lengths, left chain, in order
    std::vector<double> diffuserMsR;
    double diffuserScale = 1.0;            // multiplies the allpass coefficient
    double dampingScale = 1.0;             // damping pole = max(floor, damping x 0.75 x scale), <= 0.95
    double dampingFloor = 0.0;
    int32_t quantizeBits = 0;              // 0 off, else 2^(bits-1) steps per unit in the loop
    double modDepthScale = 1.0;
    double modRateScale = 1.0;
    std::vector<EarlyTap> earlyTaps;       // empty: the default set
    int32_t envelopeMode = kEnvelopeNone;
    double bassScale = 1.0;                // multiply the bass and treble decay multipliers
    double trebleScale = 1.0;
    double decayTilt = 0.0;                // spreads the decay over the eight lines
    double earlyFeed = 0.0;                // share of the early field fed into the diffusers
    double earlyCutoffHz = 12000.0;        // low-pass of the filtered early copies
    bool earlyScalesWithSize = false;      // tap times follow size, kept fractional
};

// The ten records, index = ReverbSettings::model.
const std::array<ReverbAlgorithm, 10>& reverbAlgorithms();

// The early set of the algorithms without one of their own: six taps, both ears at once.
const std::vector<EarlyTap>& defaultEarlyTaps();
// The stored set of "AMBIENCE": seven taps, same conventions.
const std::vector<EarlyTap>& roomEarlyTaps();

}  // namespace ov
