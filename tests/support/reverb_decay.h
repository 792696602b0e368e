#pragma once
// Decay time of a reverb from its impulse response, as measured on a bench: the response is
// band-passed (two RBJ band-pass sections in cascade around the band's centre, about an octave
// wide), its energy integrated backwards (Schroeder), and a line fitted to the decay curve
// between -5 and -25 dB below the start; RT60 = 60 dB over the line's slope.
// Shared by the reverb's tests and its decay benchmark.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/biquad.h"
#include "fx/reverb/reverb_settings.h"

namespace ovtest {

// The tank alone: wet only, no early field, no pre-delay, no damping, tone 0.
inline ov::ReverbSettings tankOnly(int32_t model, double decaySeconds) {
    ov::ReverbSettings s;
    s.model = model;
    s.decaySeconds = decaySeconds;
    s.damping = 0.0;
    s.tone = 0.0;
    s.mix = 1.0;
    s.earlyLate = 1.0;
    s.earlyBypass = 1.0;
    s.predelayMs = 0.0;
    return s;
}

inline ov::Biquad bandPass(double centreHz, double q, double rate) {
    const double w = 2.0 * std::numbers::pi * centreHz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    ov::Biquad b;
    b.b0 = alpha / a0;
    b.b1 = 0.0;
    b.b2 = -alpha / a0;
    b.a1 = -2.0 * std::cos(w) / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

// RT60 in seconds of the stereo response (energy of both channels) in the band around centreHz;
// 0 when the decay curve never falls 25 dB.
inline double bandDecaySeconds(const std::vector<float>& l, const std::vector<float>& r, double centreHz,
                               double rate) {
    ov::Biquad fl[2] = {bandPass(centreHz, 1.41, rate), bandPass(centreHz, 1.41, rate)};
    ov::Biquad fr[2] = {bandPass(centreHz, 1.41, rate), bandPass(centreHz, 1.41, rate)};
    std::vector<double> energy(l.size());
    for (size_t i = 0; i < l.size(); ++i) {
        const double a = fl[1].process(fl[0].process(l[i]));
        const double b = fr[1].process(fr[0].process(r[i]));
        energy[i] = a * a + b * b;
    }
    for (size_t i = energy.size() - 1; i-- > 0;) energy[i] += energy[i + 1];
    if (energy.empty() || energy[0] <= 0.0) return 0.0;
    // Least-squares line through the curve (dB against seconds) from -5 to -25 dB.
    double n = 0.0, st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0;
    bool reached = false;
    for (size_t i = 0; i < energy.size(); ++i) {
        const double dB = 10.0 * std::log10(std::max(energy[i], 1e-300) / energy[0]);
        if (dB > -5.0) continue;
        if (dB < -25.0) {
            reached = true;
            break;
        }
        const double t = static_cast<double>(i) / rate;
        n += 1.0;
        st += t;
        sd += dB;
        stt += t * t;
        std_ += t * dB;
    }
    if (!reached || n < 2.0) return 0.0;
    const double slope = (n * std_ - st * sd) / (n * stt - st * st);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

}  // namespace ovtest
