/*
 * Runs a guitar cabinet one sample at a time: convolution with the selected kernel, then the size,
 * enclosure and microphone stages, the level, and a room mixed in last. prepare() must come first,
 * as it builds or shares the kernel bank and puts the stages in their starting state.
 * setSettings() then compares new values with the adopted ones and rebuilds what moved. A kernel
 * change goes through the idle one of two convolvers and a crossfade. Values for display are
 * published through relaxed atomics, and a low-band peak is metered along the way.
 */
#include "fx/cabinet/cab.h"
#include "fx/cabinet/cabinet_spec.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "fx/adopt_setting.h"

namespace ov {
namespace {

constexpr double kLowBandHz = 150.0;

}  // namespace

void Cab::prepare(double sampleRate, const Cab* kernelsFrom) {
    sampleRate_ = effectRate(sampleRate);
    const bool share = kernelsFrom != nullptr && kernelsFrom->kernels_ && kernelsFrom->kernels_->rate == sampleRate_;
    // The convolvers play from the bank: they let go of the old one before it may be freed.
    for (CabConvolver& c : convolvers_) c.allocate(0);
    // A bank built for the same rate is reused instead of being built again for this cabinet.
    kernels_ = share ? kernelsFrom->kernels_ : buildCabKernelBank(sampleRate_);
    partitions_ = kernels_->partitions;
    for (int32_t i = 0; i < kCabinetModelCount; ++i)
        std::copy(std::begin(kernels_->bandsDb[i]), std::end(kernels_->bandsDb[i]), kernelBandDb_[i]);
    for (CabConvolver& c : convolvers_) {
        c.allocate(partitions_);
        c.loadKernel(kernels_->kernels[0]);
    }
    activeConvolver_ = 0;
    switching_ = false;
    targetConvolver_ = -1;
    // The size and enclosure updates below read currentIr_, so it has to be reset before them.
    currentIr_ = 0;
    pendingIr_ = -1;
    switchLock_.store(0, std::memory_order_relaxed);
    switchRetry_ = false;
    fadeFrom_ = fadeTo_ = fadeLeft_ = 0;
    shownIr_.store(0, std::memory_order_relaxed);
    // The cabinet passes its input through until settings arrive that switch it on.
    off_ = true;
    // One-pole low-pass coefficient for the meter; at 48000 Hz it is about 0.0194.
    lowBandCoef_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * kLowBandHz / sampleRate_));
    lowBand_ = lowBandPeak_ = 0.0f;
    size_.prepare(sampleRate_);
    updateSize();
    // Snapping makes the stage start at its target instead of gliding there from old values.
    size_.snapToTarget();
    enclosure_.prepare(sampleRate_);
    updateEnclosure();
    enclosure_.snapToTargets();
    mic_.clear();
    updateMic();
    room_.prepare(sampleRate_, room_.receiver());
    publishRoom();
}

void Cab::reset() {
    // Clears the audio history while keeping the settings, the chosen kernel and a crossfade in
    // progress.
    for (CabConvolver& c : convolvers_) c.reset();
    size_.reset();
    enclosure_.reset();
    room_.resetLines();
    mic_.clear();
    lowBand_ = lowBandPeak_ = 0.0f;
}

// --- Settings ------------------------------------------------------------------------------

void Cab::setSettings(const CabSettings& s) {
    settings_ = s;
    off_ = s.off;
    adoptSetting(level_, s.level, 0.0f, 4.0f);
    const bool resized = adoptSetting(sizeRatio_, s.size, 0.25f, 4.0f);
    const bool resonance = adoptSetting(sizeReso_, s.sizeReso, 0.0f, 1.0f);
    if (resized) updateSize();
    // The enclosure is built from the size ratio as well as the resonance, so either change
    // rebuilds it.
    if (resized || resonance) updateEnclosure();
    // Requests are told apart by a counter, not by index, so asking for the same kernel again is
    // still served. A newer request replaces one that is waiting.
    if (s.irRequests != irRequestsSeen_) {
        irRequestsSeen_ = s.irRequests;
        pendingIr_ = std::clamp(s.ir, 0, kCabinetModelCount - 1);
        serveIrRequest();
    }
    // The pull re-sends the microphone every time; the chain is rebuilt only when it moved.
    bool micMoved = false;
    const int32_t model = std::clamp(s.mic, 0, kMicModels - 1);
    if (model != micModel_) {
        micModel_ = model;
        micMoved = true;
    }
    // The call stands before the || so that it runs even when micMoved is already true; the other
    // way round, the new position would not be adopted.
    micMoved = adoptSetting(micPos_, s.micPos, 0.0f, 4.0f) || micMoved;
    micMoved = adoptSetting(micDist_, s.micDist, 0.0f, 1.0f) || micMoved;
    if (micMoved) updateMic();
    updateAir(s);
}

// A moved `airChanges` makes the room report itself unsettled until its glides end again. Size
// and shape glide while the room runs and jump while it does not.
void Cab::updateAir(const CabSettings& s) {
    if (s.airChanges != airChangesSeen_) {
        airChangesSeen_ = s.airChanges;
        room_.clearQuietMarks();
    }
    if (adoptSetting(roomSize_, s.roomSize, 0.5f, 3.0f)) room_.setRoomSize(roomSize_);
    if (adoptSetting(roomShape_, s.roomShape, 0.0f, 1.0f)) room_.setRoomShape(roomShape_);
    if (adoptSetting(air_, s.air, 0.0f, 2.0f)) room_.setAir(air_);
    publishRoom();
}

void Cab::publishRoom() {
    // An idle room is shown as zero air, whatever the setting says.
    shownAir_.store(room_.runs() ? air_ : 0.0f, std::memory_order_relaxed);
    shownDirect_.store(room_.directLevel(), std::memory_order_relaxed);
}

void Cab::updateMic() {
    mic_.load(buildMicChain(micModel_, micPos_, micDist_, sampleRate_));
    ++micBuilds_;
    shownMic_.store(micModel_, std::memory_order_relaxed);
    shownMicPos_.store(micPos_, std::memory_order_relaxed);
    shownMicDist_.store(micDist_, std::memory_order_relaxed);
}

void Cab::updateSize() { size_.update(sizeRatio_, currentIr_); }

void Cab::updateEnclosure() { enclosure_.update(currentIr_, sizeRatio_, sizeReso_); }

// --- Kernel selection ----------------------------------------------------------------------

const CabKernel& Cab::kernel(int32_t index) const {
    // An empty kernel that outlives the call, so a reference can be returned even before a bank
    // exists.
    static const CabKernel none;
    return kernels_ ? kernels_->kernels[index] : none;
}

bool Cab::attachKernel(int32_t convolver, int32_t index) {
    if (!kernels_) return false;
    const CabKernel& k = kernels_->kernels[std::clamp(index, 0, kCabinetModelCount - 1)];
    // The convolvers were allocated for partitions_, so a kernel of another length is refused.
    if (static_cast<int32_t>(k.size()) != partitions_) return false;
    return convolvers_[convolver].loadKernel(k);
}

// A request is attached to the idle convolver unless a crossfade is due or running (then it
// waits and is retried per sample). A request that cannot be attached (an unprepared cabinet)
// is dropped: prepare attaches kernel 0 and the pull requests the parameter's kernel again.
void Cab::serveIrRequest() {
    if (pendingIr_ < 0) {
        switchRetry_ = false;
        return;
    }
    int32_t free = 0;
    // The lock is tried last, so a running switch leaves it untouched. Nobody waits here: if the
    // lock is held, the request stays pending and the next sample tries again.
    if (switching_ || fadeLeft_ > 0 ||
        !switchLock_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        switchRetry_ = true;
        return;
    }
    const int32_t idle = 1 - activeConvolver_;
    if (attachKernel(idle, pendingIr_)) {
        // currentIr_ must change before updateSize() and updateEnclosure(), which build their
        // targets from it.
        currentIr_ = pendingIr_;
        targetConvolver_ = idle;
        switching_ = true;
        shownIr_.store(currentIr_, std::memory_order_relaxed);
        updateSize();
        updateEnclosure();
    }
    pendingIr_ = -1;
    switchRetry_ = false;
    // The release pairs with the acquire above, so the next holder of the lock sees the finished
    // switch.
    switchLock_.store(0, std::memory_order_release);
}

float Cab::processConvolution(float x) {
    if (switchRetry_) serveIrRequest();
    if (switching_ && fadeLeft_ == 0) {
        fadeFrom_ = activeConvolver_;
        fadeTo_ = targetConvolver_;
        fadeLeft_ = kFadeSamples;
    }
    if (fadeLeft_ == 0) return convolvers_[activeConvolver_].process(x);
    // The old weight starts at 1 and falls by 1 / kFadeSamples per sample, and the two weights sum
    // to 1. Both convolvers run during the fade; afterwards only the new one does.
    const float oldWeight = static_cast<float>(fadeLeft_) / kFadeSamples;
    const float y = convolvers_[fadeFrom_].process(x) * oldWeight + convolvers_[fadeTo_].process(x) * (1.0f - oldWeight);
    if (--fadeLeft_ == 0) {
        activeConvolver_ = fadeTo_;
        targetConvolver_ = -1;
        switching_ = false;
    }
    return y;
}

// --- Per sample ----------------------------------------------------------------------------

float Cab::processDry(float x) {
    if (off_) return x;
    float y = processConvolution(x);
    if (size_.running()) {
        y = size_.process(y);
        // process() may end the glide within this very sample, so running() is asked again before
        // the ratio is published; a stopped stage shows 1.
        shownRatio_.store(size_.running() ? size_.currentRatio() : 1.0f, std::memory_order_relaxed);
    }
    if (enclosure_.running()) {
        y = enclosure_.process(y);
        shownReso_.store(enclosure_.running() ? sizeReso_ : 0.0f, std::memory_order_relaxed);
    }
    if (mic_.active()) y = cleanCabinetSample(mic_.process(y));
    return y * level_;
}

float Cab::processRoom(float dry) {
    const float y = room_.process(dry);
    publishRoom();
    return y;
}

float Cab::process(float x) {
    if (off_) return x;
    float y = processDry(x);
    if (room_.runs()) {
        const float wet = processRoom(y);
        // The direct level is read after processRoom(), once the room has taken its step for this
        // sample.
        y = directLevel() * y + wet;
    }
    meterOutput(y);
    return y;
}

void Cab::processRun(const float* in, float* out, int32_t n) {
    if (off_) {
        // In-place calls are allowed; the copy is then skipped.
        if (out != in) std::copy(in, in + n, out);
        return;
    }
    // While only a steady convolution and the level run (nothing in process starts another stage
    // or a switch), the convolution takes the run at once.
    if (switchRetry_ || switching_ || fadeLeft_ > 0 || size_.running() || enclosure_.running() || mic_.active() ||
        room_.runs()) {
        for (int32_t k = 0; k < n; ++k) out[k] = process(in[k]);
        return;
    }
    // The loop below applies the same level and meter steps as process(), so the output and the
    // peak do not depend on which path handled the run.
    convolvers_[activeConvolver_].processRun(in, out, n);
    const float level = level_;
    const float coef = lowBandCoef_;
    float low = lowBand_;
    float peak = lowBandPeak_;
    for (int32_t k = 0; k < n; ++k) {
        const float y = out[k] * level;
        low = cleanCabinetSample(low + (cleanCabinetSample(y) - low) * coef);
        peak = std::max(peak, std::fabs(low));
        out[k] = y;
    }
    lowBand_ = low;
    lowBandPeak_ = peak;
}

float Cab::airSendDb() const {
    const float send = air_ * 0.598f;
    // With air at 1 this gives 20 * log10(0.598), about -4.5 dB; a stopped room or a vanishing
    // send reads -120 instead of minus infinity.
    return room_.runs() && send > 1e-6f ? 20.0f * std::log10(send) : -120.0f;
}

void Cab::meterOutput(float y) {
    lowBand_ = cleanCabinetSample(lowBand_ + (cleanCabinetSample(y) - lowBand_) * lowBandCoef_);
    lowBandPeak_ = std::max(lowBandPeak_, std::fabs(lowBand_));
}

float Cab::takeLowBandPeak() {
    // Returns the highest value since the previous call. The filter state lowBand_ stays, so
    // metering continues without a jump.
    const float peak = lowBandPeak_;
    lowBandPeak_ = 0.0f;
    return peak;
}

bool Cab::isBusy() const {
    if (off_) return false;
    // Asks the stages whether they are moving, not running: a size stage holding a steady ratio
    // still processes sound but does not count as busy. A cabinet that is off is not busy, even
    // with a request pending.
    return pendingIr_ >= 0 || switchRetry_ || switching_ || fadeLeft_ > 0 || size_.moving() || enclosure_.moving() ||
           room_.moving();
}

int32_t Cab::tailLength() const {
    // The result is the longest of the stage tails, not their sum, and counts one partition more
    // than the kernel has.
    int32_t t = (partitions_ + 1) * kPartitionSize;
    if (enclosure_.running()) t = std::max(t, static_cast<int32_t>(std::ceil(enclosure_.longestDelay())) + 2);
    if (size_.running()) t = std::max(t, static_cast<int32_t>(std::ceil(16.0f * size_.longestCombDelay())) + 2);
    t = std::max(t, room_.tailLength());
    return t;
}

}  // namespace ov
