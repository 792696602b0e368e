/*
 * Models a delay voice whose delay follows a clock swept by an LFO, with a compressor before the
 * ring and an expander after it. Work is split in two: a Motion holds what does not depend on the
 * audio (clock, delay, filter coefficient, noise, bleed), and processMotion adopts it and runs one
 * sample through the signal path. Motions come singly from nextMotion or as a block from
 * stepSineRun; neither changes the voice, so its clock phase and noise move on only through adopt.
 * processMotionPair takes two voices through the same path together. prepare sizes the ring and
 * must come first.
 */
#include "fx/modulation/bucket_brigade_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "dsp/double_lanes.h"
#include "dsp/exp_inline.h"
#include "dsp/exp_inline_lanes.h"
#include "dsp/fir_dot.h"
#include "dsp/sine_turns.h"
#include "dsp/sine_turns_pair.h"
#include "fx/modulation/brigade_steps_lanes.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

// The delay is longest when the clock is slowest, at full depth with the LFO at -1, so the ring is
// sized for that clock.
constexpr double kLongestDelaySeconds = 256.0 / (BucketBrigadeVoice::kCentreClockHz - BucketBrigadeVoice::kClockSwingHz);
// Taken of half the clock: at a clock of 40000 Hz the reconstruction corner is 0.62 * 20000 =
// 12400 Hz.
constexpr double kReconstructionShare = 0.62;
constexpr double kNoiseLevel = 0.0006;
constexpr double kBleedLevel = 0.004;

// A single subtraction brings the phase back below 1 only while the step is below 1, that is,
// while half the clock is below the sample rate.
double wrappedClock(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

// The brigade's transfer: a slight even and odd bend with an offset, held outside +-1.
double brigadeCurve(double r) {
    if (r > 1.0) return 0.9925;
    if (r < -1.0) return -0.9955;
    // At rest the result is 0.0015 and not 0, so an empty ring still puts a small constant into
    // the output filter.
    return r - 0.0015 * r * r - 0.006 * r * r * r + 0.0015;
}

// Silence pulls the envelope toward 0; the floor stops it there, because processMotion divides by
// the compressor envelope.
double envelopeStep(double envelope, double level, double a) {
    return std::max(cleanState(a * level + (1.0 - a) * envelope), BucketBrigadeVoice::kEnvelopeFloor);
}

}  // namespace

void BucketBrigadeVoice::prepare(double sampleRate, int32_t index) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    // The extra 8 places leave room for the four charges around the longest delay; nextMotion in
    // turn holds the delay to length() - 4.
    buffer_.assign(static_cast<size_t>(std::ceil(sampleRate_ * kLongestDelaySeconds)) + 8, 0.0f);
    const double dt = 1.0 / sampleRate_;
    // The share of each new level in the envelope: a sample period of 1 ms against a time constant
    // of 9 ms would give 0.1.
    envelopeCoefficient_ = dt / (dt + kEnvelopeSeconds);
    filterK_ = onePoleTptCoefficient(kFilterHz, sampleRate_);
    // Indices 0, 1 and 2 start a third of a cycle apart, and each index gets its own noise seed
    // through wrapping unsigned arithmetic.
    startPhase_ = index / 3.0;
    startSeed_ = 1374314001u + static_cast<uint32_t>(index) * 625341585u;
    // The xorshift steps turn 0 into 0 again, so a zero seed would leave the noise stuck at one
    // value.
    if (startSeed_ == 0) startSeed_ = 0x9e3779b9u;
    reset();
}

// The phase and the seed go back to this voice's own starting values, so a reset voice repeats the
// same motion. The envelopes start at 1 because the compressor divides by its envelope, and the
// delay and clock take their values for an LFO at 0.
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

BucketBrigadeVoice::Taps BucketBrigadeVoice::readTaps(double delay) const {
    const int32_t n = length();
    Taps taps;
    int32_t k = chargesAt(delay, taps.t);
    const float* b = buffer_.data();
    // Most reads can copy straight through. With a length of 100, k 96 still fits, while k 98
    // takes the loop below and reads 98, 99, 0 and 1.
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
    // The slope is (x1 - xm1) / 2 at x0 and (x2 - x0) / 2 at x1, so neighbouring segments meet
    // without a kink while the delay sweeps.
    return x0 + 0.5 * t * (x1 - xm1 + t * (2.0 * xm1 - 5.0 * x0 + 4.0 * x1 - x2 + t * (3.0 * (x0 - x1) + x2 - xm1)));
}

// The new charge is stored before the read, and write_ moves on after it, so the read still finds
// write_ on the charge just stored.
double BucketBrigadeVoice::writeAndRead(float v, double delay) {
    buffer_[static_cast<size_t>(write_)] = v;
    const double r = readCatmullRom(delay);
    write_ = write_ + 1 < length() ? write_ + 1 : 0;
    return r;
}

// Gathers what the voice last adopted. c, noise and bleed are not filled in, as nextMotion takes
// only the clock phase and the seed from the earlier Motion.
BucketBrigadeVoice::Motion BucketBrigadeVoice::lastMotion() const {
    Motion now;
    now.m = lfoValue_;
    now.clock = clockHz_;
    now.delay = delaySamples_;
    now.clockPhase = clockPhase_;
    now.seed = noiseSeed_;
    return now;
}

// Works out one sample's Motion without touching the voice. depth scales the clock's swing, and
// law scales both noise and bleed, so a law of 0 removes the two.
BucketBrigadeVoice::Motion BucketBrigadeVoice::nextMotion(const Motion& before, double m, double depth,
                                                          double law) const {
    Motion next;
    next.m = m;
    // 1. The LFO sweeps the brigade's clock.
    next.clock = kCentreClockHz + depth * kClockSwingHz * m;
    // A chaotic LFO may overshoot 1 a little: the read stays inside the ring.
    next.delay = std::clamp(sampleRate_ * (kStages / 2.0) / next.clock, 2.0, static_cast<double>(length() - 4));
    // 5. The reconstruction low-pass follows the clock.
    const double cornerHz = std::clamp(kReconstructionShare * next.clock / 2.0, 1.0, 0.45 * sampleRate_);
    // A one-pole coefficient that is larger for a faster clock. At the upper limit of 0.45 times
    // the rate it is 1 - exp(-2.83), about 0.94.
    next.c = 1.0 - expInline(-kTwoPi * cornerHz / sampleRate_);
    // 7. The brigade's noise (xorshift32 in -1..1).
    uint32_t seed = before.seed;
    // The order and the widths of the three shifts fix the noise sequence, so stepSineRun repeats
    // them exactly. Read as a signed number and scaled by 2^-31, the seed lies from -1 up to just
    // below 1.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    next.seed = seed;
    next.noise = law * kNoiseLevel * (static_cast<double>(static_cast<int32_t>(seed)) * 0x1p-31);
    // 8. The clock's bleed at half the clock.
    next.clockPhase = wrappedClock(before.clockPhase + next.clock / 2.0 / sampleRate_);
    // The phase counts whole turns. With a clock of 24000 Hz at a rate of 48000 Hz it moves 0.25
    // per sample, one period in four samples, which is 12000 Hz.
    next.bleed = sineTurns(next.clockPhase) * law * kBleedLevel;
    return next;
}

#if defined(OV_WIDE_AVX)
// Computes the parts of a run in which no sample depends on the one before, four at a time, so the
// run length has to be a multiple of 4 and the arrays 32-byte aligned. The clock phase needs a
// running sum, so only its step is stored.
OV_AVX_FUNCTION void BucketBrigadeVoice::stepSignalFreeWide(MotionRun& run, const double* before, double* step,
                                                            double depth) const {
    const __m256d swing = _mm256_set1_pd(depth * kClockSwingHz);
    const __m256d rate = _mm256_set1_pd(sampleRate_);
    const __m256d longest = _mm256_set1_pd(static_cast<double>(length() - 4));
    for (int32_t k = 0; k < MotionRun::kLength; k += 4) {
        const __m256d m = sineTurnsWide(_mm256_load_pd(before + k));
        _mm256_store_pd(run.m + k, m);
        const __m256d clock = _mm256_add_pd(_mm256_set1_pd(kCentreClockHz), _mm256_mul_pd(swing, m));
        _mm256_store_pd(run.clock + k, clock);
        _mm256_store_pd(run.delay + k,
                        clampWide(_mm256_div_pd(_mm256_mul_pd(rate, _mm256_set1_pd(kStages / 2.0)), clock),
                                  _mm256_set1_pd(2.0), longest));
        const __m256d corner =
            clampWide(_mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(kReconstructionShare), clock), _mm256_set1_pd(2.0)),
                      _mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_set1_pd(0.45), rate));
        const __m256d exponent = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(-kTwoPi), corner), rate);
        _mm256_store_pd(run.c + k, _mm256_sub_pd(_mm256_set1_pd(1.0), expInlineWide(exponent)));
        _mm256_store_pd(step + k, _mm256_div_pd(_mm256_div_pd(clock, _mm256_set1_pd(2.0)), rate));
    }
}

// Reads run.clockPhase, so it can run only after the sample by sample loop in stepSineRun has
// filled it.
OV_AVX_FUNCTION void BucketBrigadeVoice::stepBleedWide(MotionRun& run, double law) {
    for (int32_t k = 0; k < MotionRun::kLength; k += 4) {
        const __m256d bleed = _mm256_mul_pd(
            _mm256_mul_pd(sineTurnsWide(_mm256_load_pd(run.clockPhase + k)), _mm256_set1_pd(law)),
            _mm256_set1_pd(kBleedLevel));
        _mm256_store_pd(run.bleed + k, bleed);
    }
}
#endif

// Fills a block of Motions for a sine LFO ahead of the audio. The voice is only read; phase, clock
// phase and seed are kept for each sample, so the state after a given sample can be taken up from
// the run.
void BucketBrigadeVoice::stepSineRun(MotionRun& run, double rateHz, double depth, double law, bool wide) const {
    constexpr int32_t n = MotionRun::kLength;
#if defined(OV_DOUBLE_LANES)
    // The LFO phase before each sample (the sine's argument) and after it.
    alignas(32) double before[n];
    double phase = phase_;
    for (int32_t k = 0; k < n; ++k) {
        before[k] = phase;
        phase = run.phase[k] = phaseAfter(phase, rateHz);
    }
    // Clock, delay, reconstruction coefficient and the clock phase's step of each sample, two
    // samples at a time (four with AVX).
    alignas(32) double step[n];
#if defined(OV_WIDE_AVX)
    if (wide) stepSignalFreeWide(run, before, step, depth);
#else
    (void)wide;
#endif
    const __m128d swing = _mm_set1_pd(depth * kClockSwingHz);
    const __m128d rate = _mm_set1_pd(sampleRate_);
    const __m128d longest = _mm_set1_pd(static_cast<double>(length() - 4));
    for (int32_t k = 0; k < n && !wide; k += 2) {
        const __m128d m = sineTurnsLanes(_mm_load_pd(before + k));
        _mm_store_pd(run.m + k, m);
        const __m128d clock = _mm_add_pd(_mm_set1_pd(kCentreClockHz), _mm_mul_pd(swing, m));
        _mm_store_pd(run.clock + k, clock);
        _mm_store_pd(run.delay + k, clampLanes(_mm_div_pd(_mm_mul_pd(rate, _mm_set1_pd(kStages / 2.0)), clock),
                                               _mm_set1_pd(2.0), longest));
        const __m128d corner = clampLanes(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(kReconstructionShare), clock), _mm_set1_pd(2.0)),
                                          _mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.45), rate));
        // The corner lies in 1 Hz .. 0.45 x rate, the argument in -2.9 .. 0: inside the inline range.
        const __m128d exponent = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(-kTwoPi), corner), rate);
        _mm_store_pd(run.c + k, _mm_sub_pd(_mm_set1_pd(1.0), expInlineLanes(exponent)));
        _mm_store_pd(step + k, _mm_div_pd(_mm_div_pd(clock, _mm_set1_pd(2.0)), rate));
    }
    // The clock phase and the noise run on sample by sample.
    double clockPhase = clockPhase_;
    uint32_t seed = noiseSeed_;
    const double noiseLevel = law * kNoiseLevel;
    for (int32_t k = 0; k < n; ++k) {
        // Each phase and each seed builds on the one before, which is why this loop cannot be
        // split into lanes like those around it.
        clockPhase = run.clockPhase[k] = wrappedClock(clockPhase + step[k]);
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        run.seed[k] = seed;
        run.noise[k] = noiseLevel * (static_cast<double>(static_cast<int32_t>(seed)) * 0x1p-31);
    }
#if defined(OV_WIDE_AVX)
    if (wide) {
        stepBleedWide(run, law);
        return;
    }
#endif
    // The bleed comes last, because its sine needs the wrapped clock phases from the loop above.
    for (int32_t k = 0; k < n; k += 2) {
        const __m128d bleed = _mm_mul_pd(_mm_mul_pd(sineTurnsLanes(_mm_load_pd(run.clockPhase + k)), _mm_set1_pd(law)),
                                         _mm_set1_pd(kBleedLevel));
        _mm_store_pd(run.bleed + k, bleed);
    }
#else
    (void)wide;
    double phase = phase_;
    Motion motion = lastMotion();
    for (int32_t k = 0; k < n; ++k) {
        // The sine takes the phase from before the sample and phaseAfter moves it on afterwards.
        // Handing each Motion to the next call carries the clock phase and the seed along.
        motion = nextMotion(motion, sineTurns(phase), depth, law);
        phase = run.phase[k] = phaseAfter(phase, rateHz);
        run.m[k] = motion.m;
        run.clock[k] = motion.clock;
        run.delay[k] = motion.delay;
        run.c[k] = motion.c;
        run.noise[k] = motion.noise;
        run.bleed[k] = motion.bleed;
        run.clockPhase[k] = motion.clockPhase;
        run.seed[k] = motion.seed;
    }
#endif
}

double BucketBrigadeVoice::process(double x, double m, double depth, double feedback, double law) {
    return processMotion(x, feedback, nextMotion(lastMotion(), m, depth, law));
}

// Makes this Motion the state that the next lastMotion starts from. The LFO's phase_ is not part
// of a Motion and stays as it is.
void BucketBrigadeVoice::adopt(const Motion& motion) {
    lfoValue_ = motion.m;
    clockHz_ = motion.clock;
    delaySamples_ = motion.delay;
    clockPhase_ = motion.clockPhase;
    noiseSeed_ = motion.seed;
}

// One sample of the signal path for a Motion already worked out. Adopting comes first, but the
// delay, coefficient, noise and bleed are still taken from the Motion itself.
double BucketBrigadeVoice::processMotion(double x, double feedback, const Motion& motion) {
    adopt(motion);
    const double a = envelopeCoefficient_;
    // 2. Compressor.
    const double w = (x + 0.6 * feedback * lastOut_) / (compressorEnvelope_ * kHalfPi);
    // Updated only after w has been computed, so the gain applied to a sample depends on earlier
    // samples alone.
    compressorEnvelope_ = envelopeStep(compressorEnvelope_, std::fabs(w), a);
    // 3. Anti-alias filter into the brigade, 4. the delayed charge.
    double v = w;
    for (OnePoleTpt& f : inputFilter_) v = f.lowPass(v, filterK_);
    // Cleaned before it enters the ring, as a bad value stored there would be read back later by
    // up to four interpolations or more.
    const double r = writeAndRead(static_cast<float>(cleanState(v)), motion.delay);
    // 5. Reconstruction low-pass.
    reconstruction_ = cleanState(reconstruction_ + motion.c * (r - reconstruction_));
    // 6. The brigade's curve, 7. its noise, through the output filter.
    const double y = brigadeCurve(reconstruction_);
    double f = y + motion.noise;
    for (OnePoleTpt& p : outputFilter_) f = p.lowPass(f, filterK_);
    // 8. Expander and the clock's bleed.
    expanderEnvelope_ = envelopeStep(expanderEnvelope_, std::fabs(f), a);
    // The expander's envelope already includes this sample. The bleed is added after the gain, so
    // it stays audible when the expander has closed down.
    const double out = motion.bleed + f * expanderEnvelope_ * kHalfPi;
    lastOut_ = cleanState(out);
    return lastOut_;
}

#if defined(OV_DOUBLE_LANES)
namespace {

// Steps the same pole of two voices together. The states live in separate objects, so they are
// gathered into one register and written back one by one.
inline __m128d lowPassLanes(OnePoleTpt& p, OnePoleTpt& q, __m128d x, __m128d k) {
    const __m128d s = loadLanes(p.s, q.s);
    const __m128d v = _mm_mul_pd(_mm_sub_pd(x, s), k);
    const __m128d y = _mm_add_pd(v, s);
    storeLanes(cleanLanes(_mm_add_pd(y, v)), p.s, q.s);
    return y;
}

// readCatmullRom's polynomial on two voices' taps.
inline __m128d catmullRomLanes(const BucketBrigadeVoice::Taps& a, const BucketBrigadeVoice::Taps& b) {
    // _mm_set_pd takes the high lane first, so b stands before a to put voice a in lane 0.
    return brigade_lanes::catmullRom(_mm_set_pd(b.t, a.t), _mm_set_pd(b.x[0], a.x[0]), _mm_set_pd(b.x[1], a.x[1]),
                                     _mm_set_pd(b.x[2], a.x[2]), _mm_set_pd(b.x[3], a.x[3]));
}

using brigade_lanes::brigadeCurve;
using brigade_lanes::envelopeStep;

}  // namespace
#endif

// Each voice derives its Motion from its own state, then both go through the signal path with the
// same input, depth, feedback and law.
void BucketBrigadeVoice::processPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double ma, double mb,
                                     double depth, double feedback, double law, double& ya, double& yb) {
    processMotionPair(a, b, x, feedback, a.nextMotion(a.lastMotion(), ma, depth, law),
                      b.nextMotion(b.lastMotion(), mb, depth, law), ya, yb);
}

// processMotion for two voices, a in lane 0 and b in lane 1. They must be different objects, since
// both states are loaded before either is stored.
void BucketBrigadeVoice::processMotionPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double feedback,
                                           const Motion& ma, const Motion& mb, double& ya, double& yb) {
#if defined(OV_DOUBLE_LANES)
    a.adopt(ma);
    b.adopt(mb);
    const __m128d coefficient = loadLanes(a.envelopeCoefficient_, b.envelopeCoefficient_);
    const __m128d k = loadLanes(a.filterK_, b.filterK_);
    const __m128d halfPi = _mm_set1_pd(kHalfPi);
    const __m128d w = _mm_div_pd(
        _mm_add_pd(_mm_set1_pd(x), _mm_mul_pd(_mm_set1_pd(0.6 * feedback), loadLanes(a.lastOut_, b.lastOut_))),
        _mm_mul_pd(loadLanes(a.compressorEnvelope_, b.compressorEnvelope_), halfPi));
    storeLanes(envelopeStep(loadLanes(a.compressorEnvelope_, b.compressorEnvelope_), absLanes(w), coefficient),
               a.compressorEnvelope_, b.compressorEnvelope_);
    __m128d v = w;
    for (int32_t i = 0; i < kFilterPoles; ++i) v = lowPassLanes(a.inputFilter_[i], b.inputFilter_[i], v, k);
    v = cleanLanes(v);
    // The same order as in writeAndRead: store the charge, read the taps, then move write_. Each
    // ring wraps at its own length.
    a.buffer_[static_cast<size_t>(a.write_)] = static_cast<float>(lane0(v));
    b.buffer_[static_cast<size_t>(b.write_)] = static_cast<float>(lane1(v));
    const __m128d r = catmullRomLanes(a.readTaps(ma.delay), b.readTaps(mb.delay));
    a.write_ = a.write_ + 1 < a.length() ? a.write_ + 1 : 0;
    b.write_ = b.write_ + 1 < b.length() ? b.write_ + 1 : 0;
    __m128d reconstruction = loadLanes(a.reconstruction_, b.reconstruction_);
    reconstruction = cleanLanes(
        _mm_add_pd(reconstruction, _mm_mul_pd(_mm_set_pd(mb.c, ma.c), _mm_sub_pd(r, reconstruction))));
    storeLanes(reconstruction, a.reconstruction_, b.reconstruction_);
    __m128d f = _mm_add_pd(brigadeCurve(reconstruction), _mm_set_pd(mb.noise, ma.noise));
    for (int32_t i = 0; i < kFilterPoles; ++i) f = lowPassLanes(a.outputFilter_[i], b.outputFilter_[i], f, k);
    const __m128d expander =
        envelopeStep(loadLanes(a.expanderEnvelope_, b.expanderEnvelope_), absLanes(f), coefficient);
    storeLanes(expander, a.expanderEnvelope_, b.expanderEnvelope_);
    const __m128d out = _mm_add_pd(_mm_set_pd(mb.bleed, ma.bleed), _mm_mul_pd(_mm_mul_pd(f, expander), halfPi));
    const __m128d last = cleanLanes(out);
    storeLanes(last, a.lastOut_, b.lastOut_);
    // The outputs are the cleaned values, the same ones kept in lastOut_ for the next sample's
    // feedback.
    ya = lane0(last);
    yb = lane1(last);
#else
    // Without the lanes the voices run one after the other; each works on its own state, so the
    // second does not depend on the first.
    ya = a.processMotion(x, feedback, ma);
    yb = b.processMotion(x, feedback, mb);
#endif
}

}  // namespace ov
