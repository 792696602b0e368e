/*
 * Measures how loud a rendered buffer is, how far it peaks or sits off zero, and when it has
 * faded. Loudness sends each channel through two K-weighting biquads, takes mean squares over
 * overlapping blocks and averages the blocks that pass a gate, twice. Sample ranges are half-open
 * and clipped to the buffer before reading. Non-finite samples add nothing to a level, and no
 * state is kept between calls.
 */
#include "level_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanebank {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

// The K-weighting prototypes: the shelf's corner, gain and Q, the high-pass corner
// and Q. At 48 kHz they give the standard's published coefficients.
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kBlockSeconds = 0.4;
constexpr double kBlockStepSeconds = 0.1;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;

// A mean square is a power, hence the factor 10: z = 1 gives -0.691. Zero gives minus infinity,
// which passes no gate.
double lufsOfMeanSquare(double z) { return z > 0.0 ? -0.691 + 10.0 * std::log10(z) : kMinusInf; }

void filterInPlace(std::vector<double>& x, const Biquad& f) {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& v : x) {
        // History starts at zero, so sound before the measured range has no effect; v is saved in
        // x1 before the output overwrites it.
        const double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

}  // namespace

Biquad kWeightingShelf(double sampleRate) {
    const double k = std::tan(kPi * kShelfHz / sampleRate);
    const double vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    // The coefficients sum to a gain of 1 at DC and vh, about 1.585 or +4 dB, at half the sample
    // rate.
    return {(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / kShelfQ + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / kShelfQ + k * k) / a0};
}

Biquad kWeightingHighPass(double sampleRate) {
    const double k = std::tan(kPi * kHighPassHz / sampleRate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator sums to 0, so DC is removed. Unlike the shelf's, it is not divided by a0.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
}

double integratedLoudness(const Channels& audio, double sampleRate, int64_t from, int64_t to) {
    to = std::min(to, audio.length);
    from = std::max<int64_t>(0, from);
    const auto block = static_cast<int64_t>(std::llround(kBlockSeconds * sampleRate));
    const auto step = static_cast<int64_t>(std::llround(kBlockStepSeconds * sampleRate));
    // This also keeps the unsigned subtraction below from wrapping on a short or reversed range.
    if (to - from < block || block <= 0 || step <= 0) return kMinusInf;
    const auto n = static_cast<size_t>(to - from);
    // Only whole blocks count: one second at 48 kHz gives (48000 - 19200) / 4800 + 1 = 7.
    const size_t blocks = (n - static_cast<size_t>(block)) / static_cast<size_t>(step) + 1;

    // Per block: the sum over channels of the K-weighted mean square.
    std::vector<double> z(blocks, 0.0);
    const Biquad shelf = kWeightingShelf(sampleRate);
    const Biquad highPass = kWeightingHighPass(sampleRate);
    std::vector<double> weighted(n);
    std::vector<double> prefix(n + 1);
    for (const float* channel : audio.data) {
        for (size_t i = 0; i < n; ++i) {
            const float s = channel[from + static_cast<int64_t>(i)];
            // Zeroed before filtering, since one NaN would stay in the recursive filter's history
            // and spoil every later sample.
            weighted[i] = std::isfinite(s) ? s : 0.0;
        }
        filterInPlace(weighted, shelf);
        filterInPlace(weighted, highPass);
        prefix[0] = 0.0;
        // Running sums of squares make each overlapping block one subtraction; the extra entry
        // lets the last block end at n.
        for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + weighted[i] * weighted[i];
        for (size_t j = 0; j < blocks; ++j) {
            const size_t start = j * static_cast<size_t>(step);
            z[j] += (prefix[start + static_cast<size_t>(block)] - prefix[start]) / static_cast<double>(block);
        }
    }

    auto gatedMean = [&](double threshold) {
        double sum = 0.0;
        size_t count = 0;
        for (double v : z) {
            if (lufsOfMeanSquare(v) > threshold) {
                sum += v;
                ++count;
            }
        }
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    };
    // The first pass sets the second's threshold: an ungated level of -20 LUFS gates at -30.
    // Powers are averaged, not decibels.
    const double ungated = gatedMean(kAbsoluteGateLufs);
    if (ungated <= 0.0) return kMinusInf;
    return lufsOfMeanSquare(gatedMean(lufsOfMeanSquare(ungated) + kRelativeGateLu));
}

double peakDb(const Channels& audio, int64_t from, int64_t to) {
    to = std::min(to, audio.length);
    float peak = 0.0f;
    for (const float* channel : audio.data) {
        for (int64_t i = std::max<int64_t>(0, from); i < to; ++i) {
            if (std::isfinite(channel[i])) peak = std::max(peak, std::abs(channel[i]));
        }
    }
    return toDb(peak);
}

double dcOffset(const Channels& audio, int64_t from, int64_t to) {
    to = std::min(to, audio.length);
    from = std::max<int64_t>(0, from);
    if (to <= from) return 0.0;
    double largest = 0.0;
    for (const float* channel : audio.data) {
        double sum = 0.0;
        for (int64_t i = from; i < to; ++i) sum += std::isfinite(channel[i]) ? channel[i] : 0.0f;
        // The sign goes only after averaging, so channel means of 0.01 and -0.02 give 0.02 and do
        // not cancel.
        largest = std::max(largest, std::abs(sum / static_cast<double>(to - from)));
    }
    return largest;
}

double quietAfter(const Channels& audio, double sampleRate, int64_t from, double floorDb) {
    const auto stretch = std::max<int64_t>(1, std::llround(0.01 * sampleRate));
    int64_t lastLoud = -1;
    for (int64_t start = std::max<int64_t>(0, from); start < audio.length; start += stretch) {
        // Every stretch is checked to the end, so a late swell after a silence still moves the
        // mark.
        if (peakDb(audio, start, start + stretch) > floorDb) lastLoud = start;
    }
    if (lastLoud < 0) return 0.0;
    // Counts to the end of that stretch, cut at the buffer's end: at 48 kHz from sample 0,
    // lastLoud = 960 gives 1440 / 48000 = 0.03 s.
    return static_cast<double>(std::min(lastLoud + stretch, audio.length) - from) / sampleRate;
}

int64_t nonFiniteCount(const Channels& audio) {
    int64_t count = 0;
    for (const float* channel : audio.data) {
        for (int64_t i = 0; i < audio.length; ++i) count += std::isfinite(channel[i]) ? 0 : 1;
    }
    return count;
}

double toDb(double magnitude) { return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : kMinusInf; }

}  // namespace orvanebank
