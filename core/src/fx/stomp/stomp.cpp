/*
 * Wraps six distortion circuits as one mono pedal with input and output gain, dry/wet mix, meters
 * and smoothed controls. setSettings stores targets and starts a short ramp when the circuit or
 * variant changes. A sample goes through enter, runCircuit and leave; processRun, processPair and
 * idleTick are the block, stereo and idle forms of that path and share its smoothers, ramp and
 * priming. After a bypass, a reset or a prime request, the next running sample primes, which
 * resets the circuit instead of resuming old state.
 */
#include "fx/stomp/stomp.h"

#include <algorithm>
#include <cmath>

#include "fx/fx_rate.h"

namespace ov {

namespace {

// The pull's clamp, with a NaN read as the range's low end.
float clampedOrLow(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

int32_t runningCircuit(int32_t circuit) {
    return circuit >= StompSettings::kScream && circuit <= StompSettings::kFace ? circuit : StompSettings::kRat;
}

double cleanInput(float x) {
    // A NaN or infinity let in here would stay in the recursive filter states, so it becomes
    // silence.
    if (!std::isfinite(x)) return 0.0;
    return std::clamp(static_cast<double>(x), -Stomp::kInputLimit, Stomp::kInputLimit);
}

}  // namespace

void Stomp::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    smoothers_[kInputGain].setTime(kGainSeconds, sampleRate_);
    smoothers_[kOutputGain].setTime(kGainSeconds, sampleRate_);
    smoothers_[kDrive].setTime(kControlSeconds, sampleRate_);
    smoothers_[kTone].setTime(kControlSeconds, sampleRate_);
    smoothers_[kCleanup].setTime(kControlSeconds, sampleRate_);
    outputCouplingK_ = onePoleCoefficient(kOutputCouplingHz, sampleRate_);
    scream_.prepare(sampleRate_);
    muff_.prepare(sampleRate_);
    rat_.prepare(sampleRate_);
    opMuff_.prepare(sampleRate_);
    klon_.prepare(sampleRate_);
    face_.prepare(sampleRate_, math_);
    face_.allowAvx(true);
    reset();
}

void Stomp::setExactMath(bool exact, bool countCalls) {
    math_.setExact(exact, countCalls);
    face_.prepare(sampleRate_, math_);
}

// Has to follow prepare, which turns AVX back on for scream_, rat_, opMuff_ and face_ whatever was
// set before.
void Stomp::allowAvx(bool allowed) {
    scream_.allowAvx(allowed);
    rat_.allowAvx(allowed);
    klon_.allowAvx(allowed);
    muff_.allowAvx(allowed);
    opMuff_.allowAvx(allowed);
    face_.allowAvx(allowed);
}

void Stomp::reset() {
    rampRemaining_ = 0;
    primed_ = false;
    dry_.reset();
    wet_ = 0.0;
    outputCoupling_ = {};
    inputPeak_ = circuitPeak_ = 0.0f;
    clips_ = {};
    scream_.reset();
    muff_.reset();
    rat_.reset();
    opMuff_.reset();
    klon_.reset();
    face_.reset();
}

void Stomp::setSettings(const StompSettings& s) {
    settings_ = s;
    off_ = s.off;
    mix_ = clampedOrLow(s.mix, 0.0f, 1.0f);

    const int32_t circuit = runningCircuit(s.circuitModel);
    const int32_t variant = std::clamp(s.variant, 0, 2);
    // The change counters catch what comparing values cannot: a switch from one circuit to another
    // and back between two calls leaves circuit the same but still restarts it.
    const bool newCircuit = s.circuitChanges != circuitChangesSeen_ || circuit != circuit_;
    const bool newVariant = s.variantChanges != variantChangesSeen_ || variant != variant_;
    circuitChangesSeen_ = s.circuitChanges;
    variantChangesSeen_ = s.variantChanges;
    circuit_ = circuit;
    variant_ = variant;
    if (newCircuit || newVariant) {
        resetChangeRamp();
        resetCircuit();
    }
    if (s.primeClears != primeClearsSeen_) {
        primeClearsSeen_ = s.primeClears;
        primed_ = false;
    }

    const float inputDb = clampedOrLow(s.inputDb, -96.0f, 24.0f);
    if (inputDb != inputDb_) {
        inputDb_ = inputDb;
        smoothers_[kInputGain].target = fxDbToGain(inputDb);
    }
    const float outputDb = clampedOrLow(s.outputDb, -24.0f, 12.0f);
    if (outputDb != outputDb_) {
        outputDb_ = outputDb;
        smoothers_[kOutputGain].target = fxDbToGain(outputDb);
    }
    smoothers_[kDrive].target = clampedOrLow(s.drive, 0.02f, 100.0f);
    smoothers_[kTone].target = clampedOrLow(s.tone, 0.0f, 1.0f);
    smoothers_[kCleanup].target = clampedOrLow(s.cleanup, 0.0f, 1.0f);
}

void Stomp::resetChangeRamp() {
    rampRemaining_ = samplesFor(kRampSeconds, sampleRate_);
    // Share of the remaining distance covered per sample: a time constant of 48 samples gives 1 -
    // exp(-1/48), about 0.021. The floor of one sample caps it at about 0.63.
    rampCoefficient_ = 1.0 - std::exp(-1.0 / std::max(1.0, kRampTimeConstant * sampleRate_));
}

// Clears the selected circuit alone. The others may keep old state because setSettings calls this
// whenever one of them is selected.
void Stomp::resetCircuit() {
    outputCoupling_ = {};
    switch (circuit_) {
        case StompSettings::kScream:
            scream_.reset();
            return;
        case StompSettings::kMuff:
            muff_.reset();
            return;
        case StompSettings::kOpMuff:
            opMuff_.reset();
            return;
        case StompSettings::kKlon:
            klon_.reset();
            return;
        case StompSettings::kFace:
            face_.reset();
            return;
        default:
            rat_.reset();
            return;
    }
}

// Snapping starts the controls at their targets rather than gliding from values left before a
// bypass. A false snapOnPrime_ holds for one priming, since it is set back to true here.
void Stomp::prime() {
    if (snapOnPrime_)
        for (StompSmoother& s : smoothers_) s.snap();
    primed_ = true;
    snapOnPrime_ = true;
    wet_ = 0.0;
    // The dry ring was not written while the pedal was off: it must not replay old input.
    dry_.reset();
    resetCircuit();
}

void Stomp::tickSmoothers() {
    for (StompSmoother& s : smoothers_) s.tick();
}

StompControls Stomp::controls() const {
    return {smoothers_[kDrive].current, smoothers_[kTone].current, smoothers_[kCleanup].current, variant_};
}

double Stomp::runCircuit(double v) {
    const StompControls c = controls();
    switch (circuit_) {
        case StompSettings::kScream:
            return scream_.process(v, c, math_, clips_);
        case StompSettings::kMuff:
            return muff_.process(v, c, math_, clips_);
        case StompSettings::kOpMuff:
            return opMuff_.process(v, c, math_, clips_);
        case StompSettings::kKlon:
            return klon_.process(v, c, math_, clips_, stats_);
        case StompSettings::kFace:
            return face_.process(v, c, math_, clips_, stats_);
        default:
            return rat_.process(v, c, math_, clips_);
    }
}

double Stomp::outputScale() const {
    switch (circuit_) {
        case StompSettings::kScream:
            return scream_.outputScale(variant_);
        case StompSettings::kMuff:
            return muff_.outputScale(variant_);
        case StompSettings::kOpMuff:
            return opMuff_.outputScale(variant_);
        case StompSettings::kKlon:
            return klon_.outputScale(variant_);
        case StompSettings::kFace:
            return face_.outputScale(variant_);
        default:
            return rat_.outputScale(variant_);
    }
}

// Subtracting the low-passed signal makes a high-pass that takes out DC. kKlon and kFace skip it
// and leave its state alone.
double Stomp::coupleOutput(double u) {
    if (circuit_ == StompSettings::kKlon || circuit_ == StompSettings::kFace) return u;
    return u - outputCoupling_.process(u, outputCouplingK_);
}

// Returns false for bypass, leaving in and v unwritten, and clears primed_ so that coming back
// restarts the circuit. Priming comes before the tick so that a snap already applies to this
// sample's gain.
inline bool Stomp::enter(float x, double& in, double& v) {
    if (off_ || !(mix_ > 0.0f)) {
        primed_ = false;
        return false;
    }
    if (!primed_) prime();
    tickSmoothers();
    in = cleanInput(x);
    v = in * smoothers_[kInputGain].current;
    return true;
}

// Second half of enter: takes its in and v plus the circuit's output u. Call it once per entered
// sample, since it advances the coupling filter, the ramp and the dry ring.
inline float Stomp::leave(double in, double v, double u) {
    inputPeak_ = std::max(inputPeak_, static_cast<float>(std::fabs(v)));
    circuitPeak_ = std::max(circuitPeak_, static_cast<float>(std::fabs(u)));

    double y = outputScale() * coupleOutput(u) * smoothers_[kOutputGain].current;
    if (rampRemaining_ > 0) {
        --rampRemaining_;
        // Closes part of the gap from the last wet value, hiding the step of a restarted circuit:
        // from 0.5 towards 0 at 0.021 gives 0.4895.
        y = wet_ + (y - wet_) * rampCoefficient_;
    }
    wet_ = cleanState(y);
    // Runs even at full mix, so that the ring holds current input when the mix comes down.
    const double dry = dry_.process(in);
    if (mix_ >= 1.0f) return static_cast<float>(wet_);
    return static_cast<float>(dry + (wet_ - dry) * mix_);
}

float Stomp::process(float x) {
    double in, v;
    if (!enter(x, in, v)) return x;
    return leave(in, v, runCircuit(v));
}

// Exact equality, not a tolerance: processHeld leaves the ticks out, so any gap left here would be
// frozen into the sound.
bool Stomp::smoothersSettled() const {
    for (const StompSmoother& s : smoothers_)
        if (s.current != s.target) return false;
    return true;
}

void Stomp::processRun(const float* in, float* out, int32_t n) {
    // Tested once for the whole run, so settings must not change while it is in progress.
    if (off_ || !(mix_ > 0.0f)) {
        primed_ = false;
        std::copy(in, in + n, out);
        return;
    }
    int32_t k = 0;
    // Until the controls hold (priming may snap them), sample by sample.
    for (; k < n && !(primed_ && smoothersSettled()); ++k) out[k] = process(in[k]);
    // A settled smoother's tick gives its target again: the ticks are left out from here on.
    for (; k < n; k += kHeldRun) processHeld(in + k, out + k, std::min(n - k, kHeldRun));
}

// Needs a primed pedal, settled smoothers and n of at most kHeldRun, the size of the local arrays.
// in is read in full before out is written, so both may be the same buffer.
void Stomp::processHeld(const float* in, float* out, int32_t n) {
    // The frame before the circuit, the circuit over the run, then the frame after it: each
    // state and meter sees the samples in the order process gives them.
    double dryIn[kHeldRun];
    double wetIn[kHeldRun];
    const double inputGain = smoothers_[kInputGain].current;
    float inputPeak = inputPeak_;
    for (int32_t k = 0; k < n; ++k) {
        const double x = cleanInput(in[k]);
        dryIn[k] = x;
        wetIn[k] = x * inputGain;
        inputPeak = std::max(inputPeak, static_cast<float>(std::fabs(wetIn[k])));
    }
    inputPeak_ = inputPeak;

    if (circuit_ == StompSettings::kScream) {
        scream_.processRun(wetIn, wetIn, n, controls(), math_, clips_);
    } else {
        for (int32_t k = 0; k < n; ++k) wetIn[k] = runCircuit(wetIn[k]);
    }

    const double scale = outputScale();
    const double outputGain = smoothers_[kOutputGain].current;
    const bool full = mix_ >= 1.0f;
    const double mix = mix_;
    float circuitPeak = circuitPeak_;
    double wet = wet_;
    for (int32_t k = 0; k < n; ++k) {
        const double u = wetIn[k];
        circuitPeak = std::max(circuitPeak, static_cast<float>(std::fabs(u)));
        double y = scale * coupleOutput(u) * outputGain;
        // smoothersSettled does not look at the ramp, so it can still be running here.
        if (rampRemaining_ > 0) {
            --rampRemaining_;
            y = wet + (y - wet) * rampCoefficient_;
        }
        wet = cleanState(y);
        const double dry = dry_.process(dryIn[k]);
        out[k] = full ? static_cast<float>(wet) : static_cast<float>(dry + (wet - dry) * mix);
    }
    circuitPeak_ = circuitPeak;
    wet_ = wet;
}

void Stomp::processPair(Stomp& l, Stomp& r, float& xl, float& xr) {
    // enter() writes these whenever it returns true; the zeros only quiet a warning some
    // optimisation levels give when they cannot see that.
    double inL = 0.0, vL = 0.0, inR = 0.0, vR = 0.0;
    const bool runL = l.enter(xl, inL, vL);
    const bool runR = r.enter(xr, inR, vR);
    // The paired form needs both sides running the same one of these three circuits. Variant and
    // controls may still differ, as each side passes its own.
    if (runL && runR && l.circuit_ == r.circuit_ &&
        (l.circuit_ == StompSettings::kScream || l.circuit_ == StompSettings::kKlon ||
         l.circuit_ == StompSettings::kRat)) {
        double uL = vL, uR = vR;
        if (l.circuit_ == StompSettings::kScream)
            ScreamCircuit::processPair(l.scream_, r.scream_, uL, uR, l.controls(), r.controls(), l.math_, r.math_,
                                       l.clips_, r.clips_);
        else if (l.circuit_ == StompSettings::kKlon)
            KlonCircuit::processPair(l.klon_, r.klon_, uL, uR, l.controls(), r.controls(), l.math_, r.math_, l.clips_,
                                     r.clips_, l.stats_, r.stats_);
        else
            RatCircuit::processPair(l.rat_, r.rat_, uL, uR, l.controls(), r.controls(), l.math_, r.math_, l.clips_,
                                    r.clips_);
        xl = l.leave(inL, vL, uL);
        xr = r.leave(inR, vR, uR);
        return;
    }
    // enter has already ticked the smoothers, so finishing here must not go through process, which
    // would tick them twice. A bypassed side keeps its sample as it came.
    if (runL) xl = l.leave(inL, vL, l.runCircuit(vL));
    if (runR) xr = r.leave(inR, vR, r.runCircuit(vR));
}

// Moves time on without running the circuit: the controls keep gliding and a pending ramp fades
// wet_ towards 0. With no ramp left, wet_ drops to 0 at once.
void Stomp::idleTick() {
    if (off_ || !(mix_ > 0.0f)) {
        primed_ = false;
        return;
    }
    if (!primed_) prime();
    tickSmoothers();
    if (rampRemaining_ > 0) {
        --rampRemaining_;
        wet_ = cleanState(wet_ - wet_ * rampCoefficient_);
    } else {
        wet_ = 0.0;
    }
    if (circuit_ == StompSettings::kFace) face_.updateDrive(smoothers_[kDrive].current);
}

// True when bypassed, or when priming, ramp, wet_ and smoothers have all come to rest, so further
// idle ticks would move none of them.
bool Stomp::idleSettled() const {
    if (off_ || !(mix_ > 0.0f)) return true;
    return primed_ && rampRemaining_ <= 0 && wet_ == 0.0 && smoothersSettled();
}

StompMeterReading Stomp::takeMeterReading() {
    // Reading clears the peaks and counts, so each reading covers the time since the last one and
    // two readers would split them.
    const StompMeterReading r{inputPeak_, clips_.fraction(), circuitPeak_};
    inputPeak_ = circuitPeak_ = 0.0f;
    clips_ = {};
    return r;
}

}  // namespace ov
