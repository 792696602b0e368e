/*
 * Turns a dry sample into a room's early reflections and works out how far the dry sound drops
 * beside them. Each process call writes its input to a delay line, sums taps read at drifting,
 * size-scaled delays, then runs a low-pass, an all-pass diffuser and a high-pass. Air, size and
 * shape are set as targets that process glides toward, while a shared 32-sample tick starts the
 * linear ramps of drift, dry level and shape morph. prepare must size the lines and build the taps
 * before the room can start, and process stops the room itself once air has faded out.
 */
#include "fx/cabinet/cab_air_room.h"
#include "fx/cabinet/cabinet_spec.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "fx/cabinet/cab_glide.h"

namespace ov {
namespace {

constexpr double kLowpassHz = 4500.0;
constexpr double kHighpassHz = 140.0;
constexpr double kDiffuserSec = 0.004712;
const float kRoomLevel = static_cast<float>(std::pow(10.0, -0.3));

// The two drift modulators per receiver: rate in Hz and start phase in cycles.
struct DriftSpec {
    double hz, phase;
};
// Row 0 serves receiver 0 and row 1 any other; rates and phases differ between the rows, so the
// two receivers' reflections do not wander together.
constexpr DriftSpec kDrift[2][2] = {{{0.09, 0.0}, {0.115, 0.53}}, {{0.10053, 0.37}, {0.128455, 0.19}}};


// Doubles from least, so least must itself be a power of two for the result to serve as an index
// mask. At 48 kHz the diffuser asks for 3 x 226 + 4 = 682 slots and gets 1024.
int32_t powerOfTwoAtLeast(int64_t need, int32_t least) {
    int32_t n = least;
    while (n < need) n <<= 1;
    return n;
}

// A one-pole's coefficient t / (t + 1), t = tan(pi f / rate), f at most 0.45 x rate.
double onePoleCoef(double hz, double rate) {
    const double t = std::tan(std::numbers::pi * std::min(0.45 * rate, hz) / rate);
    return t / (t + 1.0);
}

// The dry leg's level: 1 up to air 1, cos(pi/2 (air - 1)) above, exactly 0 at air 2.
float directLevelFor(float air) {
    // In floating point cos(pi/2) is not exactly zero, hence the early return. Air 1.5 gives
    // cos(pi/4), about 0.707.
    if (air >= 2.0f) return 0.0f;
    return static_cast<float>(std::cos(std::numbers::pi / 2.0 * std::max(air - 1.0f, 0.0f)));
}

}  // namespace

// The order matters: buildTaps reads the rate, the receiver, the drift guard and the line length,
// and applyShape reads the segments that buildTaps fills.
void CabAirRoom::prepare(double rate, int32_t receiver) {
    rate_ = rate;
    // The share of the remaining distance covered per sample for a 4 ms glide, about 0.0052 at 48
    // kHz.
    smoothCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.004 * rate)));
    receiver_ = receiver;
    driftGuard_ = static_cast<float>(airDriftGuard(rate));
    line_.assign(static_cast<size_t>(airRoomLineLength(rate)), 0.0f);
    diffK_ = std::max(2, static_cast<int32_t>(std::lround(kDiffuserSec * rate)));
    // Room size 3 reads back 3 x diffK_ samples and one more for interpolation, which the spare
    // slots cover.
    diffLine_.assign(static_cast<size_t>(powerOfTwoAtLeast(3 * static_cast<int64_t>(diffK_) + 4, 64)), 0.0f);
    lowpassCoef_ = static_cast<float>(onePoleCoef(kLowpassHz, rate));
    highpassCoef_ = static_cast<float>(onePoleCoef(kHighpassHz, rate));
    buildTaps();
    resetLines();
    running_ = false;
    air_ = send_ = 0.0f;
    directGain_ = directTarget_ = 1.0f;
    directStep_ = 0.0f;
    directRamp_ = 0;
    directFinal_ = true;
    airQuiet_ = directQuiet_ = airTarget_ == 0.0f;
    size_ = sizeTarget_;
    shape_ = shapeTarget_;
    applyShape(shape_);
    // An air level set before the first prepare could not start the room, because start refuses an
    // empty line; it takes effect here.
    if (airTarget_ > 0.0f) start();
}

// Switches taps, drift and segments at once, with no ramp. A running room also drops its stored
// sound, so the new taps do not read into the middle of old material; air and dry level keep their
// values.
void CabAirRoom::setReceiver(int32_t receiver) {
    if (receiver == receiver_) return;
    receiver_ = receiver;
    if (line_.empty()) return;  // the next prepare builds this receiver
    buildTaps();
    applyShape(shape_);
    if (running_) resetLines();
}

// The shipped room's taps, the drift and the four segments for this receiver.
void CabAirRoom::buildTaps() {
    const int32_t guard = airTapGuard(rate_);
    AirTap taps[kAirMaxTaps];
    // This fixed set plays while the shape is exactly 0. The first firstOrder_ entries follow the
    // first drift modulator and the rest follow the second, so the order within the array matters.
    tapCount_ = buildAirTaps(cab_detail::kAirRooms[0], receiver_, rate_, lineLength(), guard, taps, firstOrder_);
    for (int32_t k = 0; k < tapCount_; ++k) {
        tapDelay_[k] = taps[k].delay;
        tapGain_[k] = taps[k].gain;
    }
    initDrift();
    // Every segment's taps fit the line at room size 3: one third of the longest delay.
    const auto window = static_cast<int32_t>(rate_ * kAirMaxDelaySec / 3.0);
    longestSlotDelay_ = 0;
    for (int32_t k = 0; k < kRoomShapeSegments; ++k) {
        segCount_[k] = buildRoomShapeSegment(cab_detail::kAirRooms[k], cab_detail::kAirRooms[k + 1], receiver_, rate_,
                                             window, guard, k == 0, segments_[k], segFirst_[k]);
        for (int32_t i = 0; i < segCount_[k]; ++i) {
            // Both ends of each morph count, so the maximum covers every shape between them;
            // tailLength relies on it.
            const double d = std::max(segments_[k][i].delayA, segments_[k][i].delayB);
            longestSlotDelay_ = std::max(longestSlotDelay_, static_cast<int32_t>(std::ceil(d)));
        }
    }
}

// Each modulator is a unit phasor turned once per tick, its imaginary part being the drift. The
// turn covers kTick samples: 0.09 Hz at 48 kHz is about 0.00038 radians. Offsets start on the sine
// itself, and a zero countdown makes the first advanceDrift call a tick.
void CabAirRoom::initDrift() {
    for (int32_t m = 0; m < 2; ++m) {
        const DriftSpec& spec = kDrift[receiver_ == 0 ? 0 : 1][m];
        Drift& d = drift_[m];
        d.hz = spec.hz;
        const double start = 2.0 * std::numbers::pi * spec.phase;
        const double turn = 2.0 * std::numbers::pi * spec.hz * kTick / rate_;
        d.re = std::cos(start);
        d.im = std::sin(start);
        d.cos = std::cos(turn);
        d.sin = std::sin(turn);
        d.offset = static_cast<float>(d.im * driftGuard_);
        d.step = 0.0f;
    }
    tickCountdown_ = 0;
}

// Clears only the sound in the lines and filters; taps, drift and glides are left as they are.
void CabAirRoom::resetLines() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    std::fill(diffLine_.begin(), diffLine_.end(), 0.0f);
    write_ = diffWrite_ = 0;
    lowpass_ = highpass_ = 0.0f;
}

// --- Settings ------------------------------------------------------------------------------

void CabAirRoom::setAir(float air) {
    airTarget_ = air;
    if (air > 0.0f && !running_) start();
}

void CabAirRoom::setRoomSize(float size) {
    sizeTarget_ = size;
    // With nothing sounding there is no jump to hide, so a stopped room takes the size without a
    // glide.
    if (!running_) size_ = size;
}

void CabAirRoom::setRoomShape(float shape) {
    shapeTarget_ = shape;
    if (running_) return;
    shape_ = shape;
    applyShape(shape);
}

// A room that never built a tap (a rate far below any host's) stays off.
void CabAirRoom::start() {
    if (line_.empty() || tapCount_ == 0) return;
    // The line still holds what was playing when the room last stopped, so it is emptied. Air
    // begins at 0 and glides up, while size and shape begin at their targets.
    resetLines();
    air_ = 0.0f;
    size_ = sizeTarget_;
    shape_ = shapeTarget_;
    directGain_ = directTarget_ = 1.0f;
    directRamp_ = 0;
    applyShape(shape_);
    running_ = true;
}

// Called from process once air is below 1e-6. The dry level for any air up to 1 is 1, so setting
// it here matches what the fade had already reached.
void CabAirRoom::stop() {
    running_ = false;
    air_ = send_ = 0.0f;
    directGain_ = directTarget_ = 1.0f;
    directStep_ = 0.0f;
    directRamp_ = 0;
    finishRamp();
    airQuiet_ = directQuiet_ = true;
}

// --- Room shape ----------------------------------------------------------------------------

// The shape's segment and fraction, taps set at once with no ramp and nothing fading.
void CabAirRoom::applyShape(float shape) {
    // Shape 0.6 gives u = 2.4, which is segment 2 at fraction 0.4. At shape 1 the min holds the
    // index at the last segment, and the fraction is what remains of u.
    const double u = 4.0 * std::clamp(static_cast<double>(shape), 0.0, 1.0);
    const int32_t seg = std::min(static_cast<int32_t>(std::floor(u)), kRoomShapeSegments - 1);
    segment_ = seg;
    segTaps_ = segCount_[seg];
    segFirstTaps_ = segFirst_[seg];
    for (int32_t k = 0; k < segTaps_; ++k) key_[k] = segments_[seg][k].key;
    morphRoomTaps(segments_[seg], segTaps_, u - seg, targetDelay_, targetGain_);
    fadingFirst_ = fadingHigher_ = 0;
    morphRamp_ = 0;
    for (int32_t k = 0; k < segTaps_; ++k) {
        delay_[k] = targetDelay_[k];
        gain_[k] = targetGain_[k];
        delayStep_[k] = gainStep_[k] = 0.0f;
    }
    // Records the shape as done, so that the next tick does not start a ramp for it.
    appliedShape_ = shape;
}

// Every tap at its target; the faded-out taps are gone.
void CabAirRoom::finishRamp() {
    const int32_t n = morphTapCount();
    for (int32_t k = 0; k < n; ++k) {
        delay_[k] = targetDelay_[k];
        gain_[k] = targetGain_[k];
        delayStep_[k] = gainStep_[k] = 0.0f;
    }
    fadingFirst_ = fadingHigher_ = 0;
    morphRamp_ = 0;
}

// The new segment's taps start where the same image played in the old one; an image new to the
// segment starts silent at its target delay; old images the new segment lacks stay where they
// are and fade out (first-order ones first, then higher-order ones, 54 taps in all at most).
void CabAirRoom::changeSegment(int32_t seg, double u) {
    const int32_t oldCount = segTaps_, oldFirst = segFirstTaps_;
    float oldDelay[kRoomShapeSlots], oldGain[kRoomShapeSlots];
    int32_t oldKey[kRoomShapeSlots];
    bool kept[kRoomShapeSlots] = {};
    std::copy(delay_, delay_ + oldCount, oldDelay);
    std::copy(gain_, gain_ + oldCount, oldGain);
    std::copy(key_, key_ + oldCount, oldKey);

    segment_ = seg;
    segTaps_ = segCount_[seg];
    segFirstTaps_ = segFirst_[seg];
    morphRoomTaps(segments_[seg], segTaps_, u, targetDelay_, targetGain_);
    for (int32_t k = 0; k < segTaps_; ++k) {
        key_[k] = segments_[seg][k].key;
        // Images are matched by key, not by index, since the same image may sit in another slot of
        // the new segment.
        const int32_t* match = std::find(oldKey, oldKey + oldCount, key_[k]);
        if (match != oldKey + oldCount) {
            const auto j = match - oldKey;
            kept[j] = true;
            delay_[k] = oldDelay[j];
            gain_[k] = oldGain[j];
        } else {
            delay_[k] = targetDelay_[k];
            gain_[k] = 0.0f;
        }
    }
    int32_t n = segTaps_;
    auto fadeOut = [&](int32_t from, int32_t to) {
        int32_t added = 0;
        // When the array is full, the remaining old taps end at once instead of fading. Kept or
        // already silent ones take no slot.
        for (int32_t j = from; j < to && n < kMaxMorphTaps; ++j) {
            if (kept[j] || oldGain[j] == 0.0f) continue;
            key_[n] = oldKey[j];
            // Delay and target are equal, so the ramp moves only the gain and the fading image
            // does not change pitch.
            delay_[n] = targetDelay_[n] = oldDelay[j];
            gain_[n] = oldGain[j];
            targetGain_[n] = 0.0f;
            ++n;
            ++added;
        }
        return added;
    };
    // This order is the layout process reads: new taps first, then fading first-order ones on the
    // first drift, then fading higher-order ones on the second.
    fadingFirst_ = fadeOut(0, oldFirst);
    fadingHigher_ = fadeOut(oldFirst, oldCount);
}

// On a drift tick: the last ramp ends, and a shape that moved since sets new targets reached
// linearly over the next 32 samples.
void CabAirRoom::updateMorph() {
    finishRamp();
    if (shape_ == appliedShape_) return;
    // Shape 0 plays from the fixed taps, so there is nothing to ramp. Setting the morph arrays to
    // shape 0 here gives the next move away from 0 its starting point.
    if (shape_ == 0.0f) {
        applyShape(0.0f);
        return;
    }
    const double u = 4.0 * std::clamp(static_cast<double>(shape_), 0.0, 1.0);
    const int32_t seg = std::min(static_cast<int32_t>(std::floor(u)), kRoomShapeSegments - 1);
    if (seg != segment_) changeSegment(seg, u - seg);
    else morphRoomTaps(segments_[seg], segTaps_, u - seg, targetDelay_, targetGain_);
    const int32_t n = morphTapCount();
    for (int32_t k = 0; k < n; ++k) {
        // The steps start from the values now playing, so there is no jump: a gain going from 0.20
        // to 0.52 rises by 0.01 per sample.
        delayStep_[k] = (targetDelay_[k] - delay_[k]) / kTick;
        gainStep_[k] = (targetGain_[k] - gain_[k]) / kTick;
    }
    morphRamp_ = kTick;
    appliedShape_ = shape_;
}

// --- Per sample ----------------------------------------------------------------------------

bool CabAirRoom::advanceDrift() {
    bool tick = false;
    if (tickCountdown_ <= 0) {
        tickCountdown_ = kTick;
        for (Drift& d : drift_) {
            const double re = d.re * d.cos - d.im * d.sin;
            const double im = d.re * d.sin + d.im * d.cos;
            // One Newton step toward 1/length, cheaper than a square root: a squared length of
            // 1.0002 gives the factor 0.9999.
            const double fix = 0.5 * (3.0 - (re * re + im * im));  // keeps the phasor on the unit circle
            d.re = re * fix;
            d.im = im * fix;
            // Measured from the offset actually reached, so rounding in the additions does not
            // build up from tick to tick.
            d.step = (static_cast<float>(d.im) * driftGuard_ - d.offset) / kTick;
        }
        tick = true;
    }
    --tickCountdown_;
    for (Drift& d : drift_) d.offset += d.step;
    return tick;
}

// Returns only the reflections; the dry sample is not mixed in, and its level is kept in
// directGain_. The glides run first, so that the tick and the taps see this sample's values.
float CabAirRoom::process(float direct) {
    cabGlide(air_, airTarget_, smoothCoef_);
    if (air_ == airTarget_) airQuiet_ = true;
    if (size_ != sizeTarget_) cabGlide(size_, sizeTarget_, smoothCoef_);
    if (shape_ != shapeTarget_) {
        // The exact 0 matters, as it selects the fixed taps below. Under 1e-5 the morph is so
        // close to them that the jump is negligible.
        if (shapeTarget_ == 0.0f && shape_ < 1e-5f) shape_ = 0.0f;
        else cabGlide(shape_, shapeTarget_, smoothCoef_);
    }
    // The room's level stops rising at air 1; from there to 2 only the dry leg falls. Air 0.5
    // sends about 0.25.
    send_ = std::min(air_, 1.0f) * kRoomLevel;

    const int32_t mask = lineLength() - 1;
    // Advances before writing, so write_ marks the newest sample when the taps are read. The mask
    // needs a power-of-two length.
    write_ = (write_ + 1) & mask;
    line_[static_cast<size_t>(write_)] = cleanCabinetSample(direct);

    if (advanceDrift()) {
        // The dry leg's level ramps over the block toward the air's fade.
        directTarget_ = directLevelFor(air_);
        // Notes whether this target belongs to air that has arrived; only then may the end of the
        // ramp mark the dry level as quiet.
        directFinal_ = air_ == airTarget_;
        if (directTarget_ != directGain_) {
            directStep_ = (directTarget_ - directGain_) / kTick;
            directRamp_ = kTick;
        } else if (directFinal_) {
            directQuiet_ = true;
        }
        updateMorph();
    }
    if (directRamp_ > 0) {
        // The countdown starts on the tick's own sample: 31 steps are added and the 32nd sample
        // takes the exact target, just before the next tick.
        if (--directRamp_ == 0) {
            directGain_ = directTarget_;
            if (directFinal_) directQuiet_ = true;
        } else {
            directGain_ += directStep_;
        }
    }

    const AirLineView view{line_.data(), lineLength(), write_};
    const float o1 = drift_[0].offset, o2 = drift_[1].offset;
    float sum;
    if (shape_ == 0.0f) {
        sum = sumAirTaps(view, size_, o1, tapDelay_, tapGain_, 0, firstOrder_) +
              sumAirTaps(view, size_, o2, tapDelay_, tapGain_, firstOrder_, tapCount_);
    } else {
        const int32_t fadingEnd = segTaps_ + fadingFirst_;
        sum = sumMorphTaps(view, size_, o1, delay_, gain_, 0, segFirstTaps_) +
              sumMorphTaps(view, size_, o2, delay_, gain_, segFirstTaps_, segTaps_) +
              sumMorphTaps(view, size_, o1, delay_, gain_, segTaps_, fadingEnd) +
              sumMorphTaps(view, size_, o2, delay_, gain_, fadingEnd, fadingEnd + fadingHigher_);
    }
    // Stepped after the sum, so the first sample of a ramp still plays the starting values and the
    // targets are in place when the next tick comes.
    if (morphRamp_ > 0) {
        if (--morphRamp_ == 0) {
            finishRamp();
        } else {
            const int32_t n = morphTapCount();
            for (int32_t k = 0; k < n; ++k) {
                delay_[k] += delayStep_[k];
                gain_[k] += gainStep_[k];
            }
        }
    }

    lowpass_ = cleanCabinetSample(lowpass_ + lowpassCoef_ * (sum - lowpass_));
    // Schroeder all-pass, its delay K x room size read between samples.
    const int32_t diffMask = static_cast<int32_t>(diffLine_.size()) - 1;
    const float back = static_cast<float>(diffK_) * size_;
    const float whole = std::floor(back);
    const float frac = back - whole;
    // A diffuser delay of 293.8 samples mixes the values 293 and 294 back as 0.2 and 0.8. The slot
    // at diffWrite_ is written only after this read, so the delay must be at least one sample.
    const int32_t i0 = (diffWrite_ - static_cast<int32_t>(whole) + diffMask + 1) & diffMask;
    const int32_t i1 = (i0 - 1) & diffMask;
    const float v = diffLine_[static_cast<size_t>(i0)] + (diffLine_[static_cast<size_t>(i1)] - diffLine_[static_cast<size_t>(i0)]) * frac;
    const float w = cleanCabinetSample(kDiffuserGain * v + lowpass_);
    diffLine_[static_cast<size_t>(diffWrite_)] = w;
    diffWrite_ = (diffWrite_ + 1) & diffMask;
    // With w = g v + x this is (1 - g^2) v - g x: the echoes spread out in time while the
    // magnitude stays flat.
    const float diffused = v - kDiffuserGain * w;
    // The one-pole tracks the lows, and subtracting it from the signal on the next line makes the
    // high-pass.
    highpass_ = cleanCabinetSample(highpass_ + highpassCoef_ * (diffused - highpass_));
    const float y = cleanCabinetSample((diffused - highpass_) * send_);

    // Comes after y is computed, because stop clears send_. At this air the room's gain is about
    // 5e-7, so the cut is inaudible.
    if (airTarget_ == 0.0f && air_ < 1e-6f) stop();
    return y;
}

// --- Queries -------------------------------------------------------------------------------

bool CabAirRoom::moving() const {
    if (!running_) return false;
    return !airQuiet_ || !directQuiet_ || directRamp_ > 0 || size_ != sizeTarget_ || shape_ != shapeTarget_ ||
           morphRamp_ > 0 || shape_ != appliedShape_;
}

// An upper estimate in samples: the factor 3 is the largest room size, and the diffuser counts as
// four trips through its delay. Fixed and morph taps both count, so the length holds while the
// shape moves.
int32_t CabAirRoom::tailLength() const {
    if (!running_) return 0;
    int32_t longest = longestSlotDelay_;
    for (int32_t k = 0; k < tapCount_; ++k) longest = std::max(longest, tapDelay_[k]);
    return static_cast<int32_t>(std::ceil(3.0 * (4.0 * diffK_ + longest + driftGuard_))) + 4;
}

// Response of the two one-poles as process runs them, with w in radians per sample. The high-pass
// is 1 minus its low-pass, so w = 0 gives 0. The diffuser is left out because an all-pass does not
// change the magnitude.
double CabAirRoom::filterMagnitude(double rate, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const double lp = onePoleCoef(kLowpassHz, rate), hp = onePoleCoef(kHighpassHz, rate);
    const std::complex<double> low = lp / (1.0 - (1.0 - lp) * z1);
    const std::complex<double> high = 1.0 - hp / (1.0 - (1.0 - hp) * z1);
    return std::abs(low * high);
}

}  // namespace ov
