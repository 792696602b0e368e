#include "modules/shaper_kernels.h"

#include <bit>
#include <cmath>

#include "dsp/clean_state.h"
#include "dsp/clip_curves.h"
#include "dsp/fir_design.h"
#include "dsp/force_inline.h"
#include "dsp/shaper_curve_tables.h"
#include "dsp/tanh_log_cosh_table.h"

namespace ov {

namespace {

constexpr double kStageCutoff = 0.19;
constexpr double kStageBeta = 9.0;

// Second-order compensation: a symmetric 3-tap FIR (taps sum to 1, delay one oversampled
// sample) that lifts the top octave the second-order ADAA's triangular averaging takes away.
constexpr double kCompCentre = 1.18;
constexpr double kCompSide = 0.09;

double foldGainOf(float drive) { return 3.0 * std::atan(static_cast<double>(drive) / 42.0); }

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double tanhCurve(double x) { return std::tanh(x); }

// A curve as a function object: the kernels' templates take it by type, so the curve inlines
// into their loops instead of being called through a pointer.
template <double (*F)(double)>
struct Curve {
    double operator()(double x) const { return F(x); }
};

// Up through n cascaded 2x stages: one sample becomes 2^n, in time order, in buf. Depth first:
// each stage's pair goes on through the next stages (the earlier sample first) before the
// stage takes its next input, so every stage still sees its inputs in time order (the stages
// keep separate histories) and each result lands in its place without a staging copy.
template <int S, int N>
void upsampleFrom(ShaperStages::Up* up, float x, float* buf) {
    if constexpr (S == N) {
        buf[0] = x;
    } else {
        const HalfbandPair p = up[S].process(x);
        upsampleFrom<S + 1, N>(up, p.even, buf);
        upsampleFrom<S + 1, N>(up, p.odd, buf + (1 << (N - S - 1)));
    }
}

// Down through the same cascade in reverse: the highest-rate stage first, each consuming the
// pairs of the level above.
template <int N>
float downsampleFrom(ShaperStages::Down* down, float* buf) {
    int n = 1 << N;
    for (int s = N - 1; s >= 0; --s) {
        n /= 2;
        for (int j = 0; j < n; ++j) buf[j] = down[s].process(buf[2 * j], buf[2 * j + 1]);
    }
    return buf[0];
}

#if defined(OV_WIDE_AVX)
// The two cascades with the stages' AVX forms: the same order of stages and the same sums.
template <int S, int N>
OV_AVX_FUNCTION void upsampleFromAvx(ShaperStages::Up* up, float x, float* buf) {
    if constexpr (S == N) {
        buf[0] = x;
    } else {
        const HalfbandPair p = up[S].processAvx(x);
        upsampleFromAvx<S + 1, N>(up, p.even, buf);
        upsampleFromAvx<S + 1, N>(up, p.odd, buf + (1 << (N - S - 1)));
    }
}

template <int N>
OV_AVX_FUNCTION float downsampleFromAvx(ShaperStages::Down* down, float* buf) {
    int n = 1 << N;
    for (int s = N - 1; s >= 0; --s) {
        n /= 2;
        for (int j = 0; j < n; ++j) buf[j] = down[s].processAvx(buf[2 * j], buf[2 * j + 1]);
    }
    return buf[0];
}
#endif

// The dispatch between the two forms, inlined into the kernels (one call per cascade, not two).
template <int N>
OV_FORCE_INLINE void upsample(bool avx, ShaperStages::Up* up, double x, float* buf) {
#if defined(OV_WIDE_AVX)
    if (avx) {
        upsampleFromAvx<0, N>(up, static_cast<float>(x), buf);
        return;
    }
#endif
    (void)avx;
    upsampleFrom<0, N>(up, static_cast<float>(x), buf);
}

template <int N>
OV_FORCE_INLINE float downsample(bool avx, ShaperStages::Down* down, float* buf) {
#if defined(OV_WIDE_AVX)
    if (avx) return downsampleFromAvx<N>(down, buf);
#endif
    (void)avx;
    return downsampleFrom<N>(down, buf);
}

// The 4x cascade for x (depth first, as upsample<2>) beside a mirror cascade fed mx = -x: from
// the first stage's pair p and the second stage's pairs q0, q1, the four 4x samples into buf; the
// mirror's stages record what they are fed (mx, then the negation of p), and its four 4x samples
// are the negation of x's (0 - v: an exact 0 stays +0, as the mirror's own sums would give it).
OV_FORCE_INLINE void mirrorCascade(ShaperStages::Up* mirrorUp, float mx, HalfbandPair p, HalfbandPair q0,
                                   HalfbandPair q1, float* buf, float* mirrorBuf) {
    mirrorUp[0].record(mx);
    mirrorUp[1].record(0.0f - p.even);
    mirrorUp[1].record(0.0f - p.odd);
    buf[0] = q0.even;
    buf[1] = q0.odd;
    buf[2] = q1.even;
    buf[3] = q1.odd;
    for (int i = 0; i < 4; ++i) mirrorBuf[i] = 0.0f - buf[i];
}

void upsampleMirrored(ShaperStages::Up* up, ShaperStages::Up* mirrorUp, float x, float mx, float* buf,
                      float* mirrorBuf) {
    const HalfbandPair p = up[0].process(x);
    const HalfbandPair q0 = up[1].process(p.even);
    mirrorCascade(mirrorUp, mx, p, q0, up[1].process(p.odd), buf, mirrorBuf);
}

#if defined(OV_WIDE_AVX)
OV_AVX_FUNCTION void upsampleMirroredAvx(ShaperStages::Up* up, ShaperStages::Up* mirrorUp, float x, float mx, float* buf,
                                         float* mirrorBuf) {
    const HalfbandPair p = up[0].processAvx(x);
    const HalfbandPair q0 = up[1].processAvx(p.even);
    mirrorCascade(mirrorUp, mx, p, q0, up[1].processAvx(p.odd), buf, mirrorBuf);
}
#endif

bool stagesTakeAvx() {
#if defined(OV_WIDE_AVX)
    return hasWideLanes();
#else
    return false;
#endif
}

}  // namespace

ShaperKernels::ShaperKernels()
    : foldGain_(foldGainOf(1.0f)), stages_(std::make_unique<ShaperStages>()), avx_(stagesTakeAvx()) {}

void ShaperKernels::prepare() {
    const auto design = designKaiserSinc31(kStageCutoff, kStageBeta);
    ShaperStages& st = *stages_;
    for (auto* up : {st.up8, st.up8 + 1, st.up8 + 2, st.up4, st.up4 + 1, st.up4b, st.up4b + 1})
        HalfbandOversampler::splitPhases(*up, design);
    for (auto* down : {st.down8, st.down8 + 1, st.down8 + 2, st.down4, st.down4 + 1, st.down4b, st.down4b + 1}) {
        down->setTaps(design);
    }
    shaperCurveTables();
    foldGain_ = foldGainOf(drive_);
    reset();
}

void ShaperKernels::reset() {
    base_ = {};
    mid_ = {};
    for (double& d : delay4_) d = 0.0;
    delay4Pos_ = 0;
    x1b_ = x2b_ = ad2x1_ = ad2x2_ = 0.0;
    ad2Primed_ = false;
    comp1_ = comp2_ = 0.0;
    for (double& d : delay3_) d = 0.0;
    delay3Pos_ = 0;
    apIn1_ = apOut1_ = 0.0;
    ShaperStages& st = *stages_;
    for (auto& s : st.up8) s.reset();
    for (auto& s : st.down8) s.reset();
    for (auto& s : st.up4) s.reset();
    for (auto& s : st.down4) s.reset();
    for (auto& s : st.up4b) s.reset();
    for (auto& s : st.down4b) s.reset();
}

void ShaperKernels::allowAvx(bool on) { avx_ = on && stagesTakeAvx(); }

void ShaperKernels::setDrive(float x) {
    const float drive = x >= 1.0f ? (x <= 100.0f ? x : 100.0f) : 1.0f;
    // A drive route sets it every sample: the fold gain's arctangent only for a new drive.
    if (std::bit_cast<std::uint32_t>(drive) == std::bit_cast<std::uint32_t>(drive_)) return;
    drive_ = drive;
    foldGain_ = foldGainOf(drive_);
}

void ShaperKernels::setCurve(std::int32_t curve) {
    if (curve == curve_) return;
    curve_ = curve;
    // The first-order caches hold the old curve's antiderivative; without this the next
    // divided difference would mix two functions and spike by (F_new - F_old) / step.
    base_.valid = false;
    mid_.valid = false;
    refreshSecondOrderCache();
}

void ShaperKernels::refreshSecondOrderCache() {
    d1Carried_ = false;  // the carried slope is the old curve's
    if (!ad2Primed_) return;
    if (curve_ == kTube) {
        ad2x1_ = asymRationalClipAd2(x1b_);
        ad2x2_ = asymRationalClipAd2(x2b_);
    } else if (curve_ == kDiode) {
        ad2x1_ = asymAlgebraicClipAd2(x1b_);
        ad2x2_ = asymAlgebraicClipAd2(x2b_);
    }
}

void ShaperKernels::enterFamily(int quality, double lastOut) {
    ShaperStages& st = *stages_;
    if (quality >= 3) {
        base_ = {};
        x1b_ = x2b_ = ad2x1_ = ad2x2_ = 0.0;
        ad2Primed_ = false;
        comp1_ = comp2_ = 0.0;
        // The all-pass starts at rest on lastOut (its DC gain is 1), so the three delayed
        // samples come out as lastOut exactly instead of ringing from a cleared state.
        apIn1_ = apOut1_ = lastOut;
        for (auto& s : st.up8) s.reset();
        for (auto& s : st.down8) s.reset();
        for (auto& s : st.up4b) s.reset();
        for (auto& s : st.down4b) s.reset();
        for (double& d : delay3_) d = lastOut;
        delay3Pos_ = 0;
    } else {
        mid_ = {};
        for (auto& s : st.up4) s.reset();
        for (auto& s : st.down4) s.reset();
        for (double& d : delay4_) d = lastOut;
        delay4Pos_ = 0;
    }
}

double ShaperKernels::processMode(int quality, double x) {
#if defined(OV_WIDE_AVX)
    if (avx_ && quality >= 3) return processHighAvx(x);
#endif
    const bool high = quality >= 3;
    switch (curve_) {
        case kTube: return high ? tube4xAdaa2(x) : tube4x(x);
        case kTape: return high ? tape8xTable(x) : tape4x(x);
        case kDiode: return high ? diode4xAdaa2(x) : diode4x(x);
        case kFold: return high ? fold1x(x) : fold4x(x);
        default: return x;
    }
}

#if defined(OV_WIDE_AVX)
// The kernels of qualities 3-4 with their stages in the AVX form, compiled for AVX as one piece,
// so the stages inline into the kernels instead of being called once per cascade. AVX without
// FMA: the same roundings, so the same bits as the portable build. (The first-order kernels
// stay apart: built this way they ran slower, though in fewer instructions.)
OV_FLATTEN OV_AVX_FUNCTION double ShaperKernels::processHighAvx(double x) {
    switch (curve_) {
        case kTube: return tube4xAdaa2(x);
        case kTape: return tape8xTable(x);
        case kDiode: return diode4xAdaa2(x);
        case kFold: return fold1x(x);
        default: return x;
    }
}
#endif

template <class Ad1, class Curve>
double ShaperKernels::adaa1Step(Adaa1State& s, double v, Ad1 ad1, Curve curve) {
    const double dx = v - s.x;
    if (std::fabs(dx) > kTolerance) {
        if (!s.valid) {
            s.ad = ad1(s.x);
            s.valid = true;
        }
        const double fv = ad1(v);
        const double y = (fv - s.ad) / dx;
        s.x = cleanState(v);
        // Keep F cached only when the stored input is v itself (not flushed to 0).
        if (sameBits(s.x, v)) {
            s.ad = fv;
        } else {
            s.valid = false;
        }
        return y;
    }
    const double y = curve(0.5 * (s.x + v));
    s.x = cleanState(v);
    s.valid = false;
    return y;
}

template <class Ad2, class Ad1, class Curve>
double ShaperKernels::adaa2Step(double v, Ad2 ad2, Ad1 ad1, Curve curve) {
    const double a = ad2(v);
    if (!ad2Primed_) {
        x1b_ = x2b_ = cleanState(v);
        ad2x1_ = ad2x2_ = sameBits(x1b_, v) ? a : 0.0;
        ad2Primed_ = true;
        d1Carried_ = false;
        return curve(v);
    }
    double y;
    const double span = v - x2b_;
    if (std::fabs(span) > kTolerance) {
        const double d01 = v - x1b_;
        const double d1 = std::fabs(d01) > kTolerance ? (a - ad2x1_) / d01 : ad1(0.5 * (x1b_ + v));
        // The slope over (x2, x1) is the previous step's slope over (x1, v) when that step took
        // this branch and stored its input and F2 unflushed: the same operands, the same bits.
        double d2;
        if (d1Carried_) {
            d2 = d1Carry_;
        } else {
            const double d12 = x1b_ - x2b_;
            d2 = std::fabs(d12) > kTolerance ? (ad2x1_ - ad2x2_) / d12 : ad1(0.5 * (x2b_ + x1b_));
        }
        y = 2.0 * (d1 - d2) / span;
        d1Carry_ = d1;
        d1Carried_ = true;
    } else {
        d1Carried_ = false;
        const double m = 0.5 * (v + x2b_);
        const double dm = m - x1b_;
        if (std::fabs(dm) > kTolerance) {
            y = (2.0 / dm) * (ad1(m) + (ad2x1_ - ad2(m)) / dm);
        } else {
            y = curve(0.5 * (x1b_ + m));
        }
    }
    x2b_ = x1b_;
    ad2x2_ = ad2x1_;
    x1b_ = cleanState(v);
    // F2(0) = 0: a flushed input takes its antiderivative along, so a NaN cannot linger.
    if (sameBits(x1b_, v)) {
        ad2x1_ = a;
    } else {
        ad2x1_ = 0.0;
        d1Carried_ = false;
    }
    return y;
}

double ShaperKernels::adaa2AsymAlgebraic(double v) {
    return adaa2Step(v, Curve<asymAlgebraicClipAd2>{}, Curve<asymAlgebraicClipAd1>{}, Curve<asymAlgebraicClip>{});
}

double ShaperKernels::adaa2AsymRational(double v) {
    return adaa2Step(v, Curve<asymRationalClipAd2>{}, Curve<asymRationalClipAd1>{}, Curve<asymRationalClip>{});
}

template <class Step>
double ShaperKernels::firstOrder4x(double x, double gain, Step step) {
    ShaperStages& st = *stages_;
    float buf[4];
    upsample<2>(avx_, st.up4, x, buf);
    for (float& s : buf) s = static_cast<float>(step(gain * static_cast<double>(s)));
    const double z = downsample<2>(avx_, st.down4, buf);
    const double out = delay4_[delay4Pos_];
    delay4_[delay4Pos_] = z;
    delay4Pos_ = (delay4Pos_ + 1) & 3;
    return out;
}

template <class Ad2, class Ad1, class Curve>
double ShaperKernels::secondOrder4x(double x, Ad2 ad2, Ad1 ad1, Curve curve) {
    float buf[4];
    upsample<2>(avx_, stages_->up4b, x, buf);
    return secondOrderFrom4x(buf, ad2, ad1, curve);
}

template <class Ad2, class Ad1, class Curve>
OV_FORCE_INLINE double ShaperKernels::secondOrderFrom4x(float* buf, Ad2 ad2, Ad1 ad1, Curve curve) {
    for (int i = 0; i < 4; ++i) buf[i] = secondOrderStep(buf[i], ad2, ad1, curve);
    return secondOrderDown(buf);
}

template <class Ad2, class Ad1, class Curve>
OV_FORCE_INLINE float ShaperKernels::secondOrderStep(float s, Ad2 ad2, Ad1 ad1, Curve curve) {
    const double y = adaa2Step(drive_ * static_cast<double>(s), ad2, ad1, curve);
    const double compensated = kCompCentre * comp1_ - kCompSide * y - kCompSide * comp2_;
    comp2_ = comp1_;
    comp1_ = y;
    return static_cast<float>(compensated);
}

OV_FORCE_INLINE double ShaperKernels::secondOrderDown(float* buf) {
    const double z = downsample<2>(avx_, stages_->down4b, buf);
    const double delayed = delay3_[delay3Pos_];
    delay3_[delay3Pos_] = z;
    delay3Pos_ = delay3Pos_ == 2 ? 0 : delay3Pos_ + 1;
    // First-order all-pass (1/3 + z^-1) / (1 + z^-1 / 3): half a sample of delay at low
    // frequencies, completing the match with the first-order paths.
    const double y = delayed / 3.0 + apIn1_ - apOut1_ / 3.0;
    apIn1_ = delayed;
    apOut1_ = cleanState(y);
    return y;
}

// The shared path needs both kernels on the second-order DIODE kernel (the push-pull exciter's
// curve; the others run apart), and a mirror that has been fed the negation of this kernel's
// inputs since both were last reset (so that its up stages' histories are the negation of these).
bool ShaperKernels::sharesWith(const ShaperKernels& mirror, int quality, int mirrorQuality, double x, double mx) const {
    return quality >= 3 && mirrorQuality >= 3 && curve_ == kDiode && mirror.curve_ == kDiode && mx == -x;
}

void ShaperKernels::processMirrored(int quality, double x, ShaperKernels& mirror, int mirrorQuality, double mx,
                                    double& y, double& my) {
    if (!sharesWith(mirror, quality, mirrorQuality, x, mx)) {
        y = processMode(quality, x);
        my = mirror.processMode(mirrorQuality, mx);
        return;
    }
    ShaperKernels* const kernels[2] = {this, &mirror};
    double out[2];
    mirroredDiode(kernels, &x, &mx, out, 1);
    y = out[0];
    my = out[1];
}

void ShaperKernels::mirroredDiode(ShaperKernels* const* kernels, const double* x, const double* mx, double* y,
                                  int pairs) {
    float buf[4][4];  // per kernel, its four 4x samples
    for (int p = 0; p < pairs; ++p) {
        ShaperKernels& push = *kernels[2 * p];
        ShaperKernels& pull = *kernels[2 * p + 1];
        const float xs = static_cast<float>(x[p]);
        const float mxs = static_cast<float>(mx[p]);
#if defined(OV_WIDE_AVX)
        if (push.avx_) {
            upsampleMirroredAvx(push.stages_->up4b, pull.stages_->up4b, xs, mxs, buf[2 * p], buf[2 * p + 1]);
            continue;
        }
#endif
        upsampleMirrored(push.stages_->up4b, pull.stages_->up4b, xs, mxs, buf[2 * p], buf[2 * p + 1]);
    }
    // The kernels' steps in turn (each kernel's own steps in their order, so the same bits):
    // their curve evaluations are independent and overlap.
    const auto ad2 = Curve<asymAlgebraicClipAd2>{};
    const auto ad1 = Curve<asymAlgebraicClipAd1>{};
    const auto curve = Curve<asymAlgebraicClip>{};
    const int count = 2 * pairs;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < count; ++k) buf[k][i] = kernels[k]->secondOrderStep(buf[k][i], ad2, ad1, curve);
    }
    for (int k = 0; k < count; ++k) y[k] = kernels[k]->secondOrderDown(buf[k]);
}

double ShaperKernels::tube4x(double x) {
    return firstOrder4x(x, drive_, [this](double v) {
        return adaa1Step(mid_, v, Curve<asymRationalClipAd1>{}, Curve<asymRationalClip>{});
    });
}

double ShaperKernels::tape4x(double x) {
    return firstOrder4x(x, drive_, [this](double v) { return adaa1Step(mid_, v, Curve<logCosh>{}, Curve<tanhCurve>{}); });
}

double ShaperKernels::diode4x(double x) {
    return firstOrder4x(x, drive_, [this](double v) {
        return adaa1Step(mid_, v, Curve<asymAlgebraicClipAd1>{}, Curve<asymAlgebraicClip>{});
    });
}

double ShaperKernels::fold4x(double x) {
    return firstOrder4x(x, foldGain_, [this](double v) { return adaa1Step(mid_, v, Curve<sineFoldAd1>{}, Curve<sineFold>{}); });
}

double ShaperKernels::tape8xTable(double x) {
    ShaperStages& st = *stages_;
    const double gain = drive_;
    float buf[8];
    upsample<3>(avx_, st.up8, x, buf);
    const double* curve = shaperCurveTables();
    const auto table = [curve](double v) { return logCoshTableIn(curve, v); };
    for (float& s : buf) s = static_cast<float>(adaa1Step(base_, gain * static_cast<double>(s), table, Curve<tanhCurve>{}));
    return downsample<3>(avx_, st.down8, buf);
}

double ShaperKernels::fold1x(double x) { return adaa1Step(base_, foldGain_ * x, Curve<sineFoldAd1>{}, Curve<sineFold>{}); }

double ShaperKernels::tube4xAdaa2(double x) {
    return secondOrder4x(x, Curve<asymRationalClipAd2>{}, Curve<asymRationalClipAd1>{}, Curve<asymRationalClip>{});
}

double ShaperKernels::diode4xAdaa2(double x) {
    return secondOrder4x(x, Curve<asymAlgebraicClipAd2>{}, Curve<asymAlgebraicClipAd1>{}, Curve<asymAlgebraicClip>{});
}

}  // namespace ov
