#include "fx/stomp/scream.h"

#include <algorithm>

#include "dsp/force_inline.h"

namespace ov {

void ScreamCircuit::prepare(double rate) {
    const double rate16 = 16.0 * rate;
    for (int32_t v = 0; v < kStompVariants; ++v) {
        highpassK_[v] = onePoleCoefficient(kScreamVariants[v].clipHighpassHz, rate16);
        toneK_[v] = onePoleCoefficient(kScreamVariants[v].toneHz, rate);
    }
    capG_ = kCapG * rate16;
    allowAvx(true);
    oversampler_.design();
    reset();
}

void ScreamCircuit::reset() {
    oversampler_.reset();
    inputLowpass_ = {};
    feedback_.reset();
    rail_.reset();
    tone_ = {};
    ring_.reset();
}

template <class Math>
OV_FORCE_INLINE double ScreamCircuit::railInputOf(double s, double highpassK, double g, double capG,
                                                  TrapezoidLowpass& lowpass, ScreamFeedback& feedback, Math& math,
                                                  StompClipCounts& clips) {
    const double hp = s - lowpass.process(s, highpassK);
    const double m = feedback.solve(hp, g, capG, math);
    clips.add(feedback.conducting);
    return s + m;
}

template <class Math>
OV_FORCE_INLINE double ScreamCircuit::coreSample(double s, double highpassK, double g, double capG,
                                                               TrapezoidLowpass& lowpass, ScreamFeedback& feedback,
                                                               AdaaTanhClipper& rail, Math& math,
                                                               StompClipCounts& clips) {
    return rail.process(railInputOf(s, highpassK, g, capG, lowpass, feedback, math, clips), math);
}

template <class Math>
double ScreamCircuit::oversampled(double x, double highpassK, Math& math, StompClipCounts& clips) {
    return oversampler_.process(x, [&](double s) {
        return coreSample(s, highpassK, feedbackG_, capG_, inputLowpass_, feedback_, rail_, math, clips);
    });
}

#if defined(OV_WIDE_AVX)

// The sixteen fast samples made first, then taken down with the core run on each as the
// decimators take it, its state in locals (kept in registers, not stored and loaded back between
// samples), staggered: the feedback node (the dependent chain) runs two fast samples ahead of the
// rail clipper, which only reads the node's result, so the rail and the decimators run in the
// chain's wait. Every stage and each part of the core (railInputOf, the rail) see their samples
// in time order, so the results are the depth-first frame's.
OV_FLATTEN [[gnu::aligned(256)]] double ScreamCircuit::oversampledAvx(double x, double highpassK, StompClipCounts& clips) {
    const StompTableMath tables;
    const double g = feedbackG_, capG = capG_;
    TrapezoidLowpass lowpass = inputLowpass_;
    ScreamFeedback feedback = feedback_;
    AdaaTanhClipper rail = rail_;
    StompClipCounts counts = clips;
    // The rail's inputs the leads have left, by fast sample (the leads run two ahead: one ahead
    // ran 8 % slower).
    constexpr int32_t kSlots = 2;
    double railInput[kSlots] = {};
    const double y = oversampler_.processAvxStaggered<kSlots>(
        x,
        [&](double in, int32_t k) {
            railInput[k & (kSlots - 1)] = railInputOf(in, highpassK, g, capG, lowpass, feedback, tables, counts);
        },
        [&](int32_t k) { return rail.process(railInput[k & (kSlots - 1)], tables); });
    inputLowpass_ = lowpass;
    feedback_ = feedback;
    rail_ = rail;
    clips = counts;
    return y;
}
#endif

double ScreamCircuit::takeDrive(const StompControls& c) {
    feedbackG_ = 1.0 / std::max(kScreamVariants[c.variant].driveScale * c.drive, 0.02);
    return highpassK_[c.variant];
}

double ScreamCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const double highpassK = takeDrive(c);
    // The table mode (the normal one) without the mode test in every read.
    StompTableMath tables;
#if defined(OV_WIDE_AVX)
    if (avx_ && !math.exact()) return tone(oversampledAvx(x, highpassK, clips), c);
#endif
    const double u = math.exact() ? oversampled(x, highpassK, math, clips) : oversampled(x, highpassK, tables, clips);
    return tone(u, c);
}

void ScreamCircuit::processRun(const double* x, double* y, int32_t n, const StompControls& c, StompMath& math,
                               StompClipCounts& clips) {
#if defined(OV_WIDE_AVX)
    if (avx_ && !math.exact()) {
        // The controls hold over the run: the drive and the tone's coefficients are taken once.
        const double highpassK = takeDrive(c);
        const double toneK = toneK_[c.variant];
        const double gain = 1.0 + kScreamVariants[c.variant].toneBoost;
        for (int32_t k = 0; k < n; ++k) y[k] = toneStep(oversampledAvx(x[k], highpassK, clips), toneK, gain, c.tone);
        return;
    }
#endif
    for (int32_t k = 0; k < n; ++k) y[k] = process(x[k], c, math, clips);
}

#if defined(OV_DOUBLE_LANES)

// The two cores over one base-rate sample with their state in locals, through frame(lead,
// finish) (the oversamplers' staggered pair frame): inlined into an AVX function, the state stays
// in registers and on its stack rather than in the circuits, which the ring stores between the
// samples could otherwise reach (vector types may alias anything), so it is not stored and loaded
// back around every sample.
template <class Frame>
OV_FORCE_INLINE void ScreamCircuit::pairCores(ScreamCircuit& a, ScreamCircuit& b, __m128d highpassK,
                                              StompClipCounts& clipsA, StompClipCounts& clipsB, Frame&& frame) {
    const __m128d g = loadLanes(a.feedbackG_, b.feedbackG_);
    const __m128d capG = loadLanes(a.capG_, b.capG_);
    const StompTableMath tables;
    __m128d lowpass = loadLanes(a.inputLowpass_.state, b.inputLowpass_.state);
    ScreamFeedback::Lanes feedback = ScreamFeedback::lanesOf(a.feedback_, b.feedback_, tables);
    AdaaTanhClipper::Lanes rail = AdaaTanhClipper::lanesOf(a.rail_, b.rail_);
    // The clip counts as plain integers (a pair of counts in one register took shifts and masks
    // for every add): the conducting bits added, and the leads counted.
    uint32_t clippedA = 0, clippedB = 0, evaluated = 0;
    // The rails' inputs the lead has left (one ahead: two ahead ran 3 % slower here, where
    // each step holds both lanes' work).
    constexpr int32_t kSlots = 1;
    __m128d railInput[kSlots] = {};
    auto lead = [&](__m128d s, int32_t k) {
        // The input high-pass: the trapezoidal low-pass taken from the input.
        const __m128d v = _mm_mul_pd(_mm_sub_pd(s, lowpass), highpassK);
        const __m128d low = _mm_add_pd(v, lowpass);
        lowpass = cleanLanes(_mm_add_pd(low, v));
        const __m128d m = ScreamFeedback::solveLanes(feedback, _mm_sub_pd(s, low), g, capG, tables);
        clippedA += static_cast<uint32_t>(feedback.conducting) & 1u;
        clippedB += static_cast<uint32_t>(feedback.conducting) >> 1;
        ++evaluated;
        railInput[k & (kSlots - 1)] = _mm_add_pd(s, m);
    };
    auto finish = [&](int32_t k) { return AdaaTanhClipper::processLanes(rail, railInput[k & (kSlots - 1)], tables); };
    frame.template operator()<kSlots>(lead, finish);
    storeLanes(lowpass, a.inputLowpass_.state, b.inputLowpass_.state);
    ScreamFeedback::keepLanes(feedback, a.feedback_, b.feedback_);
    AdaaTanhClipper::keepLanes(rail, a.rail_, b.rail_);
    clipsA.clipped += clippedA;
    clipsB.clipped += clippedB;
    clipsA.evaluated += evaluated;
    clipsB.evaluated += evaluated;
}

#if defined(OV_WIDE_AVX)
OV_FLATTEN [[gnu::aligned(256)]] void ScreamCircuit::oversampledPairAvx(ScreamCircuit& a, ScreamCircuit& b,
                                                                          double xa, double xb, __m128d highpassK,
                                                                          double& ua, double& ub,
                                                                          StompClipCounts& clipsA,
                                                                          StompClipCounts& clipsB) {
    pairCores(a, b, highpassK, clipsA, clipsB, [&]<int32_t kSlots>(auto& lead, auto& finish) {
        decltype(a.oversampler_)::template processLanesAvxStaggered<kSlots>(a.oversampler_, b.oversampler_, xa, xb,
                                                                            lead, finish, ua, ub);
    });
}
#endif
#endif

void ScreamCircuit::processPair(ScreamCircuit& a, ScreamCircuit& b, double& xa, double& xb, const StompControls& ca,
                                const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                                StompClipCounts& clipsB) {
#if defined(OV_DOUBLE_LANES)
    if (!mathA.exact() && !mathB.exact()) {
        a.feedbackG_ = 1.0 / std::max(kScreamVariants[ca.variant].driveScale * ca.drive, 0.02);
        b.feedbackG_ = 1.0 / std::max(kScreamVariants[cb.variant].driveScale * cb.drive, 0.02);
        const __m128d highpassK = _mm_set_pd(b.highpassK_[cb.variant], a.highpassK_[ca.variant]);
        double ua, ub;
#if defined(OV_WIDE_AVX)
        if (a.avx_ && b.avx_) {
            oversampledPairAvx(a, b, xa, xb, highpassK, ua, ub, clipsA, clipsB);
        } else
#endif
        {
            pairCores(a, b, highpassK, clipsA, clipsB, [&]<int32_t kSlots>(auto& lead, auto& finish) {
                decltype(a.oversampler_)::template processLanesStaggered<kSlots>(a.oversampler_, b.oversampler_, xa,
                                                                                 xb, lead, finish, ua, ub, false);
            });
        }
        xa = a.tone(ua, ca);
        xb = b.tone(ub, cb);
        return;
    }
#endif
    xa = a.process(xa, ca, mathA, clipsA);
    xb = b.process(xb, cb, mathB, clipsB);
}

}  // namespace ov
