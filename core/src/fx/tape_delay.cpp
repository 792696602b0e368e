// The tape delay's two-rate half: preparation, settings from the pull and global modulation,
// the coefficients they turn into, and the meter readings (fx/tape_delay.h). The per-sample
// modes are in tape_delay_process.cpp.
#include "fx/tape_delay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"

namespace ov {
namespace {

// Turns clamped settings and the sample rate into the coefficients, modulation depths and tap
// tables that the per-sample code reads. The setters compare the clamped value with the stored
// one, so an unchanged setting recomputes nothing. TAPE's filters follow the speed in every mode,
// while the other modes' values are refreshed only when one of those modes is selected, so a mode
// change has to go through setMode(). takeMeterReadings() hands out what the per-sample code has
// gathered and starts a new measuring period.
constexpr double kNominalIps = 7.5;
constexpr double kLinePad = 256.0;

// Every setter's clamp; a NaN reads as the low end.
template <typename T>
T clampSetting(T v, T lo, T hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}

}  // namespace

int32_t TapeDelay::mainLineLength(double sampleRate) {
    return static_cast<int32_t>(std::ceil(1.5 * effectRate(sampleRate)) + kLinePad);
}

// grainSum() needs the deeper line because a reversed grain falls back by more than one sample of
// delay for each sample it plays.
int32_t TapeDelay::longLineLength(double sampleRate) {
    return static_cast<int32_t>(std::ceil(5.151 * effectRate(sampleRate)) + kLinePad);
}

// The table has kWindowSize + 1 points rising from 0 through 0.5 to 1; the extra point lets
// window() interpolate right up to x = 1.
TapeDelay::TapeDelay() {
    for (int32_t i = 0; i <= kWindowSize; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(i * std::numbers::pi / kWindowSize));
    prepare(kFxDefaultRate);
}

// The rate is stored first because the steps after it read it, and reset() runs last, so the
// filter resets must leave the coefficients set here in place.
void TapeDelay::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    head_[0].allocate(mainLineLength(sampleRate_), longLineLength(sampleRate_), sampleRate_, 1.0);
    // The right head's diffuser stages are 7 % longer before rounding to primes, so the two sides
    // smear differently.
    head_[1].allocate(mainLineLength(sampleRate_), longLineLength(sampleRate_), sampleRate_, 1.07);
    wow1Hz_.setIncrement(1.0 / sampleRate_);
    flutter8Hz_.setIncrement(8.0 / sampleRate_);
    // A delay swinging by D sin(2 pi f t) bends the pitch by at most 2 pi f D, hence the division:
    // full wow swings about 0.48 ms either way.
    wowDepthS_ = wow_ * 0.003 / kTwoPi;
    flutterDepthS_ = flutter_ * 0.0015 / (8.0 * kTwoPi);
    updateSpeedFilters();
    update();
    updateDucking();
    reset();
}

void TapeDelay::reset() {
    head_[0].clear();
    head_[1].clear();
    // The first synced sample takes its time at once instead of gliding to it from an old value.
    jumpTime_ = true;
    wow1Hz_.reset();
    flutter8Hz_.reset();
    chorusPhase_ = 0.0;
    glidedTimeMs_ = sync_ ? syncedTimeMs_ : timeMs_;
    duckGain_ = 1.0;
    duckEnvelope_ = 0.0;
    duckActive_ = false;
    reverseProgress_ = 0.0;
    currentDelay_ = 0.0;
    diffusionCleared_ = false;
    wetPeak_ = 0.0f;
    saturationCount_ = saturationSamples_ = 0;
}

// --- Settings ------------------------------------------------------------------------------

void TapeDelay::setSettings(const TapeSettings& s) {
    const int32_t mode = std::clamp(s.mode, kTape, kMulti);
    // A changed count restarts the mode even if its number is the same, as after a switch away and
    // back between two calls.
    if (s.modeChanges != modeChanges_ || mode != mode_) {
        modeChanges_ = s.modeChanges;
        setMode(mode);
    }
    sync_ = s.sync;
    syncedTimeMs_ = clampSetting(s.syncedTimeMs, kMinTimeMs, kMaxTimeMs);
    // Switched off since the last record: the next synced time jumps, the ducker starts afresh
    // and the diffuser is cleared again before its first use.
    if (s.clearRequests != clearRequests_) {
        clearRequests_ = s.clearRequests;
        jumpTime_ = true;
        duckActive_ = false;
        diffusionCleared_ = false;
    }
    off_ = s.bypassed;
    timeMs_ = clampSetting(static_cast<double>(s.timeMs), kMinTimeMs, kMaxTimeMs);
    // In TAPE recordTape() also multiplies the feedback by drive_, so this limit is not the loop
    // gain there.
    feedback_ = clampSetting(s.feedback, 0.0f, 0.92f);
    mix_ = clampSetting(s.mix, 0.0f, 1.0f);
    setSpeed(s.speed);
    setDrive(s.drive);
    setWow(s.wow);
    setFlutter(s.flutter);
    setPingPong(s.pingpong);
    spread_ = clampSetting(s.spread, -0.5f, 0.5f);
    const double threshold = clampSetting(static_cast<double>(s.duckThresholdDb), -60.0, 0.0);
    const double attack = clampSetting(static_cast<double>(s.duckAttackMs), 1.0, 200.0);
    const double release = clampSetting(static_cast<double>(s.duckReleaseMs), 20.0, 2000.0);
    // The comparison uses clamped values, so a setting held out of range does not recompute the
    // exponentials on each call.
    if (s.duckChanges != duckChanges_ || threshold != duckThresholdDb_ || attack != duckAttackMs_ ||
        release != duckReleaseMs_) {
        duckChanges_ = s.duckChanges;
        duckThresholdDb_ = threshold;
        duckAttackMs_ = attack;
        duckReleaseMs_ = release;
        updateDucking();
    }
    duck_ = clampSetting(s.duck, 0.0f, 1.0f);
    // mixStereo() skips duckGain() at zero, so the restart has to be armed here.
    if (duck_ == 0.0f) duckActive_ = false;
    diffusion_ = clampSetting(s.diffusion, 0.0f, 1.0f);
    diffusionGain_ = clampSetting(s.diffusionGain, 0.0f, 0.72f);
}

void TapeDelay::setSpeed(float ips) {
    const double v = clampSetting(static_cast<double>(ips), 3.75, 15.0);
    if (v == speedIps_) return;
    speedIps_ = v;
    updateSpeedFilters();
    update();
}

// In TAPE the drive is applied per sample; in the other modes it sets the feedback damping, which
// is why update() follows.
void TapeDelay::setDrive(float drive) {
    const float v = clampSetting(drive, 0.25f, 6.0f);
    if (v == drive_) return;
    drive_ = v;
    update();
}

void TapeDelay::setWow(float wow) {
    const float v = clampSetting(wow, 0.0f, 1.0f);
    if (v == wow_) return;
    wow_ = v;
    wowDepthS_ = wow_ * 0.003 / kTwoPi;  // 0.3 % peak pitch deviation at 1 Hz
    // Wow also sets the chorus depth, the reverse detune and the tap count.
    update();
}

void TapeDelay::setFlutter(float flutter) {
    const float v = clampSetting(flutter, 0.0f, 1.0f);
    if (v == flutter_) return;
    flutter_ = v;
    flutterDepthS_ = flutter_ * 0.0015 / (8.0 * kTwoPi);  // 0.15 % at 8 Hz
    update();
}

void TapeDelay::setPingPong(float amount) {
    const float v = clampSetting(amount, 0.0f, 1.0f);
    if (v == pingPong_) return;
    pingPong_ = v;
    update();
}

// The lines keep their contents; every filter and grain state of the old mode is dropped.
void TapeDelay::setMode(int32_t mode) {
    mode_ = mode;
    head_[0].clearFilters();
    head_[1].clearFilters();
    reverseProgress_ = 0.0;
    // update() does nothing in TAPE, so this call, made after mode_ is set, picks up the settings
    // that changed meanwhile.
    update();
}

// Head bump: an RBJ peaking section, +4.5 dB (A = 10^(4.5/40)), alpha = sin w0 / 1.8, at
// 38.1 Hz x speed / 7.5 within 20..150 Hz; high cut at 8000 Hz x speed / 7.5 within 2..16 kHz.
void TapeDelay::updateSpeedFilters() {
    const double r = speedIps_ / kNominalIps;
    // At 3.75 ips 38.1 x 0.5 = 19.05 Hz is raised to 20; at 15 ips the bump sits at 76.2 Hz.
    bumpHz_ = std::clamp(38.1 * r, 20.0, 150.0);
    const double w0 = kTwoPi * bumpHz_ / sampleRate_;
    const double a = std::pow(10.0, 0.1125);
    const double alpha = std::sin(w0) / 1.8;
    const double cosW = std::cos(w0);
    const double a0 = 1.0 + alpha / a;
    for (TapeHead& h : head_) {
        h.bump.b0 = (1.0 + alpha * a) / a0;
        h.bump.b1 = -2.0 * cosW / a0;
        h.bump.b2 = (1.0 - alpha * a) / a0;
        h.bump.a1 = -2.0 * cosW / a0;
        h.bump.a2 = (1.0 - alpha / a) / a0;
    }
    highCutHz_ = std::clamp(8000.0 * r, 2000.0, 16000.0);
    highCutK_ = onePoleTptCoefficient(highCutHz_, sampleRate_);
}

// The coefficients of the three modes other than TAPE, which keeps its own.
void TapeDelay::update() {
    if (mode_ == kTape) return;
    const double rate = sampleRate_;
    const double b = std::log2(speedIps_ / kNominalIps);  // -1..1

    const double dampingHz = 9000.0 / drive_;
    // Damping switches off at drive 0.45 and below, where 9000 / 0.45 reaches 20000 Hz; drive 6
    // gives 1500 Hz.
    dampingOn_ = dampingHz < 20000.0;
    dampingK_ = onePoleTptCoefficient(dampingHz, rate);

    chorusDepthS_ = wow_ * 0.002;
    // The chorus rate runs exponentially from 0.1 Hz at flutter 0 to 5 Hz at flutter 1.
    chorusIncrement_ = 0.1 * std::pow(50.0, static_cast<double>(flutter_)) / rate;

    toneLowOn_ = speedIps_ < kNominalIps;
    toneHighOn_ = speedIps_ > kNominalIps;
    // Both tones meet at 1000 Hz at their extremes: the low pass at 3.75 ips (20000 / 20), the
    // high pass at 15 ips (20 x 50).
    toneLowK_ = onePoleTptCoefficient(20000.0 * std::pow(20.0, b), rate);
    toneHighK_ = onePoleTptCoefficient(20.0 * std::pow(50.0, b), rate);

    const double r = speedIps_ / kNominalIps;
    const double detune = wow_ * 50.0 / 2400.0;  // +-wow x 50 cents
    // The heads are detuned in opposite directions, which puts them 50 cents apart at full wow.
    reverseRate_[0] = r * std::exp2(detune);
    reverseRate_[1] = r * std::exp2(-detune);
    fadeShare_ = flutter_;
    for (int32_t side = 0; side < 2; ++side) {
        // A grain faster than 1 shifts its content up, so the signal is low-passed before it is
        // written: at rate 2 the cutoff of 0.225 x rate lands on 0.45 x rate when played.
        antiAliasOn_[side] = reverseRate_[side] > 1.0;
        antiAliasK_[side] = onePoleTptCoefficient(0.45 * rate / reverseRate_[side], rate);
    }

    // Taps: position i = (J^0 + .. + J^i) / (J^0 + .. + J^(n-1)), J = 2^-b, so 7.5 ips spaces
    // them evenly and the last sits at the full time; alternate taps leave the opposite side.
    tapCount_ = std::clamp(static_cast<int32_t>(std::lround(wow_ * 6.0f)) + 2, 2, kMaxTaps);
    // With three taps, 15 ips gives J = 0.5 and positions 0.571, 0.857 and 1, bunched late; 3.75
    // ips gives J = 2 and 0.143, 0.429 and 1.
    const double j = std::exp2(-b);
    double total = 0.0;
    for (int32_t k = 0; k < tapCount_; ++k) total += std::pow(j, k);
    double running = 0.0;
    const float away = 1.0f - pingPong_;
    for (int32_t i = 0; i < kMaxTaps; ++i) {
        if (i >= tapCount_) {
            tapPosition_[i] = 1.0;
            tapLevel_[i] = 0.0f;
            tapGain_[0][i] = tapGain_[1][i] = 0.0f;
            continue;
        }
        running += std::pow(j, i);
        // The last tap is set to exactly 1 so that rounding cannot move the one that feeds back.
        tapPosition_[i] = i == tapCount_ - 1 ? 1.0 : running / total;
        // Each tap is 12 x flutter dB below the one before it.
        tapLevel_[i] = static_cast<float>(std::pow(10.0, -12.0 * flutter_ * i / 20.0));
        const bool odd = (i & 1) != 0;
        tapGain_[0][i] = odd ? away : 1.0f;
        tapGain_[1][i] = odd ? 1.0f : away;
    }
}

void TapeDelay::updateDucking() {
    const double rate = sampleRate_;
    // Such a coefficient is the share of the distance left after one sample; after the time
    // constant about 37 % remains.
    c5_ = std::exp(-1.0 / (0.005 * rate));
    c30_ = std::exp(-1.0 / (0.03 * rate));
    duckAttack_ = std::exp(-1.0 / (duckAttackMs_ / 1000.0 * rate));
    duckRelease_ = std::exp(-1.0 / (duckReleaseMs_ / 1000.0 * rate));
    inverseThreshold_ = 1.0 / std::pow(10.0, duckThresholdDb_ / 20.0);
}

// --- Meter readings ------------------------------------------------------------------------

double TapeDelay::currentDelayMs() const { return currentDelay_ * 1000.0 / sampleRate_; }

double TapeDelay::auxMotion() const {
    switch (mode_) {
        case kTape:
            // The ratio covers the samples since the last reading, and with none recorded yet it
            // is 0 rather than a division by zero.
            return saturationSamples_ > 0 ? static_cast<double>(saturationCount_) / saturationSamples_ : 0.0;
        case kDigital:
            return chorusPhase_;
        case kReverse:
            return reverseProgress_;
        default:
            return 0.0;
    }
}

// Reading is destructive: auxMotion() must run before the counters are zeroed, and a second reader
// would find the peak and the saturation count already cleared.
void TapeDelay::takeMeterReadings(float aux[3]) {
    aux[0] = static_cast<float>(currentDelayMs());
    aux[1] = wetPeak_;
    aux[2] = static_cast<float>(auxMotion());
    wetPeak_ = 0.0f;
    saturationCount_ = 0;
    saturationSamples_ = 0;
}

}  // namespace ov
