#include "fx/modulation/bucket_brigade_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/double_lanes.h"
#include "dsp/exp_inline.h"
#include "dsp/sine_turns.h"
#include "dsp/sine_turns_pair.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kLongestDelaySeconds = 256.0 / (BucketBrigadeVoice::kCentreClockHz - BucketBrigadeVoice::kClockSwingHz);
constexpr double kReconstructionShare = 0.62;
constexpr double kNoiseLevel = 0.0006;
constexpr double kBleedLevel = 0.004;

double wrapped(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

// The brigade's transfer: a slight even and odd bend with an offset, held outside +-1.
double brigadeCurve(double r) {
    if (r > 1.0) return 0.9925;
    if (r < -1.0) return -0.9955;
    return r - 0.0015 * r * r - 0.006 * r * r * r + 0.0015;
}

double envelopeStep(double envelope, double level, double a) {
    return std::max(cleanState(a * level + (1.0 - a) * envelope), BucketBrigadeVoice::kEnvelopeFloor);
}

}  // namespace

void BucketBrigadeVoice::prepare(double sampleRate, int32_t index) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    buffer_.assign(static_cast<size_t>(std::ceil(sampleRate_ * kLongestDelaySeconds)) + 8, 0.0f);
    const double dt = 1.0 / sampleRate_;
    envelopeCoefficient_ = dt / (dt + kEnvelopeSeconds);
    filterK_ = onePoleTptCoefficient(kFilterHz, sampleRate_);
    startPhase_ = index / 3.0;
    startSeed_ = 1374314001u + static_cast<uint32_t>(index) * 625341585u;
    if (startSeed_ == 0) startSeed_ = 0x9e3779b9u;
    reset();
}

void BucketBrigadeVoice::reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_ = 0;
    compressorEnvelope_ = expanderEnvelope_ = 1.0;
    lastOut_ = 0.0;
    lfoValue_ = 0.0;
    clockPhase_ = 0.0;
    for (OnePoleTpt& f : inputFilter_) f.reset();
    for (OnePoleTpt& f : outputFilter_) f.reset();
    reconstruction_ = 0.0;
    phase_ = startPhase_;
    noiseSeed_ = startSeed_;
    delaySamples_ = sampleRate_ * 256.0 / kCentreClockHz;
    clockHz_ = kCentreClockHz;
}

void BucketBrigadeVoice::advancePhase(double rateHz) { phase_ = wrapped(phase_ + rateHz / sampleRate_); }

BucketBrigadeVoice::Taps BucketBrigadeVoice::readTaps(double delay) const {
    const int32_t n = length();
    // The delay stays below the length, so one wrap brings the position into the ring.
    double position = static_cast<double>(write_) - delay;
    if (position < 0.0) position += n;
    // The position is now non-negative (the delay stays 4 below the length), where truncation is
    // the floor.
    const auto whole = static_cast<int32_t>(position);
    Taps taps;
    taps.t = position - whole;
    int32_t k = whole - 1;
    if (k < 0) k += n;
    const float* b = buffer_.data();
    if (k + 3 < n) {  // the four charges lie in a row
        for (int32_t i = 0; i < 4; ++i) taps.x[i] = b[k + i];
        return taps;
    }
    for (double& v : taps.x) {
        v = b[k];
        if (++k == n) k = 0;
    }
    return taps;
}

double BucketBrigadeVoice::readCatmullRom(double delay) const {
    const Taps p = readTaps(delay);
    const double t = p.t, xm1 = p.x[0], x0 = p.x[1], x1 = p.x[2], x2 = p.x[3];
    return x0 + 0.5 * t * (x1 - xm1 + t * (2.0 * xm1 - 5.0 * x0 + 4.0 * x1 - x2 + t * (3.0 * (x0 - x1) + x2 - xm1)));
}

double BucketBrigadeVoice::writeAndRead(float v, double delay) {
    buffer_[static_cast<size_t>(write_)] = v;
    const double r = readCatmullRom(delay);
    write_ = write_ + 1 < length() ? write_ + 1 : 0;
    return r;
}

double BucketBrigadeVoice::nextNoise() {
    noiseSeed_ ^= noiseSeed_ << 13;
    noiseSeed_ ^= noiseSeed_ >> 17;
    noiseSeed_ ^= noiseSeed_ << 5;
    return static_cast<double>(static_cast<int32_t>(noiseSeed_)) * 0x1p-31;
}

double BucketBrigadeVoice::process(double x, double m, double depth, double feedback, double law) {
    lfoValue_ = m;
    const double a = envelopeCoefficient_;
    // 1. The LFO sweeps the brigade's clock.
    clockHz_ = kCentreClockHz + depth * kClockSwingHz * m;
    // A chaotic LFO may overshoot 1 a little: the read stays inside the ring.
    delaySamples_ = std::clamp(sampleRate_ * (kStages / 2.0) / clockHz_, 2.0, static_cast<double>(length() - 4));
    // 2. Compressor.
    const double w = (x + 0.6 * feedback * lastOut_) / (compressorEnvelope_ * kHalfPi);
    compressorEnvelope_ = envelopeStep(compressorEnvelope_, std::fabs(w), a);
    // 3. Anti-alias filter into the brigade, 4. the delayed charge.
    double v = w;
    for (OnePoleTpt& f : inputFilter_) v = f.lowPass(v, filterK_);
    const double r = writeAndRead(static_cast<float>(cleanState(v)), delaySamples_);
    // 5. Reconstruction low-pass, following the clock.
    const double cornerHz = std::clamp(kReconstructionShare * clockHz_ / 2.0, 1.0, 0.45 * sampleRate_);
    const double c = 1.0 - expInline(-kTwoPi * cornerHz / sampleRate_);
    reconstruction_ = cleanState(reconstruction_ + c * (r - reconstruction_));
    // 6. The brigade's curve, 7. its noise, through the output filter.
    const double y = brigadeCurve(reconstruction_);
    double f = y + law * kNoiseLevel * nextNoise();
    for (OnePoleTpt& p : outputFilter_) f = p.lowPass(f, filterK_);
    // 8. Expander and the clock's bleed at half the clock.
    expanderEnvelope_ = envelopeStep(expanderEnvelope_, std::fabs(f), a);
    clockPhase_ = wrapped(clockPhase_ + clockHz_ / 2.0 / sampleRate_);
    const double out = sineTurns(clockPhase_) * law * kBleedLevel + f * expanderEnvelope_ * kHalfPi;
    lastOut_ = cleanState(out);
    return lastOut_;
}

#if defined(OV_DOUBLE_LANES)
namespace {

inline __m128d lowPassLanes(OnePoleTpt& p, OnePoleTpt& q, __m128d x, __m128d k) {
    const __m128d s = loadLanes(p.s, q.s);
    const __m128d v = _mm_mul_pd(_mm_sub_pd(x, s), k);
    const __m128d y = _mm_add_pd(v, s);
    storeLanes(cleanLanes(_mm_add_pd(y, v)), p.s, q.s);
    return y;
}

inline __m128d envelopeLanes(__m128d envelope, __m128d level, __m128d a) {
    const __m128d floor = _mm_set1_pd(BucketBrigadeVoice::kEnvelopeFloor);
    const __m128d e =
        cleanLanes(_mm_add_pd(_mm_mul_pd(a, level), _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), envelope)));
    return selectLanes(_mm_cmplt_pd(e, floor), floor, e);  // std::max(e, floor)
}

// readCatmullRom's polynomial on two voices' taps.
inline __m128d catmullRomLanes(const BucketBrigadeVoice::Taps& a, const BucketBrigadeVoice::Taps& b) {
    const __m128d t = _mm_set_pd(b.t, a.t);
    const __m128d xm1 = _mm_set_pd(b.x[0], a.x[0]), x0 = _mm_set_pd(b.x[1], a.x[1]);
    const __m128d x1 = _mm_set_pd(b.x[2], a.x[2]), x2 = _mm_set_pd(b.x[3], a.x[3]);
    const __m128d cubic = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(3.0), _mm_sub_pd(x0, x1)), x2), xm1);
    const __m128d square = _mm_sub_pd(
        _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), xm1), _mm_mul_pd(_mm_set1_pd(5.0), x0)),
                   _mm_mul_pd(_mm_set1_pd(4.0), x1)),
        x2);
    const __m128d inner = _mm_add_pd(_mm_sub_pd(x1, xm1), _mm_mul_pd(t, _mm_add_pd(square, _mm_mul_pd(t, cubic))));
    return _mm_add_pd(x0, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), t), inner));
}

inline __m128d brigadeCurveLanes(__m128d r) {
    const __m128d p = _mm_set1_pd(0.0015);
    const __m128d bent = _mm_add_pd(
        _mm_sub_pd(_mm_sub_pd(r, _mm_mul_pd(_mm_mul_pd(p, r), r)), _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.006), r), r), r)),
        p);
    const __m128d one = _mm_set1_pd(1.0);
    return selectLanes(_mm_cmpgt_pd(r, one), _mm_set1_pd(0.9925),
                       selectLanes(_mm_cmplt_pd(r, _mm_set1_pd(-1.0)), _mm_set1_pd(-0.9955), bent));
}

}  // namespace
#endif

void BucketBrigadeVoice::processPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double ma, double mb,
                                     double depth, double feedback, double law, double& ya, double& yb) {
#if defined(OV_DOUBLE_LANES)
    a.lfoValue_ = ma;
    b.lfoValue_ = mb;
    const __m128d coefficient = loadLanes(a.envelopeCoefficient_, b.envelopeCoefficient_);
    const __m128d rate = loadLanes(a.sampleRate_, b.sampleRate_);
    const __m128d k = loadLanes(a.filterK_, b.filterK_);
    const __m128d halfPi = _mm_set1_pd(kHalfPi);
    const __m128d clock = _mm_add_pd(_mm_set1_pd(kCentreClockHz),
                                     _mm_mul_pd(_mm_set1_pd(depth * kClockSwingHz), _mm_set_pd(mb, ma)));
    storeLanes(clock, a.clockHz_, b.clockHz_);
    const __m128d delay =
        clampLanes(_mm_div_pd(_mm_mul_pd(rate, _mm_set1_pd(kStages / 2.0)), clock), _mm_set1_pd(2.0),
                   _mm_set_pd(static_cast<double>(b.length() - 4), static_cast<double>(a.length() - 4)));
    storeLanes(delay, a.delaySamples_, b.delaySamples_);
    const __m128d w = _mm_div_pd(
        _mm_add_pd(_mm_set1_pd(x), _mm_mul_pd(_mm_set1_pd(0.6 * feedback), loadLanes(a.lastOut_, b.lastOut_))),
        _mm_mul_pd(loadLanes(a.compressorEnvelope_, b.compressorEnvelope_), halfPi));
    storeLanes(envelopeLanes(loadLanes(a.compressorEnvelope_, b.compressorEnvelope_), absLanes(w), coefficient),
               a.compressorEnvelope_, b.compressorEnvelope_);
    __m128d v = w;
    for (int32_t i = 0; i < kFilterPoles; ++i) v = lowPassLanes(a.inputFilter_[i], b.inputFilter_[i], v, k);
    v = cleanLanes(v);
    a.buffer_[static_cast<size_t>(a.write_)] = static_cast<float>(lane0(v));
    b.buffer_[static_cast<size_t>(b.write_)] = static_cast<float>(lane1(v));
    const __m128d r = catmullRomLanes(a.readTaps(lane0(delay)), b.readTaps(lane1(delay)));
    a.write_ = a.write_ + 1 < a.length() ? a.write_ + 1 : 0;
    b.write_ = b.write_ + 1 < b.length() ? b.write_ + 1 : 0;
    const __m128d corner = clampLanes(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(kReconstructionShare), clock), _mm_set1_pd(2.0)),
                                      _mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.45), rate));
    const __m128d exponent = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(-kTwoPi), corner), rate);
    const __m128d c =
        _mm_sub_pd(_mm_set1_pd(1.0), _mm_set_pd(expInline(lane1(exponent)), expInline(lane0(exponent))));
    __m128d reconstruction = loadLanes(a.reconstruction_, b.reconstruction_);
    reconstruction = cleanLanes(_mm_add_pd(reconstruction, _mm_mul_pd(c, _mm_sub_pd(r, reconstruction))));
    storeLanes(reconstruction, a.reconstruction_, b.reconstruction_);
    const double noiseA = a.nextNoise();
    const double noiseB = b.nextNoise();
    __m128d f = _mm_add_pd(brigadeCurveLanes(reconstruction),
                           _mm_mul_pd(_mm_set1_pd(law * kNoiseLevel), _mm_set_pd(noiseB, noiseA)));
    for (int32_t i = 0; i < kFilterPoles; ++i) f = lowPassLanes(a.outputFilter_[i], b.outputFilter_[i], f, k);
    const __m128d expander =
        envelopeLanes(loadLanes(a.expanderEnvelope_, b.expanderEnvelope_), absLanes(f), coefficient);
    storeLanes(expander, a.expanderEnvelope_, b.expanderEnvelope_);
    __m128d phase =
        _mm_add_pd(loadLanes(a.clockPhase_, b.clockPhase_), _mm_div_pd(_mm_div_pd(clock, _mm_set1_pd(2.0)), rate));
    phase = _mm_sub_pd(phase, _mm_and_pd(_mm_cmpge_pd(phase, _mm_set1_pd(1.0)), _mm_set1_pd(1.0)));
    storeLanes(phase, a.clockPhase_, b.clockPhase_);
    const __m128d out =
        _mm_add_pd(_mm_mul_pd(_mm_mul_pd(sineTurnsLanes(phase), _mm_set1_pd(law)), _mm_set1_pd(kBleedLevel)),
                   _mm_mul_pd(_mm_mul_pd(f, expander), halfPi));
    const __m128d last = cleanLanes(out);
    storeLanes(last, a.lastOut_, b.lastOut_);
    ya = lane0(last);
    yb = lane1(last);
#else
    ya = a.process(x, ma, depth, feedback, law);
    yb = b.process(x, mb, depth, feedback, law);
#endif
}

}  // namespace ov
