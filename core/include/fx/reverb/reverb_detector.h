#pragma once
// The reverb's level detector and what it drives: ducking (the wet signal pulled down while the
// source is loud) and "clarity" (the tank's decay contracted while the source is loud), both so
// the dry playing stays clear of its own reverb.
//
// The detector hears the key (the input, or an external key): per channel a one-pole split at
// duckFreqHz; the broad level is the larger |key|, the high level the larger |key - low|, and
// duckSpectral blends from broad toward high. Its envelope attacks in 5 ms and releases in 30 ms;
// its level in dB against the threshold sets the duck's reduction (at most duckDb) and the
// clarity target, which then move with the player's attack and release times.
// All state is double; non-finite state is stored as 0. Nothing allocates.
#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"

namespace ov {

// What the detector needs from the settings, derived once per process call.
struct ReverbDetectorParams {
    double cSplit = 0.0;          // one-pole coefficient at duckFreqHz
    double spectral = 0.0;        // duckSpectral
    double thresholdDb = -24.0;
    double duckDb = 0.0;
    double clarity = 0.0;
    double attack = 0.0;          // poles exp(-1 / (t x rate)) of duckAttackMs and duckReleaseMs
    double release = 0.0;
};

struct ReverbDetector {
    double lowL = 0.0, lowR = 0.0;  // the key's low bands
    double envelope = 0.0;
    double duckGain = 1.0;          // 1 = open
    double clarity = 0.0;           // the clarity envelope, 0..clarity

    void reset() {
        lowL = lowR = envelope = clarity = 0.0;
        duckGain = 1.0;
    }

    // Whether the duck and clarity are off and their envelopes at rest (open, 0), where process
    // leaves them so: then it needs to move only the split and the level envelope.
    bool resting(const ReverbDetectorParams& p) const {
        return p.duckDb <= 0.0 && p.clarity <= 0.0 && duckGain == 1.0 && clarity == 0.0;
    }

    // One key frame. attack and release are the detector's own poles (5 and 30 ms). Returns the
    // broad level max(|kL|, |kR|), which also drives the gate and reverse envelopes. knownResting:
    // resting(p) was found true earlier in a run of frames at these parameters.
    double process(double kL, double kR, const ReverbDetectorParams& p, double attack, double release,
                   bool knownResting = false) {
        lowL = cleanState(lowL + (kL - lowL) * p.cSplit);
        lowR = cleanState(lowR + (kR - lowR) * p.cSplit);
        const double broad = std::max(std::fabs(kL), std::fabs(kR));
        const double high = std::max(std::fabs(kL - lowL), std::fabs(kR - lowR));
        const double d = broad + (high - broad) * p.spectral;
        envelope = cleanState(d + (envelope - d) * (d > envelope ? attack : release));
        if (knownResting) return broad;
        // The level in dB is needed only by a duck or a clarity that is on; without them the
        // targets are open and 0 whatever the level.
        double reduction = 0.0, clarityTarget = 0.0;
        if (p.duckDb > 0.0 || p.clarity > 0.0) {
            const double over = 20.0 * std::log10(std::max(envelope, 1e-9)) - p.thresholdDb;
            reduction = std::min(std::max(over, 0.0), p.duckDb);
            if (p.clarity > 0.0) clarityTarget = p.clarity * std::clamp(over / 24.0, 0.0, 1.0);
        }
        const double duckTarget = reduction > 0.0 ? std::pow(10.0, -reduction / 20.0) : 1.0;
        duckGain = duckTarget + (duckGain - duckTarget) * (duckGain > duckTarget ? p.attack : p.release);
        if (!std::isfinite(duckGain)) duckGain = 1.0;
        clarity = cleanState(clarityTarget + (clarity - clarityTarget) * (clarityTarget > clarity ? p.attack : p.release));
        return broad;
    }
};

}  // namespace ov
