#pragma once
// How a filter model reads its two inputs, in[0] audio and in[1] a cutoff offset in octaves.
//
// filterAudioInput: the audio sample as a double; a NaN or infinite sample reads as 0, so a
// fault upstream costs one silent sample instead of a non-finite output.
// modulatedCutoff: the set cutoff moved by the offset, cutoff x 2^octaves, clamped to
// 20 Hz .. fMax (the model's 0.45 x processing rate). +inf octaves give fMax, -inf 20 Hz, and a
// NaN offset reads as no offset.
// OctaveFactor: 2^octaves of the last offset read, kept, so a model that reads the same offset
// again (each core of an oversampled sample, or a held offset) skips the exp2; cutoff x factor
// then gives modulatedCutoff's result exactly (movedCutoff).
// Cost: a compare; an exp2 and two compares.
#include <cmath>

namespace ov {

inline constexpr double kFilterMinCutoffHz = 20.0;

inline double filterAudioInput(float x) { return std::isfinite(x) ? static_cast<double>(x) : 0.0; }

inline double modulatedCutoff(double cutoffHz, double octaves, double fMax) {
    double f = cutoffHz * std::exp2(octaves);
    if (f != f) f = cutoffHz;
    return f > fMax ? fMax : (f > kFilterMinCutoffHz ? f : kFilterMinCutoffHz);
}

class OctaveFactor {
public:
    double of(double octaves) {
        if (!(octaves == octaves_)) {
            octaves_ = octaves;
            factor_ = std::exp2(octaves);
        }
        return factor_;
    }

private:
    double octaves_ = 0.0;
    double factor_ = 1.0;
};

// modulatedCutoff from the factor 2^octaves (OctaveFactor::of).
inline double movedCutoff(double cutoffHz, double factor, double fMax) {
    double f = cutoffHz * factor;
    if (f != f) f = cutoffHz;
    return f > fMax ? fMax : (f > kFilterMinCutoffHz ? f : kFilterMinCutoffHz);
}

}  // namespace ov
