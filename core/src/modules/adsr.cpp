#include "modules/adsr.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "modules/clean_sample.h"

namespace ov {

namespace {

// The ANALOG attack charges toward this virtual target and stops at its peak, so the contour
// keeps the rounded top of a capacitor that never finishes charging.
constexpr double kAnalogTarget = 1.3;
// A singing retrigger overshoots by a quarter of the level it started from, up to this cap.
constexpr double kPeakCap = 1.28;
constexpr double kOvershoot = 0.25;
constexpr double kIdleLevel = 0.0001;
// An ANALOG decay that loops restarts once it is this close to the sustain level.
constexpr double kLoopLanding = 0.001;
constexpr double kRetriggerFloor = 0.000001;
// A decay level between this and its inverse is far from where cleanState acts.
constexpr double kTrust = 1e-20;
constexpr double kFastReleaseSeconds = 0.03;
constexpr double kDipSeconds = 0.006;
constexpr double kMinTimeScale = 0.05;
// Stage lengths are kept far below the int32 range whatever the rate and time scale.
constexpr double kMaxStageSamples = 1073741824.0;

// Normalisers of the ANALOG decay's punch shapes (elapsed time in decay time constants to the
// shape's own time axis) and the mixes of their fast and slow parts.
constexpr double kInvDecayLinSpan = 0.39086503371292664;  // 0.9 / ln 10
constexpr double kInvDecayEaseSpan = 0.4048359731;
constexpr double kInvDecayHardSpan = 0.1367049934;
constexpr double kDecayHardFastMix = 0.8785517801;
constexpr double kDecayHardSlowMix = 0.1214482199;
constexpr double kSnapDecayFastMix = 0.53584127;
constexpr double kSnapDecaySlowMix = 0.46415873;

// Punch split into its three bends: negative punch first straightens (ramp) and then eases in,
// positive punch hardens.
struct PunchBends {
    double ramp;
    double ease;
    double harden;
};

PunchBends bendsOf(float punch) {
    const double straighten = std::max(0.0, -static_cast<double>(punch));
    return {std::min(1.0, 2.0 * straighten), std::max(0.0, 2.0 * (straighten - 0.5)),
            std::max(0.0, static_cast<double>(punch))};
}

double pow4(double x) {
    const double x2 = x * x;
    return x2 * x2;
}

double pow6(double x) {
    const double x3 = x * x * x;
    return x3 * x3;
}

// A time setting that is NaN or below its floor becomes the floor; beyond the ceiling, the
// ceiling.
float floorTime(float seconds, float floor) {
    if (!(seconds >= floor)) return floor;
    return std::min(seconds, Adsr::kMaxTime);
}

int32_t countSamples(double samples) {
    return static_cast<int32_t>(std::round(std::min(samples, kMaxStageSamples)));
}

}  // namespace

void Adsr::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateCoefficients();
    reset();
}

void Adsr::reset() {
    level_ = 0.0;
    output_ = 0.0;
    stage_ = kIdle;
    fastRelease_ = false;
    seenStage_ = kIdle;
    loopCount_ = 0;
    stageCount_ = 0;
    dipCount_ = 0;
    dipStep_ = 0.0;
    retriggerLevel_ = 0.0;
    attackStart_ = 0.0;
    decayStart_ = 0.0;
    releaseStart_ = 0.0;
    attackY_ = 0.0;
    decayY_ = 0.0;
    decaySpan_ = 0.0;
    decayD_ = 1.0;
    seenSnap_ = snap_;
}

double Adsr::timeConstantSamples(float seconds) const {
    return static_cast<double>(seconds) * timeScale_ * sampleRate_;
}

int32_t Adsr::stageSamples(float seconds) const {
    return std::max<int32_t>(1, countSamples(timeConstantSamples(seconds)));
}

void Adsr::updateCoefficients() {
    setAttack(attack_);
    setDecay(decay_);
    setRelease(release_);
    fastReleaseCoef_ = 1.0 - std::exp(-1.0 / (kFastReleaseSeconds * sampleRate_));
    dipLength_ = std::max<int32_t>(1, countSamples(kDipSeconds * sampleRate_));
}

void Adsr::setAttack(float seconds) {
    attack_ = floorTime(seconds, kMinAttack);
    const double n = timeConstantSamples(attack_);
    attackStep_ = 1.0 / n;
    attackCoef_ = 1.0 - std::exp(-1.0 / n);
    // A SNAP attack that has not counted a sample yet takes the new length.
    if (stage_ == kAttack && snap_ && stageCount_ == 0) attackSamples_ = stageSamples(attack_);
}

void Adsr::setDecay(float seconds) {
    decay_ = floorTime(seconds, kMinDecay);
    const double n = timeConstantSamples(decay_);
    decayStep_ = 1.0 / n;
    decayCoef_ = 1.0 - std::exp(-1.0 / n);
}

void Adsr::setSustain(float level) { sustain_ = level >= 0.0f ? std::min(level, 1.0f) : 0.0f; }

void Adsr::setRelease(float seconds) {
    release_ = floorTime(seconds, kMinRelease);
    releaseCoef_ = 1.0 - std::exp(-1.0 / timeConstantSamples(release_));
}

void Adsr::setTimeScale(double scale) {
    timeScale_ = std::isfinite(scale) ? std::max(scale, kMinTimeScale) : 1.0;
    updateCoefficients();
}

void Adsr::setPunch(float punch) { punch_ = punch == punch ? std::clamp(punch, -1.0f, 1.0f) : 0.0f; }

void Adsr::setHold(float seconds) { hold_ = seconds > 0.0f ? std::min(seconds, kMaxTime) : 0.0f; }

void Adsr::setStage(int32_t stage) { stage_ = std::clamp<int32_t>(stage, kIdle, kRelease); }

double Adsr::attackPeak() const {
    return retriggerLevel_ != 0.0 ? std::min(kPeakCap, 1.0 + kOvershoot * retriggerLevel_) : 1.0;
}

void Adsr::computeAttackNorm() {
    const double p = attackPeak();
    double n = 1.0;
    if (kAnalogTarget - attackStart_ > 1e-12 && kAnalogTarget - p > 1e-12) {
        n = std::log((kAnalogTarget - attackStart_) / (kAnalogTarget - p));
    }
    // A start at (or above) the peak has no attack to normalise.
    if (!(n > 1e-12)) n = 1.0;
    attackNorm_ = 1.0 / n;
}

inline void Adsr::markSeen() {
    seenStage_ = stage_;
    seenSnap_ = snap_;
}

void Adsr::gateOn(bool fromLevel, bool sing) {
    level_ = fromLevel ? output_ : 0.0;
    attackStart_ = level_;
    stage_ = kAttack;
    stageCount_ = 0;
    dipCount_ = 0;
    fastRelease_ = false;
    retriggerLevel_ = sing ? level_ : 0.0;
    attackSamples_ = stageSamples(attack_);
    attackY_ = 0.0;
    output_ = level_;
    computeAttackNorm();
    markSeen();
}

void Adsr::retrigger() {
    fastRelease_ = false;
    level_ = output_;
    if (stage_ == kIdle || level_ <= kRetriggerFloor) {
        gateOn(false, false);
        return;
    }
    stage_ = kAttack;
    dipCount_ = dipLength_;
    dipStep_ = level_ / dipLength_;
}

void Adsr::noteOff() {
    level_ = output_;
    releaseStart_ = level_;
    stage_ = kRelease;
    stageCount_ = 0;
    dipCount_ = 0;
    releaseSamples_ = stageSamples(release_);
    markSeen();
}

void Adsr::enterDecay() {
    level_ = output_;
    decayStart_ = level_;
    stage_ = kDecay;
    stageCount_ = 0;
    decaySamples_ = stageSamples(decay_);
    decayD_ = 1.0;
    decayY_ = 0.0;
    decaySpan_ = level_ - sustain_;
    markSeen();
}

void Adsr::setSing(bool sing) {
    const double peakBefore = attackPeak();
    sing_ = sing;
    if (!sing) retriggerLevel_ = 0.0;
    if (stage_ == kAttack && !snap_ && attackPeak() != peakBefore) {
        // The attack carries on toward the new peak from where it is.
        level_ = output_;
        attackStart_ = output_;
        attackY_ = 0.0;
        computeAttackNorm();
    }
}

void Adsr::copyRunningState(const Adsr& leader) {
    level_ = leader.level_;
    output_ = leader.output_;
    stage_ = leader.stage_;
    fastRelease_ = leader.fastRelease_;
    seenStage_ = leader.seenStage_;
    seenSnap_ = leader.seenSnap_;
    dipCount_ = leader.dipCount_;
    dipStep_ = leader.dipStep_;
    loopCount_ = leader.loopCount_;
    stageCount_ = leader.stageCount_;
    attackSamples_ = leader.attackSamples_;
    holdSamples_ = leader.holdSamples_;
    decaySamples_ = leader.decaySamples_;
    releaseSamples_ = leader.releaseSamples_;
    attackStart_ = leader.attackStart_;
    decayStart_ = leader.decayStart_;
    releaseStart_ = leader.releaseStart_;
    retriggerLevel_ = leader.retriggerLevel_;
    attackY_ = leader.attackY_;
    attackNorm_ = leader.attackNorm_;
    decayY_ = leader.decayY_;
    decayD_ = leader.decayD_;
    decaySpan_ = leader.decaySpan_;
}

// A setter or the voice changed the stage or the personality since the last sample: the stage
// that is now current restarts from the present output, so nothing jumps. (A SNAP segment counts
// its samples from its start level, so it restarts its count too.)
void Adsr::resynchronise() {
    level_ = output_;
    switch (stage_) {
        case kAttack:
            attackStart_ = level_;
            attackY_ = 0.0;
            stageCount_ = 0;
            attackSamples_ = stageSamples(attack_);
            computeAttackNorm();
            break;
        case kHold:
            stageCount_ = 0;
            holdSamples_ = countSamples(static_cast<double>(hold_) * timeScale_ * sampleRate_);
            break;
        case kDecay:
            decayY_ = 0.0;
            decayD_ = 1.0;
            stageCount_ = 0;
            decayStart_ = level_;
            decaySpan_ = level_ - sustain_;
            decaySamples_ = stageSamples(decay_);
            break;
        case kRelease:
            releaseStart_ = level_;
            stageCount_ = 0;
            releaseSamples_ = stageSamples(release_);
            break;
        default: break;
    }
    markSeen();
}

void Adsr::process(const float* in, float* out) { step(in, out); }

GraphKernel Adsr::graphKernel() const { return &directKernelVia<Adsr, &Adsr::step>; }

void Adsr::run(Module& module, const float*, const int32_t*, float* out, int32_t n) {
    Adsr& a = static_cast<Adsr&>(module);
    int32_t i = 0;
    while (i < n) {
        // One sample the general way (it settles a stage change made from outside), then as
        // many as the stage it leaves holds.
        a.step(nullptr, out + i);
        ++i;
        i += a.runSteadyStage(out + i, n - i);
    }
}

// The loops below are the step's own arithmetic, sample for sample: the levels first, then
// the outputs from them in a pass of their own.
inline int32_t Adsr::runSteadyStage(float* out, int32_t n) {
    if (n <= 0 || loop_) return 0;
    const double gain = gain_;
    auto outputs = [gain](const double* level, float* y, int32_t count) {
        for (int32_t i = 0; i < count; ++i) y[i] = cleanSample(static_cast<float>(level[i] * gain));
    };
    double levels[kRunLength];
    switch (stage_) {
        case kDecay: {
            if (snap_ || punch_ != 0.0f) return 0;
            const double c = decayCoef_;
            const double keep = 1.0 - c;
            const double s = sustain_;
            const double dy = decayStep_;
            double y = decayY_;
            double d = decayD_;
            double level = level_;
            // Over a chunk, d falls by at most keep^64 and the level moves toward the sustain
            // level by a fraction of the way at most 1 per step (from above toward a sustain of
            // 0, by keep^64 at most): a value that starts and ends the chunk at or above kTrust
            // (and far below the largest double) is never touched by the cleaning, which is
            // then left out.
            double keep64 = keep;
            for (int k = 0; k < 6; ++k) keep64 *= keep64;
            auto steps = [&]<bool CleanD, bool CleanLevel>(int32_t m) {
                for (int32_t i = 0; i < m; ++i) {
                    y += dy;
                    d = CleanD ? cleanState(d * keep) : d * keep;
                    level = CleanLevel ? cleanState(level + (s - level) * c) : level + (s - level) * c;
                    levels[i] = level;
                }
            };
            const bool sustainTrusted = s == 0.0 || (s >= kTrust && s <= 1.0 / kTrust);
            for (int32_t done = 0; done < n; done += kRunLength) {
                const int32_t m = std::min(n - done, kRunLength);
                const bool cleanD = !(d == 0.0 || (d * keep64 >= kTrust && d <= 1.0 / kTrust));
                const bool cleanLevel = !(sustainTrusted && level * keep64 >= kTrust && level <= 1.0 / kTrust);
                if (cleanD) {
                    if (cleanLevel) steps.template operator()<true, true>(m);
                    else steps.template operator()<true, false>(m);
                } else {
                    if (cleanLevel) steps.template operator()<false, true>(m);
                    else steps.template operator()<false, false>(m);
                }
                outputs(levels, out + done, m);
            }
            decayY_ = y;
            decayD_ = d;
            level_ = output_ = level;
            return n;
        }
        case kRelease: {
            if (snap_ && !fastRelease_) return 0;
            const double c = fastRelease_ ? fastReleaseCoef_ : releaseCoef_;
            double level = level_;
            for (int32_t done = 0; done < n; done += kRunLength) {
                const int32_t m = std::min(n - done, kRunLength);
                for (int32_t i = 0; i < m; ++i) {
                    level -= level * c;
                    if (level < kIdleLevel) {
                        outputs(levels, out + done, i);
                        goIdle();
                        out[done + i] = cleanSample(static_cast<float>(output_ * gain));
                        markSeen();
                        return done + i + 1;
                    }
                    levels[i] = level;
                }
                outputs(levels, out + done, m);
            }
            level_ = output_ = level;
            return n;
        }
        case kSustain:
        case kIdle: {
            output_ = level_;
            const float v = cleanSample(static_cast<float>(output_ * gain));
            for (int32_t i = 0; i < n; ++i) out[i] = v;
            return n;
        }
        default: return 0;
    }
}

int32_t Adsr::samplesBeforeIdle(int32_t limit) const {
    if (stage_ != seenStage_ || snap_ != seenSnap_) return -1;
    if (stage_ == kIdle) return 0;
    if (stage_ != kRelease) return limit;  // only a release ends by itself
    if (fastRelease_ || !snap_) {
        const double c = fastRelease_ ? fastReleaseCoef_ : releaseCoef_;
        // The level falls by the factor (1 - c) per sample (each step's rounding far inside the
        // margin of 2): one that ends the limit at twice the idle level or above ends no sample.
        if (level_ * std::pow(1.0 - c, limit) >= 2.0 * kIdleLevel) return limit;
        double level = level_;
        for (int32_t i = 0; i < limit; ++i) {
            level -= level * c;
            if (level < kIdleLevel) return i + 1;
        }
        return limit;
    }
    int32_t count = stageCount_;
    for (int32_t i = 0; i < limit; ++i) {
        count += 1;
        const double e = 1.0 - std::min(static_cast<double>(count) / releaseSamples_, 1.0);
        const double level = releaseStart_ * e * e * e;
        if (count >= releaseSamples_ || level < kIdleLevel) return i + 1;
    }
    return limit;
}

RunKernel Adsr::runKernel() const { return &run; }

inline void Adsr::step(const float*, float* out) {
    if (stage_ != seenStage_ || snap_ != seenSnap_) resynchronise();
    switch (stage_) {
        case kAttack: tickAttack(); break;
        case kHold: tickHold(); break;
        case kDecay: tickDecay(); break;
        case kSustain:
            output_ = level_;
            if (loop_) restartLoop();
            break;
        case kRelease: tickRelease(); break;
        default: output_ = level_; break;
    }
    out[0] = cleanSample(static_cast<float>(output_ * gain_));
    markSeen();
}


void Adsr::tickAttack() {
    if (dipCount_ >= 1) {
        // Retrigger dip: a short linear fall to silence, then a clean attack from 0.
        const bool lastDipSample = dipCount_ == 1;
        level_ -= dipStep_;
        output_ = level_;
        dipCount_ -= 1;
        if (lastDipSample || level_ <= 0.0) {
            level_ = output_ = 0.0;
            dipCount_ = 0;
            gateOn(false, false);
        }
        return;
    }
    if (snap_) {
        tickSnapAttack();
    } else {
        tickAnalogAttack();
    }
}

void Adsr::tickSnapAttack() {
    stageCount_ += 1;
    const double h = std::min(static_cast<double>(stageCount_) / attackSamples_, 1.0);
    const double p = attackPeak();
    const double span = p - attackStart_;
    level_ = attackStart_ + span * h;
    output_ = level_;
    if (punch_ > 0.0f) {
        output_ += (0.5 * (1.0 - pow4(1.0 - h)) + 0.5 * h - h) * punch_ * span;
    } else if (punch_ < -0.5f) {
        output_ += (0.5 * pow4(h) + 0.5 * h - h) * 2.0 * (-punch_ - 0.5) * span;
    }
    if (stageCount_ >= attackSamples_) {
        level_ = output_ = p;
        holdSamples_ = countSamples(static_cast<double>(hold_) * timeScale_ * sampleRate_);
        if (holdSamples_ < 1) {
            enterDecay();
        } else {
            stage_ = kHold;
            stageCount_ = 0;
        }
    }
}

void Adsr::tickAnalogAttack() {
    const double p = attackPeak();
    attackY_ += attackStep_;
    level_ += (kAnalogTarget - level_) * attackCoef_;
    if (level_ >= p) {
        stage_ = kDecay;
        decayY_ = 0.0;
        decayD_ = 1.0;
        level_ = output_ = p;
        decayStart_ = p;
        stageCount_ = 0;
        decaySpan_ = p - sustain_;
        return;
    }
    output_ = punch_ != 0.0f ? shapeAnalogAttack(p) : level_;
}

// Bends the RC attack without moving its peak, its duration or its landing: the RC progress is
// blended with the elapsed-time fraction t (a straight line in time), with an ease-in curve,
// or with a faster-starting curve built from the sixth power of the remaining charge.
double Adsr::shapeAnalogAttack(double p) const {
    const double rise = p - attackStart_;
    const double room = kAnalogTarget - attackStart_;
    if (rise <= 1e-12 || room <= 1e-12) return level_;
    const PunchBends b = bendsOf(punch_);
    const double base = (level_ - attackStart_) / rise;
    const double t = std::min(1.0, attackNorm_ * attackY_);
    double m = base + (t - base) * b.ramp;
    const double qEnd = (kAnalogTarget - p) / room;
    const double q = std::clamp((kAnalogTarget - level_) / room, qEnd, 1.0);
    const double qEnd6 = pow6(qEnd);
    const double den = 1.0 - qEnd6;
    double fast = t;
    double slow = t;
    if (den > 1e-12) {
        const double q6 = pow6(q);
        fast = (1.0 - q6) / den;
        slow = (qEnd6 / q6 - qEnd6) / den;
    }
    m += (0.5 * fast + 0.5 * t - base) * b.harden;
    m += (0.5 * slow + 0.5 * t - t) * b.ease;
    return level_ + (m - base) * rise;
}

void Adsr::tickHold() {
    output_ = level_;
    stageCount_ += 1;
    if (stageCount_ >= holdSamples_) enterDecay();
}

inline void Adsr::tickDecay() {
    if (snap_) {
        tickSnapDecay();
    } else {
        tickAnalogDecay();
    }
}

void Adsr::tickSnapDecay() {
    stageCount_ += 1;
    const double t = std::min(static_cast<double>(stageCount_) / decaySamples_, 1.0);
    const double g = 1.0 - t;
    const double g3 = g * g * g;
    level_ = decayStart_ + (1.0 - g3) * (sustain_ - decayStart_);
    output_ = level_;
    if (punch_ != 0.0f) {
        const PunchBends b = bendsOf(punch_);
        double r = g3;
        r += (g - g3) * b.ramp;
        r += (1.0 - std::pow(t, 1.5) - g) * b.ease;
        if (punch_ > 0.0f) {
            const double g2 = g * g;
            const double g4 = g2 * g2;
            const double g20 = g4 * g4 * g4 * g4 * g4;
            r += (kSnapDecayFastMix * g20 + kSnapDecaySlowMix * g2 - g3) * b.harden;
        }
        output_ = level_ + (r - g3) * decaySpan_;
    }
    if (stageCount_ >= decaySamples_) {
        level_ = output_ = sustain_;
        if (loop_) {
            restartLoop();
        } else {
            stage_ = kSustain;
        }
    }
}

inline void Adsr::tickAnalogDecay() {
    decayY_ += decayStep_;
    decayD_ = cleanState(decayD_ * (1.0 - decayCoef_));
    level_ = cleanState(level_ + (sustain_ - level_) * decayCoef_);
    output_ = level_;
    if (punch_ != 0.0f) {
        const PunchBends b = bendsOf(punch_);
        double m = decayD_;
        if (b.ramp > 0.0) {
            double lin = 1.0 - decayY_ * kInvDecayLinSpan;
            if (b.ease > 0.0) lin += ((1.0 - std::pow(decayY_ * kInvDecayEaseSpan, 1.5)) - lin) * b.ease;
            m = decayD_ + (std::max(lin, 0.0) - decayD_) * b.ramp;
        }
        if (b.harden > 0.0) {
            const double s = decayY_ * kInvDecayHardSpan;
            const double slow = s < 1.0 ? 1.0 - std::pow(s, 1.5) : 0.0;
            const double d2 = decayD_ * decayD_;
            const double d4 = d2 * d2;
            const double d12 = d4 * d4 * d4;
            m += (kDecayHardFastMix * d12 + kDecayHardSlowMix * slow - decayD_) * b.harden;
        }
        output_ = level_ + (m - decayD_) * decaySpan_;
    }
    if (loop_ && std::fabs(output_ - sustain_) < kLoopLanding) {
        level_ = output_;
        restartLoop();
    }
}

void Adsr::restartLoop() {
    loopCount_ += 1;
    retriggerLevel_ = 0.0;
    stage_ = kAttack;
    stageCount_ = 0;
    attackStart_ = level_;
    attackSamples_ = stageSamples(attack_);
    attackY_ = 0.0;
    output_ = level_;
    computeAttackNorm();
    markSeen();
}

inline void Adsr::tickRelease() {
    if (fastRelease_) {
        level_ -= level_ * fastReleaseCoef_;
        output_ = level_;
    } else if (snap_) {
        stageCount_ += 1;
        const double e = 1.0 - std::min(static_cast<double>(stageCount_) / releaseSamples_, 1.0);
        level_ = output_ = releaseStart_ * e * e * e;
        if (stageCount_ >= releaseSamples_) {
            goIdle();
            return;
        }
    } else {
        level_ -= level_ * releaseCoef_;
        output_ = level_;
    }
    if (level_ < kIdleLevel) goIdle();
}

void Adsr::goIdle() {
    level_ = output_ = 0.0;
    stage_ = kIdle;
}

}  // namespace ov
