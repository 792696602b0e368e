#pragma once
// ov::PitchShifter: one shimmer voice on one channel of the reverb. Two grains read a short ring
// buffer at delays that sweep through one grain length (0.16 s) at a rate set by the pitch
// ratio, half a grain apart, each under a half-sine window; the windows sum to a constant
// power, so a steady tone comes out at ratio x its pitch. Every time a grain wraps it takes a
// new random start offset of up to `jitter` samples (0..0.05 s), which smears the grain
// boundaries' periodicity.
//
// The random numbers come from the engine's one generator (shared in call order). prepare
// allocates the buffer (grain + jitter range + 8 samples); process allocates nothing. Per
// sample: two interpolated reads and the two windows' sines as one pair, which the left and right
// voices of a shimmer voice share while their phases agree (processPair).
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "dsp/force_inline.h"
#include "dsp/clean_state.h"
#include "dsp/sine_turns_pair.h"
#include "fx/reverb/reverb_random.h"
#include "fx/reverb/ring_read.h"

namespace ov {

class PitchShifter {
public:
    static constexpr double kGrainSeconds = 0.16;
    static constexpr double kJitterSeconds = 0.05;

    // Sizes the voice for the rate and ties it to the engine's generator; ratio 2, jitter at
    // half its range, state cleared.
    void prepare(double sampleRate, ReverbRandom& random);
    // Buffer, write index, phase and both grain offsets to 0.
    void reset();

    // Pitch ratio (2^(semitones / 12)); the grains sweep at (1 - ratio) grain lengths per grain.
    void setRatio(double ratio) {
        ratio_ = ratio;
        increment_ = (1.0 - ratio_) / grainLength_;
    }
    // Largest random grain offset in samples (0..jitterRange).
    void setJitter(double samples) { jitter_ = samples; }

    double process(double x) {
        step(x);
        double y = 0.0, unused = 0.0;
        readPairAt(*this, *this, snapshot(), snapshot(), y, unused, false);
        advance();
        return y;
    }

    // l.process(xl) then r.process(xr), to the bit (l draws its random numbers first). The two
    // voices of a channel pair share their ratio and so their phase: their grain windows are then
    // found once.
    OV_FORCE_INLINE static void processPair(PitchShifter& l, PitchShifter& r, double xl, double xr, double& yl, double& yr) {
        l.step(xl);
        r.step(xr);
        readPairAt(l, r, l.snapshot(), r.snapshot(), yl, yr, true);
        l.advance();
        r.advance();
    }

    // What a read needs of the voice's state after a step: the phase, the grain offsets and the
    // write position.
    struct Snapshot {
        double phase = 0.0, offset1 = 0.0, offset2 = 0.0;
        int32_t index = 0;
    };
    Snapshot snapshot() const { return {phase_, offset1_, offset2_, index_}; }

    // process without the read: writes x, moves the phase on (drawing as process does) and the
    // write position. Returns the sample x overwrote, and the state the read would have used in
    // `taken`: with exchange (below) a caller can put the buffer back as it was and make the reads
    // later, to the bit (readPairAt).
    double stepWithoutRead(double x, Snapshot& taken) {
        const double overwritten = buffer_[static_cast<size_t>(index_)];
        step(x);
        taken = snapshot();
        advance();
        return overwritten;
    }
    // Swaps v with the buffer's sample at index.
    void exchange(int32_t index, double& v) { std::swap(buffer_[static_cast<size_t>(index)], v); }

    // The reads of processPair for voices l and r in the states sl and sr (their buffers as they
    // were then): yl, and yr where pair (r's windows found again only where its phase differs).
    OV_FORCE_INLINE static void readPairAt(const PitchShifter& l, const PitchShifter& r, const Snapshot& sl,
                                           const Snapshot& sr, double& yl, double& yr, bool pair) {
#if defined(OV_DOUBLE_LANES)
        __m128d w = windowLanes(sl.phase);
        yl = l.readAt(sl, w);
        if (!pair) return;
        if (sr.phase != sl.phase) w = windowLanes(sr.phase);
        yr = r.readAt(sr, w);
#else
        double w1 = 0.0, w2 = 0.0;
        windows(sl.phase, w1, w2);
        yl = l.readAt(sl, w1, w2);
        if (!pair) return;
        if (sr.phase != sl.phase) windows(sr.phase, w1, w2);
        yr = r.readAt(sr, w1, w2);
#endif
    }

    int32_t grainLength() const { return grainLength_; }
    int32_t jitterRange() const { return jitterRange_; }
    double jitter() const { return jitter_; }
    double ratio() const { return ratio_; }
    double phase() const { return phase_; }
    size_t bufferLength() const { return buffer_.size(); }

private:
    static double wrapHalf(double phase) { return phase + 0.5 >= 1.0 ? phase - 0.5 : phase + 0.5; }

    // Writes x, moves the phase on and draws a new offset for each grain that wraps.
    void step(double x) {
        buffer_[static_cast<size_t>(index_)] = cleanState(x);
        const double p = phase_ + increment_;
        if (p < 0.0 || p >= 1.0) offset1_ = random_->next() * jitter_;
        const double q = wrapHalf(phase_) + increment_;
        if (q < 0.0 || q >= 1.0) offset2_ = random_->next() * jitter_;
        // p lies in [-1, 1.5) (a step is at most one grain length), where this is p - floor(p).
        phase_ = p < 0.0 ? p + 1.0 : (p >= 1.0 ? p - 1.0 : p);
    }

    void advance() {
        if (++index_ == static_cast<int32_t>(buffer_.size())) index_ = 0;
    }

    // The two grains' half-sine windows at the phase, as a pair.
    static void windows(double phase, double& w1, double& w2) {
        sineTurnsPair(0.5 * phase, 0.5 * wrapHalf(phase), w1, w2);
    }

    // The two grains read under their windows.
    double readAt(const Snapshot& s, double w1, double w2) const {
        const auto length = static_cast<int32_t>(buffer_.size());
        const double tap1 = ringRead(buffer_.data(), length, s.index, s.phase * grainLength_ + s.offset1);
        const double tap2 = ringRead(buffer_.data(), length, s.index, wrapHalf(s.phase) * grainLength_ + s.offset2);
        return tap1 * w1 + tap2 * w2;
    }

#if defined(OV_DOUBLE_LANES)
    // windows and readAt with the two grains as the lanes of one register (each lane the
    // scalar operations, so the same bits).
    static __m128d windowLanes(double phase) { return sineTurnsLanes(_mm_set_pd(0.5 * wrapHalf(phase), 0.5 * phase)); }

    double readAt(const Snapshot& s, __m128d w) const {
        const auto length = static_cast<int32_t>(buffer_.size());
        const __m128d delay = _mm_add_pd(_mm_mul_pd(_mm_set_pd(wrapHalf(s.phase), s.phase), _mm_set1_pd(grainLength_)),
                                         _mm_set_pd(s.offset2, s.offset1));
        const __m128d taps =
            ringReadLanes(buffer_.data(), buffer_.data(), _mm_set1_epi32(s.index), _mm_set1_epi32(length), delay);
        const __m128d p = _mm_mul_pd(taps, w);
        return lane0(p) + lane1(p);
    }
#endif

    std::vector<double> buffer_;
    int32_t index_ = 0;
    int32_t grainLength_ = 1;
    int32_t jitterRange_ = 0;
    double jitter_ = 0.0;
    double phase_ = 0.0;
    double ratio_ = 2.0;
    double increment_ = -1.0;  // the phase's step per sample, (1 - ratio) / grainLength, found with the ratio
    double offset1_ = 0.0, offset2_ = 0.0;
    ReverbRandom* random_ = nullptr;
};

}  // namespace ov
