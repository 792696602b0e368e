/*
 * Blends a ReverbEngine into the signal, taking settings from single setters or from a whole
 * record. prepare builds the engine and opens a fresh window that lasts until the first frame; in
 * it a structural change rebuilds the engine, and later changes only go to the engine's
 * setSettings. Audio passes through frame or frames, then stepFade moves between the engine's
 * output and the plain input, and meterWet measures the difference. While off_ is set, the process
 * methods return the input and touch neither engine, fade nor meter.
 */
#include "fx/reverb/plate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "fx/fx_rate.h"
#include "fx/reverb/plate_settings_map.h"

namespace ov {
namespace {

// A classic parameter clamped to its range; a value that is not a number keeps the last one.
float clampedOr(float v, float lo, float hi, float last) { return std::isnan(v) ? last : std::clamp(v, lo, hi); }

// The fields whose change in the fresh window asks for an engine built for them.
bool structuralChange(const ReverbSettings& a, const ReverbSettings& b) {
    return a.predelayMs != b.predelayMs || a.mix != b.mix || a.wetGainDb != b.wetGainDb || a.width != b.width ||
           a.outputDb != b.outputDb || a.size != b.size || a.model != b.model || a.shape != b.shape;
}

}  // namespace

void Plate::prepare(double sampleRate) {
    sampleRate_ = std::max(1000.0, effectRate(sampleRate));
    fadeStep_ = static_cast<float>(1.0 / (0.01 * sampleRate_));
    wetCoef_ = 1.0 - std::exp(-2.0 * std::numbers::pi * 2000.0 / sampleRate_);
    wetMeter_ = PlateWetMeter{};
    // Only these six fields are refreshed. The rest of pendingSettings_ carries over, so preparing
    // for a new rate keeps what the last record set.
    pendingSettings_.decaySeconds = decay_;
    pendingSettings_.size = size_;
    pendingSettings_.damping = damping_;
    pendingSettings_.diffusion = diffusion_;
    pendingSettings_.mix = mix_;
    pendingSettings_.width = width_;
    // Frees the old engine before the next one is allocated.
    engine_.reset();
    rebuiltFresh_ = true;
    engineRate_ = sampleRate_;
    engine_ = std::make_unique<ReverbEngine>(engineRate_, pendingSettings_, ReverbEngine::kSlotTag);
    builtSettings_ = pendingSettings_;
    builtFresh_ = true;
    justPrepared_ = true;
    engine_->reset();
    // Starts at the fade's end point, so playback does not open with a 10 ms blend.
    fade_ = mix_ == 0.0f ? 1.0f : 0.0f;
}

void Plate::commitSettings() {
    if (!engine_) return;
    engine_->setSettings(pendingSettings_);
    ++engineCommits_;
    // prepare sets both flags and the first frame clears them. builtSettings_ follows each
    // rebuild, so the next commit is compared with the engine as it now stands.
    if (builtFresh_ && rebuiltFresh_ && structuralChange(pendingSettings_, builtSettings_)) {
        engine_->rebuild(pendingSettings_);
        builtSettings_ = pendingSettings_;
        ++rebuilds_;
    }
}

void Plate::setSettings(const PlateSettings& record) {
    setOff(record.bypassed);
    // One commit at most, so a patch arriving in the fresh window rebuilds the engine once.
    const bool mixMoved = storeMix(record.mix);
    // Apart from bypassed and mix, the record is read only when its commit count has changed, so a
    // value given to setDecay and its like stands until the next new record.
    const bool recordMoved = record.commits != seenCommits_;
    if (recordMoved) {
        seenCommits_ = record.commits;
        decay_ = clampedOr(record.decay, 0.15f, 10.0f, decay_);
        size_ = clampedOr(record.size, 0.75f, 1.5f, size_);
        damping_ = clampedOr(record.damping, 0.0f, 1.0f, damping_);
        diffusion_ = clampedOr(record.diffusion, 0.0f, 1.0f, diffusion_);
        width_ = clampedOr(record.width, 0.0f, 1.0f, width_);
        pendingSettings_.decaySeconds = decay_;
        pendingSettings_.size = size_;
        pendingSettings_.damping = damping_;
        pendingSettings_.diffusion = diffusion_;
        pendingSettings_.width = width_;
        mapPlateVelm(record, pendingSettings_);
    }
    if (mixMoved || recordMoved) commitSettings();
}

void Plate::setClassic(float value, float lo, float hi, float& held, double ReverbSettings::*field) {
    held = clampedOr(value, lo, hi, held);
    // A value that is not a number commits the held one again; unlike setMix, this commits even
    // when nothing changed.
    pendingSettings_.*field = held;
    commitSettings();
}

void Plate::setDecay(float seconds) { setClassic(seconds, 0.15f, 10.0f, decay_, &ReverbSettings::decaySeconds); }
void Plate::setSize(float size) { setClassic(size, 0.75f, 1.5f, size_, &ReverbSettings::size); }
void Plate::setDamping(float damping) { setClassic(damping, 0.0f, 1.0f, damping_, &ReverbSettings::damping); }
void Plate::setDiffusion(float diffusion) { setClassic(diffusion, 0.0f, 1.0f, diffusion_, &ReverbSettings::diffusion); }
void Plate::setWidth(float width) { setClassic(width, 0.0f, 1.0f, width_, &ReverbSettings::width); }

bool Plate::storeMix(float mix) {
    // Not a number means 0 here, which fades to the plain input, whereas clampedOr would keep the
    // last value.
    mix_ = std::isnan(mix) ? 0.0f : std::clamp(mix, 0.0f, 1.0f);
    // Before the first frame, or while off, there is no sound to blend, so the fade jumps to its
    // end.
    if (justPrepared_ || off_) fade_ = mix_ == 0.0f ? 1.0f : 0.0f;
    if (static_cast<double>(mix_) == pendingSettings_.mix) return false;
    pendingSettings_.mix = mix_;
    return true;
}

void Plate::setMix(float mix) {
    if (storeMix(mix)) commitSettings();
}

float Plate::stepFade() {
    // 1 is the plain input and 0 the engine's output. At 48000 the step is 1/480, and a reversal
    // midway continues from the current value, so it does not jump.
    fade_ = mix_ == 0.0f ? std::min(fade_ + fadeStep_, 1.0f) : std::max(fade_ - fadeStep_, 0.0f);
    return fade_;
}

// The engine's process() per call: a settings check, and a look at still-gliding taps every 64
// calls, whose finding only picks between forms of the same arithmetic; so n frames in one call
// are n calls' frames.
void Plate::frames(const float* inL, const float* inR, float* outL, float* outR, int32_t n) {
    if (justPrepared_) {
        justPrepared_ = false;
        rebuiltFresh_ = false;
    }
    if (engine_) {
        builtFresh_ = false;
        engine_->process(inL, inR, outL, outR, n);
    } else {
        std::copy(inL, inL + n, outL);
        std::copy(inR, inR + n, outR);
    }
}

void Plate::frame(float inL, float inR, float& outL, float& outR) {
    if (justPrepared_) {
        justPrepared_ = false;
        rebuiltFresh_ = false;
    }
    outL = inL;
    outR = inR;
    if (engine_) {
        builtFresh_ = false;
        engine_->processFrame(inL, inR, outL, outR);
    }
}

void Plate::processStereo(float& l, float& r) {
    if (off_) return;
    float wetL = 0.0f, wetR = 0.0f;
    frame(l, r, wetL, wetR);
    const float h = stepFade();
    // Taken before l and r are overwritten, since the meter needs the input.
    const float inMid = 0.5f * (l + r);
    // At h of 1 neither branch runs and the input stays bit for bit. The engine has still been
    // fed, so its state is current when the mix rises again.
    if (h <= 0.0f) {
        l = wetL;
        r = wetR;
    } else if (h < 1.0f) {
        l = wetL + (l - wetL) * h;
        r = wetR + (r - wetR) * h;
    }
    meterWet(inMid, 0.5f * (l + r));
}

void Plate::processStereoRun(float* l, float* r, int32_t n) {
    if (off_) return;
    for (int32_t at = 0; at < n; at += kRunBlock) {
        const int32_t m = std::min(kRunBlock, n - at);
        float* blockL = l + at;
        float* blockR = r + at;
        // The run works in place, so the engine writes to separate arrays: the blend still needs
        // the input. Splitting into kRunBlock pieces keeps them at a fixed size on the stack.
        float wetL[kRunBlock];
        float wetR[kRunBlock];
        frames(blockL, blockR, wetL, wetR, m);
        for (int32_t k = 0; k < m; ++k) {
            // Fade and meter advance once per sample, as in processStereo, so the split into
            // blocks does not change them.
            const float h = stepFade();
            float& outL = blockL[k];
            float& outR = blockR[k];
            const float inMid = 0.5f * (outL + outR);
            if (h <= 0.0f) {
                outL = wetL[k];
                outR = wetR[k];
            } else if (h < 1.0f) {
                outL = wetL[k] + (outL - wetL[k]) * h;
                outR = wetR[k] + (outR - wetR[k]) * h;
            }
            meterWet(inMid, 0.5f * (outL + outR));
        }
    }
}

float Plate::processMono(float x) {
    if (off_) return x;
    float wetL = 0.0f, wetR = 0.0f;
    frame(x, x, wetL, wetR);
    // Both sides were fed the same x, and the mean of the two outputs serves as the mono result.
    const float wet = 0.5f * (wetL + wetR);
    const float h = stepFade();
    const float y = h >= 1.0f ? x : (h <= 0.0f ? wet : wet + (x - wet) * h);
    meterWet(x, y);
    return y;
}

void Plate::meterWet(float in, float out) {
    PlateWetMeter& m = wetMeter_;
    const float d = out - in;
    m.peak = std::max(m.peak, std::fabs(d));
    m.count += 1;
    m.sumSquares += static_cast<double>(d) * d;
    // A one-pole low-pass at about 2000 Hz; the residue is what it fails to follow. From rest at
    // 48000, a step of 1 moves it to about 0.23 and leaves a residue of about 0.77.
    m.follower = cleanState(m.follower + (d - m.follower) * wetCoef_);
    const double e = d - m.follower;
    m.residuePeak = std::max(m.residuePeak, static_cast<float>(std::fabs(e)));
    m.residueSumSquares += e * e;
    m.residueCount += 1;
}

PlateWetMeter Plate::takeWetMeter() {
    const PlateWetMeter period = wetMeter_;
    const double follower = wetMeter_.follower;
    wetMeter_ = PlateWetMeter{};
    // Peaks, sums and counts restart with each period, but the filter state runs on; zeroing it
    // would add a false residue to the next one.
    wetMeter_.follower = follower;
    return period;
}

}  // namespace ov
