// The tape delay's per-sample half: the transport (time glide, wow and flutter, chorus), the
// four modes' reads and writes in mono and stereo, the ducker and the mix (fx/tape_delay.h).
// Order within a sample: diffuser bookkeeping, time, modulation, reads, writes, meters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "fx/tape_delay.h"

namespace ov {
namespace {

// Runs the delay loop: each frame steps the shared transport, reads the heads at the resulting
// delays, and writes the input plus the fed-back repeats. The mono entries return only the wet
// signal, while the stereo ones duck and mix in place. Oscillators, glide, filters, diffusers and
// grains all keep state, so each must step once per frame, and a head is read before it is
// written. Stereo runs in TAPE go through runTapeStereo(), which reorders the work by block and
// has to match processStereo(); the other modes run frame by frame.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// --- Transport -----------------------------------------------------------------------------

double TapeDelay::stepTime() {
    // Without sync the time is taken as it is and a pending jump stays pending, so it is still
    // there for the first synced sample.
    if (!sync_) {
        glidedTimeMs_ = timeMs_;
    } else if (jumpTime_) {
        glidedTimeMs_ = syncedTimeMs_;
        jumpTime_ = false;
    } else {
        // Each sample closes the fraction kSyncGlide of the remaining gap, so a new synced time is
        // approached smoothly, fast at first.
        glidedTimeMs_ += (syncedTimeMs_ - glidedTimeMs_) * kSyncGlide;
    }
    return glidedTimeMs_;
}

// Seconds of delay modulation: one value for both heads.
double TapeDelay::stepWowFlutter() {
    // Both oscillators advance even at zero depth. A second call in the same frame would run them
    // at double speed, so stereo callers share one result.
    return wow1Hz_.next() * wowDepthS_ + flutter8Hz_.next() * flutterDepthS_;
}

// The sine and cosine of one step are stored so that next() can rotate by multiplication alone.
// The phase is not touched.
void TapeDelay::TransportSine::setIncrement(double cyclesPerSample) {
    increment = cyclesPerSample;
    stepSine = std::sin(kTwoPi * increment);
    stepCosine = std::cos(kTwoPi * increment);
}

void TapeDelay::TransportSine::reset() {
    // Phase, sine and cosine describe the same angle and must be set together.
    phase = 0.0;
    sine = 0.0;
    cosine = 1.0;
}

double TapeDelay::TransportSine::next() {
    // The value from before the step is returned, so the first call after reset() gives 0.
    const double value = sine;
    phase += increment;
    if (phase >= 1.0) {
        phase -= 1.0;
        // Once a cycle the pair is recomputed from the phase, which removes the rounding error the
        // rotations have built up.
        sine = std::sin(kTwoPi * phase);
        cosine = std::cos(kTwoPi * phase);
    } else {
        // The new sine waits in s because the cosine line still needs the old one.
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
    }
    return value;
}

// Seconds of chorus offset: a raised-cosine triangle between +depth and -depth.
double TapeDelay::stepChorus() {
    // Phases 0, 0.25, 0.5 and 0.75 give t = 0.5, 0, 0.5 and 1, hence offsets of 0, +depth, 0 and
    // -depth. The curve starts at zero and has no jump where the phase wraps.
    double t = std::fabs(2.0 * chorusPhase_ - 0.5);
    if (t > 1.0) t = 2.0 - t;
    const double c = (1.0 - 2.0 * window(t)) * chorusDepthS_;
    chorusPhase_ += chorusIncrement_;
    if (chorusPhase_ >= 1.0) chorusPhase_ -= 1.0;
    return c;
}

// True while the diffuser runs; its first sample after a pause starts from cleared buffers.
bool TapeDelay::stepDiffusion() {
    if (!(diffusion_ > 0.0f)) {
        // Forgetting the clear here makes the next start drop whatever the diffuser held when it
        // stopped.
        diffusionCleared_ = false;
        return false;
    }
    if (!diffusionCleared_) {
        head_[0].clearDiffuser();
        head_[1].clearDiffuser();
        diffusionCleared_ = true;
    }
    return true;
}

double TapeDelay::window(double x) const {
    const double p = std::clamp(x, 0.0, 1.0) * kWindowSize;
    // At x = 1 the index would be kWindowSize; capping it one lower keeps i + 1 inside the table,
    // and f = 1 then yields the last point exactly.
    const int32_t i = std::min(static_cast<int32_t>(p), kWindowSize - 1);
    const double f = p - i;
    return window_[i] + (window_[i + 1] - window_[i]) * f;
}

// --- Heads ---------------------------------------------------------------------------------

float TapeDelay::readShortened(const TapeHead& h, double delay, bool diffusing) const {
    // The diffuser adds its own length to the path, so the read is shortened by it to keep the set
    // time: delay 5000 with a diffuser of 1200 reads at 3800. Below 4 samples it stops shrinking
    // and the repeat comes later than set.
    return h.readMain(diffusing ? std::max(delay - h.diffuserLength(), 4.0) : delay);
}

// The filtered result is both heard and fed back, so each repeat goes through the bump and the
// high cut once more.
float TapeDelay::readTape(TapeHead& h, double delay, bool diffusing) {
    double v = readShortened(h, delay, diffusing);
    v = h.bump.process(v);
    v = h.highCut.lowPass(v, highCutK_);
    const float y = static_cast<float>(v);
    return diffusing ? h.diffuse(y, diffusionGain_) : y;
}

// As readTape(), but for a frame with ahead earlier frames of its block still unwritten. The
// filter and diffuser steps must stay the same in both.
float TapeDelay::readTapeAhead(TapeHead& h, double delay, bool diffusing, int32_t ahead) {
    double v = h.readMainAhead(diffusing ? std::max(delay - h.diffuserLength(), 4.0) : delay, ahead);
    v = h.bump.process(v);
    v = h.highCut.lowPass(v, highCutK_);
    const float y = static_cast<float>(v);
    return diffusing ? h.diffuse(y, diffusionGain_) : y;
}

float TapeDelay::readDigital(TapeHead& h, double delay, bool diffusing) {
    const float v = readShortened(h, delay, diffusing);
    return diffusing ? h.diffuse(v, diffusionGain_) : v;
}

float TapeDelay::tone(TapeHead& h, float x) const {
    if (toneLowOn_) return static_cast<float>(h.toneLow.lowPass(x, toneLowK_));
    // The high pass is the input minus its low pass; at exactly 7.5 ips neither filter runs and
    // the sample passes unchanged.
    if (toneHighOn_) return static_cast<float>(x - h.toneHigh.lowPass(x, toneHighK_));
    return x;
}

float TapeDelay::damp(TapeHead& h, float x) const {
    return dampingOn_ ? static_cast<float>(h.damping.lowPass(x, dampingK_)) : x;
}

// The caller passes input and feedback already summed, so drive acts on both. Stereo callers meter
// only the left head, which keeps the saturation ratio at one count per frame.
float TapeDelay::recordTape(TapeHead& h, float x, bool metered) {
    const double y = h.record.record(static_cast<double>(drive_) * x);
    if (metered) {
        ++saturationSamples_;
        if (TapeRecordHead::saturated(y)) ++saturationCount_;
    }
    h.write(static_cast<float>(y));
    return static_cast<float>(y);
}

// Two grains per head read the long line backwards at (rate + 1) samples of delay per sample;
// a new one starts every window, faded in and out over its fade.
float TapeDelay::grainSum(TapeHead& h, double windowSamples, int32_t side) {
    if (h.grainCountdown <= 0.0) {
        TapeGrain* slot = &h.grains[0];
        if (h.grains[0].active) {
            // With both slots busy, the grain that is further along gives way to the new one.
            slot = &h.grains[1];
            if (h.grains[1].active && h.grains[0].position > h.grains[1].position) slot = &h.grains[0];
        }
        const double shortest = 0.002 * sampleRate_;
        // The fade lies between 2 ms and the smaller of half the window and 200 ms. At 48000 Hz
        // with a window of 48000 samples and a share of 0.5 it is 96 + 9504 x 0.5 = 4848 samples.
        const double longest = std::min(0.5 * windowSamples, 0.2 * sampleRate_);
        const double fade = longest > shortest ? shortest + (longest - shortest) * fadeShare_ : shortest;
        *slot = TapeGrain{true, 0.0, windowSamples + fade, fade, reverseRate_[side]};
        // Adding instead of assigning keeps the fraction: a window of 100.5 samples starts grains
        // after 101, then 100 samples, and so holds its average.
        h.grainCountdown += windowSamples;
    }
    const double deepest = h.longLength() - 4.0;
    double sum = 0.0;
    for (TapeGrain& g : h.grains) {
        if (!g.active) continue;
        // The write point moves on by one sample while the grain moves back by rate, hence rate +
        // 1: at rate 1 and position 100 the read lies 204 samples back. The clamp keeps long
        // grains inside the line.
        const float v = h.readLong(std::min((g.rate + 1.0) * g.position + 4.0, deepest));
        double weight = 1.0;
        // A grain lasts one window plus one fade, so its fade-out overlaps the next one's fade-in,
        // and the two raised-cosine weights add up to 1.
        if (g.position < g.fade) weight = window(g.position / g.fade);
        else if (g.position > g.length - g.fade) weight = window((g.length - g.position) / g.fade);
        sum += weight * v;
        g.position += 1.0;
        if (g.position + 1.0 >= g.length) g.active = false;
    }
    h.grainCountdown -= 1.0;
    // Only the left or mono head reports progress, which climbs to 1 as the next grain comes due.
    if (side == 0) reverseProgress_ = std::clamp(1.0 - h.grainCountdown / windowSamples, 0.0, 1.0);
    return static_cast<float>(sum);
}

// The taps' weighted sum (gains = nullptr in mono); last = the last tap's plain read.
float TapeDelay::multiTaps(TapeHead& h, double windowSamples, bool diffusing, int32_t side, float& last) {
    float sum = 0.0f;
    float v = 0.0f;
    for (int32_t i = 0; i < tapCount_; ++i) {
        v = readShortened(h, windowSamples * tapPosition_[i], diffusing);
        // A negative side means mono, where both sets of taps count in full.
        sum += tapLevel_[i] * v * (side < 0 ? 1.0f : tapGain_[side][i]);
    }
    // The last tap sits at the full time, and its read goes back without tap level or pan, so
    // those settings shape what is heard but not how long the repeats last.
    last = v;
    return sum;
}

void TapeDelay::meterWet(float magnitude) {
    if (magnitude > wetPeak_) wetPeak_ = magnitude;
}

void TapeDelay::mixStereo(float& l, float& r, float dryL, float dryR, float wetL, float wetR) {
    // The meter takes the wet level before ducking and mixing, so neither setting moves it.
    meterWet(std::max(std::fabs(wetL), std::fabs(wetR)));
    if (duck_ > 0.0f) {
        const float g = duckGain(dryL, dryR);
        wetL *= g;
        wetR *= g;
    }
    if (mix_ >= 1.0f) {
        l = wetL;
        r = wetR;
    } else {
        l = (1.0f - mix_) * dryL + mix_ * wetL;
        r = (1.0f - mix_) * dryR + mix_ * wetR;
    }
}

// --- Mono ----------------------------------------------------------------------------------

float TapeDelay::processTapeMono(float x) {
    // While bypassed nothing steps, so lines and phases stay frozen until the delay is switched on
    // again.
    if (off_) return x;
    if (mode_ != kTape) return processCleanMono(x);
    TapeHead& h = head_[0];
    const bool diffusing = stepDiffusion();
    const double timeMs = stepTime();
    const double delay = delaySamples(stepWowFlutter() * 1000.0 + timeMs);
    // This clamped copy is for the meter; the read below gets the unclamped delay.
    currentDelay_ = std::clamp(delay, 4.0, h.mainLength() - 4.0);
    const float wet = readTape(h, delay, diffusing);
    recordTape(h, feedback_ * wet + x, true);
    meterWet(std::fabs(wet));
    return wet;
}

float TapeDelay::processCleanMono(float x) {
    if (off_) return x;
    if (mode_ == kTape) return processTapeMono(x);
    TapeHead& h = head_[0];
    const bool diffusing = stepDiffusion();
    const double timeMs = stepTime();
    float wet = 0.0f;
    if (mode_ == kDigital) {
        const double delay = delaySamples(timeMs + stepChorus() * 1000.0);
        currentDelay_ = std::clamp(delay, 4.0, h.mainLength() - 4.0);
        const float read = readDigital(h, delay, diffusing);
        // Tone shapes only the output. The loop takes the plain read through damping, so repeats
        // do not lose more treble or bass to the tone filter each time round.
        wet = tone(h, read);
        h.write(feedback_ * damp(h, read) + x);
    } else if (mode_ == kReverse) {
        const double windowSamples = delaySamples(timeMs);
        currentDelay_ = windowSamples;
        wet = grainSum(h, windowSamples, 0);
        if (diffusing) wet = h.diffuse(wet, diffusionGain_);
        float written = feedback_ * damp(h, wet) + x;
        // The filter covers input and feedback alike, since later grains will replay both at the
        // raised rate.
        if (antiAliasOn_[0]) written = static_cast<float>(h.antiAlias.lowPass(written, antiAliasK_[0]));
        h.write(written);
    } else {
        const double windowSamples = delaySamples(timeMs);
        currentDelay_ = std::clamp(windowSamples, 4.0, h.mainLength() - 4.0);
        float last = 0.0f;
        wet = multiTaps(h, windowSamples, diffusing, -1, last);
        float written = feedback_ * damp(h, last) + x;
        // The diffuser can step only once per sample but there are several taps, so it sits on the
        // write side, where one pass serves them all.
        if (diffusing) written = h.diffuse(written, diffusionGain_);
        h.write(written);
    }
    meterWet(std::fabs(wet));
    return wet;
}

// Follows the louder dry channel (5 ms up, 30 ms down) and pulls the wet gain toward
// 1 - duck x amount, amount 0 at the threshold and 1 at 6 dB above it.
float TapeDelay::duckGain(float dryL, float dryR) {
    if (!(duck_ > 0.0f)) {
        duckActive_ = false;
        return 1.0f;
    }
    if (!duckActive_) {
        // Starting from silence and unity gain keeps an old envelope from pulling the first
        // samples down.
        duckEnvelope_ = 0.0;
        duckGain_ = 1.0;
        duckActive_ = true;
    }
    const double peak = std::max(std::fabs(static_cast<double>(dryL)), std::fabs(static_cast<double>(dryR)));
    duckEnvelope_ = cleanState(peak + (duckEnvelope_ - peak) * (duckEnvelope_ < peak ? c5_ : c30_));
    // With a threshold of -20 dB the inverse is 10, so an envelope of 0.15 gives amount 0.5, and
    // duck 0.8 then aims for a gain of 0.6.
    const double amount = std::clamp(duckEnvelope_ * inverseThreshold_ - 1.0, 0.0, 1.0);
    const double target = 1.0 - duck_ * amount;
    // Attack applies while the gain has to fall, release while it recovers.
    duckGain_ = cleanState(target + (duckGain_ - target) * (duckGain_ > target ? duckAttack_ : duckRelease_));
    return static_cast<float>(duckGain_);
}

// --- Stereo --------------------------------------------------------------------------------

void TapeDelay::processStereo(float& l, float& r) {
    if (off_) return;
    const float dryL = l;
    const float dryR = r;
    TapeHead& hl = head_[0];
    TapeHead& hr = head_[1];
    const bool diffusing = stepDiffusion();
    const double timeL = stepTime();
    const double timeR = rightTimeMs();
    const float p = pingPong_;
    const float fb = feedback_;
    // The left head hears the input moved toward the middle by ping-pong, the right only what
    // ping-pong leaves of the right input; the repeats cross over by the same amount.
    const float inL = lerp(dryL, 0.5f * (dryL + dryR), p);
    // At p = 1 the middle of the input enters on the left alone, its repeat is recorded on the
    // right, and the next one returns to the left.
    const float inR = (1.0f - p) * dryR;
    float wetL = 0.0f;
    float wetR = 0.0f;
    switch (mode_) {
        case kTape: {
            const double m = stepWowFlutter() * 1000.0;
            const double delayL = delaySamples(m + timeL);
            currentDelay_ = std::clamp(delayL, 4.0, hl.mainLength() - 4.0);
            // Both reads come before either write because each write needs the wet signal of both
            // heads.
            wetL = readTape(hl, delayL, diffusing);
            wetR = readTape(hr, delaySamples(m + timeR), diffusing);
            recordTape(hl, inL + fb * lerp(wetL, wetR, p), true);
            recordTape(hr, fb * lerp(wetR, wetL, p) + inR, false);
            break;
        }
        case kDigital: {
            const double c = stepChorus() * 1000.0;
            const double delayL = delaySamples(timeL + c);
            currentDelay_ = std::clamp(delayL, 4.0, hl.mainLength() - 4.0);
            const float readL = readDigital(hl, delayL, diffusing);
            const float readR = readDigital(hr, delaySamples(timeR + c), diffusing);
            wetL = tone(hl, readL);
            wetR = tone(hr, readR);
            const float dampedL = damp(hl, readL);
            const float dampedR = damp(hr, readR);
            hl.write(inL + fb * lerp(dampedL, dampedR, p));
            hr.write(fb * lerp(dampedR, dampedL, p) + inR);
            break;
        }
        case kReverse: {
            const double windowL = delaySamples(timeL);
            currentDelay_ = windowL;
            wetL = grainSum(hl, windowL, 0);
            wetR = grainSum(hr, delaySamples(timeR), 1);
            if (diffusing) {
                wetL = hl.diffuse(wetL, diffusionGain_);
                wetR = hr.diffuse(wetR, diffusionGain_);
            }
            const float dampedL = damp(hl, wetL);
            const float dampedR = damp(hr, wetR);
            float writeL = inL + fb * lerp(dampedL, dampedR, p);
            float writeR = fb * lerp(dampedR, dampedL, p) + inR;
            // Each side has its own switch: at 7.5 ips with some wow the left grains run above
            // rate 1 and the right ones below, so only the left is filtered.
            if (antiAliasOn_[0]) writeL = static_cast<float>(hl.antiAlias.lowPass(writeL, antiAliasK_[0]));
            if (antiAliasOn_[1]) writeR = static_cast<float>(hr.antiAlias.lowPass(writeR, antiAliasK_[1]));
            hl.write(writeL);
            hr.write(writeR);
            break;
        }
        default: {
            // The input is not re-routed; only the last taps cross over.
            const double windowL = delaySamples(timeL);
            currentDelay_ = std::clamp(windowL, 4.0, hl.mainLength() - 4.0);
            float lastL = 0.0f;
            float lastR = 0.0f;
            // Ping-pong acts on the output here through the tap gains, which let alternate taps
            // fade from the opposite side.
            wetL = multiTaps(hl, windowL, diffusing, 0, lastL);
            wetR = multiTaps(hr, delaySamples(timeR), diffusing, 1, lastR);
            lastL = damp(hl, lastL);
            lastR = damp(hr, lastR);
            float writeL = dryL + fb * lerp(lastL, lastR, p);
            float writeR = dryR + fb * lerp(lastR, lastL, p);
            if (diffusing) {
                writeL = hl.diffuse(writeL, diffusionGain_);
                writeR = hr.diffuse(writeR, diffusionGain_);
            }
            hl.write(writeL);
            hr.write(writeR);
            break;
        }
    }
    mixStereo(l, r, dryL, dryR, wetL, wetR);
}

// Completes a TAPE frame whose transport and reads are already done. The routing repeats
// processStereo() and runTapeStereo(), so a change to one belongs in all three.
void TapeDelay::finishTapeStereo(float& l, float& r, float wetL, float wetR) {
    const float dryL = l;
    const float dryR = r;
    const float p = pingPong_;
    const float inL = lerp(dryL, 0.5f * (dryL + dryR), p);
    const float inR = (1.0f - p) * dryR;
    recordTape(head_[0], inL + feedback_ * lerp(wetL, wetR, p), true);
    recordTape(head_[1], feedback_ * lerp(wetR, wetL, p) + inR, false);
    mixStereo(l, r, dryL, dryR, wetL, wetR);
}

void TapeDelay::processStereoRun(float* l, float* r, int32_t n) {
    if (off_) return;
    if (mode_ != kTape) {
        for (int32_t k = 0; k < n; ++k) processStereo(l[k], r[k]);
        return;
    }
    // The blocks fit the fixed arrays in runTapeStereo(), and the loop never passes it an empty
    // one, which its use of delayL[n - 1] relies on.
    for (int32_t at = 0; at < n; at += kRunBlock) runTapeStereo(l + at, r + at, std::min(kRunBlock, n - at));
}

// processStereo's TAPE frames, each head's states stepped in the same order: the transport
// (which no signal moves) for the whole block first; then, where every read of the block lies
// behind the block's first write, the two heads' reads for the block and their records after,
// else each frame's reads and records in turn.
void TapeDelay::runTapeStereo(float* l, float* r, int32_t n) {
    TapeHead& hl = head_[0];
    TapeHead& hr = head_[1];
    const bool diffusing = stepDiffusion();  // only its first call in a run can clear
    double delayL[kRunBlock];
    double delayR[kRunBlock];
    double nearest = std::numeric_limits<double>::infinity();
    for (int32_t k = 0; k < n; ++k) {
        const double timeL = stepTime();
        const double timeR = rightTimeMs();
        const double m = stepWowFlutter() * 1000.0;
        delayL[k] = delaySamples(m + timeL);
        delayR[k] = delaySamples(m + timeR);
        // One minimum serves both heads, so a short delay on either side sends the whole block
        // down the frame-by-frame path.
        nearest = std::min({nearest, delayL[k], delayR[k]});
    }
    currentDelay_ = std::clamp(delayL[n - 1], 4.0, hl.mainLength() - 4.0);
    // A read at delay d (shortened by the diffuser, clamped to 4 or more) reaches back to the
    // sample written floor(d) - 1 frames before its own frame's write: behind the block's first
    // write for every frame k < n while floor(d) > n + 1.
    const double shortest = diffusing ? std::max(nearest - std::max(hl.diffuserLength(), hr.diffuserLength()), 4.0)
                                      : std::max(nearest, 4.0);
    // For a block of 16 the floor must be at least 18: frame 15 then reaches 17 frames before its
    // own write, to a sample that precedes the block.
    if (std::floor(shortest) > static_cast<double>(n + 1)) {
        float wetL[kRunBlock];
        float wetR[kRunBlock];
        for (int32_t k = 0; k < n; ++k) {
            // Nothing of this block is written yet, so frame k has to count k missing writes.
            wetL[k] = readTapeAhead(hl, delayL[k], diffusing, k);
            wetR[k] = readTapeAhead(hr, delayR[k], diffusing, k);
        }
        // The records' inputs and each frame's output, then each head's records over the block.
        double recordL[kRunBlock] = {};
        double recordR[kRunBlock] = {};
        const float p = pingPong_;
        const auto drive = static_cast<double>(drive_);
        for (int32_t k = 0; k < n; ++k) {
            // The dry samples are copied first because mixStereo() overwrites them in place.
            const float dryL = l[k];
            const float dryR = r[k];
            const float inL = lerp(dryL, 0.5f * (dryL + dryR), p);
            const float inR = (1.0f - p) * dryR;
            // Drive is applied here because recordRun() takes over only the record stage, not the
            // scaling in recordTape().
            recordL[k] = drive * (inL + feedback_ * lerp(wetL[k], wetR[k], p));
            recordR[k] = drive * (feedback_ * lerp(wetR[k], wetL[k], p) + inR);
            mixStereo(l[k], r[k], dryL, dryR, wetL[k], wetR[k]);
        }
        static_assert(kRunBlock <= TapeRecordHead::kRunMax);
        double yL[kRunBlock] = {};
        double yR[kRunBlock] = {};
        hl.record.recordRun(recordL, yL, n);
        hr.record.recordRun(recordR, yR, n);
        // As in the single-frame path, only the left head counts toward the saturation meter.
        saturationSamples_ += static_cast<uint32_t>(n);
        for (int32_t k = 0; k < n; ++k) {
            if (TapeRecordHead::saturated(yL[k])) ++saturationCount_;
            hl.write(static_cast<float>(yL[k]));
            hr.write(static_cast<float>(yR[k]));
        }
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        // Each frame is written before the next one is read, so no writes are missing and ahead is
        // 0.
        const float wetL = readTapeAhead(hl, delayL[k], diffusing, 0);
        const float wetR = readTapeAhead(hr, delayR[k], diffusing, 0);
        finishTapeStereo(l[k], r[k], wetL, wetR);
    }
}

}  // namespace ov
