#include "fx/fx_chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "fx/fx_rate.h"
#include "fx/fx_slot_telemetry.h"

namespace ov {
namespace {

constexpr int32_t kCab = slotIndex(FxSlotType::Cab);
constexpr int32_t kAmp = slotIndex(FxSlotType::Amp);

float magnitude(float x) { return std::fabs(x); }

// The last guard of every entry: a non-finite sample leaves as 0.
float finiteOutput(float y) { return std::isfinite(y) ? y : 0.0f; }

// A run of one output value. +0, the sleeping chain's usual value, is all clear bits: a byte
// fill, which the library makes with its widest stores (about a fifth of the instructions of
// the loop the compiler makes for a float fill).
void fillRun(float* x, int32_t n, float y) {
    if (n <= 0) return;
    if (std::bit_cast<uint32_t>(y) == 0u)
        std::memset(x, 0, sizeof(float) * static_cast<size_t>(n));
    else
        std::fill(x, x + n, y);
}

}  // namespace

void FxChain::prepare(double sampleRate) {
    const double fs = effectRate(sampleRate);
    wah_.prepare(fs);
    stompL_.prepare(fs);
    comp_.prepare(fs);
    eqL_.prepare(fs);
    ampL_.prepare(fs);
    cabL_.prepare(fs);
    fat_.prepare(fs);
    stompR_.prepare(fs);
    ampR_.prepare(fs);
    cabR_.prepare(fs, &cabL_);
    cabR_.setAirChannel(1);  // the right cabinet hears the pair's second room position
    eqR_.prepare(fs);
    modulation_.prepare(fs);
    ensemble_.prepare(fs);
    tape_.prepare(fs);
    plate_.prepare(fs);
    characterA_.prepare(fs);
    characterB_.prepare(fs);
    meters_.prepare(fs);

    idleHold_ = samplesFor(2.0, fs);
    fade_.prepare(fs);
    rotation_.prepare(fs);
    idle_ = true;
    noVoices_ = false;
    silentRun_ = 0;
    idleSamples_ = 0;
    processedSamples_ = 0;
}

// --- Parameter pull ------------------------------------------------------------------------

bool FxChain::setSlotPositions(const float positions[kFxSlotCount]) {
    const bool adopted = order_.adoptPositions(positions);
    findPairBeforeCab();
    return adopted;
}

void FxChain::splitOrder() {
    order_.split();
    findPairBeforeCab();
}

void FxChain::setBusB(int32_t type, bool onBusB) {
    if (type < 0 || type >= kFxSlotCount || type == slotIndex(FxSlotType::EnsemblePosition)) return;
    if (busB_[type] == onBusB) return;
    busB_[type] = onBusB;
    findPairBeforeCab();
}

// On two buses a slot turns only its own bus into a pair (the retired ensemble position always
// bus A's), so whether the cabinet meets a pair depends on the bus of every slot before it.
void FxChain::findPairBeforeCab() {
    const bool cabBus = busB_[kCab];
    cabBusPairedAhead_ = false;
    for (int32_t i = 0; i < kFxSlotCount && order_.order[i] != kCab; ++i) {
        const int32_t type = order_.order[i];
        if (type >= kMonoSlots && busB_[type] == cabBus) cabBusPairedAhead_ = true;
    }
}

bool FxChain::anyBusB() const {
    for (bool b : busB_)
        if (b) return true;
    return false;
}

void FxChain::setOutputGain(float gain) {
    if (std::isnan(gain)) return;
    outGain_ = std::clamp(gain, 0.0f, kMaxOutputGain);
}

void FxChain::setCharacterAir(float air) {
    characterA_.setAir(air);
    characterB_.setAir(air);
}

void FxChain::setCharacterWarmth(float warmth) {
    characterA_.setWarmth(warmth);
    characterB_.setWarmth(warmth);
}

void FxChain::setCharacterWidth(float width) {
    characterA_.setWidth(width);
    characterB_.setWidth(width);
}

void FxChain::setSilentInput(bool silent) {
    noVoices_ = silent;
    ampL_.setSilentInput(silent);
    ampR_.setSilentInput(silent);
    if (!silent) idle_ = false;
}

// --- Frame helpers -------------------------------------------------------------------------

bool FxChain::tailsQuiet(bool stereo) const {
    const bool modulationQuiet =
        modulation_.isOff() || modulation_.mode() == Modulation::kEnsembleMode || modulation_.drained();
    if (!modulationQuiet) return false;
    if (!ensemble_.isOff() || !tape_.isOff() || !plate_.isOff()) return false;
    if (cabL_.isBusy()) return false;
    return !(stereo && cabR_.isBusy());
}

bool FxChain::stayIdleMono(float x, bool stereo) {
    if (!idle_) return false;
    if (noVoices_ && x == 0.0f && tailsQuiet(stereo)) {
        ++idleSamples_;
        return true;
    }
    idle_ = false;
    silentRun_ = 0;
    return false;
}

bool FxChain::stayIdleStereo(float l, float r, bool rightCab) {
    if (!idle_) return false;
    if (noVoices_ && l == 0.0f && r == 0.0f && tailsQuiet(rightCab)) {
        ++idleSamples_;
        return true;
    }
    idle_ = false;
    silentRun_ = 0;
    return false;
}

// Smoothers and detectors keep moving with zero input while the chain sleeps.
void FxChain::idleTicks(bool stereoComp, bool rightStomp) {
    if (stereoComp) comp_.idleTickStereo();
    else comp_.idleTickMono();
    wah_.idleTick();
    fat_.idleTick();
    stompL_.idleTick();
    if (rightStomp) stompR_.idleTick();
    modulation_.idleTick();
    if (!cabL_.isOff() && cabL_.roomRuns()) {
        cabL_.advanceDrift();
        if (!cabR_.isOff() && cabR_.roomRuns()) cabR_.advanceDrift();
    }
}

bool FxChain::silentRunSkippable(SleepingEntry entry) const {
    if (!idle_ || !noVoices_ || !fade_.on() || fade_.fading()) return false;
    const bool tailsStereo = entry == SleepingEntry::Stereo ||
                             (entry == SleepingEntry::MonoToStereo && order_.stereoCab) ||
                             (entry == SleepingEntry::MonoBusesToStereo && dualBusRunsRightCab(false, false));
    return tailsQuiet(tailsStereo) && (cabL_.isOff() || !cabL_.roomRuns());
}

void FxChain::skipSilentRun(int32_t n, SleepingEntry entry, float* left, float* right) {
    const bool mono = entry == SleepingEntry::Mono;
    const bool compStereo = entry == SleepingEntry::Stereo || entry == SleepingEntry::MonoBusesToStereo ||
                            (entry == SleepingEntry::MonoToStereo && order_.stereoComp);
    processedSamples_ += static_cast<uint64_t>(n);
    idleSamples_ += static_cast<uint64_t>(n);
    // Up to each meter period's end: the effects first, then the meters, whose closing tick
    // reads the effects' telemetry as the sample-by-sample path would.
    for (int32_t done = 0; done < n;) {
        const int32_t m = std::min(n - done, std::max(1, meters_.samplesToPeriodEnd()));
        idleRun(m, compStereo, !mono);
        meterRun(m, false);
        done += m;
    }
    const float y = 0.0f * outGain_;
    fillRun(left, n, y);
    if (right != nullptr) fillRun(right, n, y);
}

bool FxChain::bypassRunSkippable(bool dualBus) const {
    return fade_.fullyOff() && characterA_.passesSilenceAsIs() && (!dualBus || characterB_.passesSilenceAsIs());
}

void FxChain::skipBypassRun(int32_t n, SleepingEntry entry, bool dualBus, float* left, float* right) {
    processedSamples_ += static_cast<uint64_t>(n);
    characterA_.countSilence(static_cast<uint64_t>(n));
    if (dualBus) characterB_.countSilence(static_cast<uint64_t>(n));
    // A tap of 0 moves no peak, sum or scope column; a pair tap marks its boundary stereo for
    // the period, so each period the run reaches is marked before its closing tick.
    const int32_t firstPair = entry == SleepingEntry::Mono           ? FxMeters::kBoundaries
                              : entry == SleepingEntry::MonoToStereo ? order_.firstStereo
                                                                     : 0;
    for (int32_t done = 0; done < n;) {
        const int32_t m = std::min(n - done, std::max(1, meters_.samplesToPeriodEnd()));
        if (meters_.enabled)
            for (int32_t b = std::max(0, firstPair); b < FxMeters::kBoundaries; ++b) meters_.stereo[b] = true;
        meterRun(m, true);
        done += m;
    }
    const float y = finiteOutput(0.0f * outGain_);
    fillRun(left, n, y);
    if (right != nullptr) fillRun(right, n, y);
}

void FxChain::idleRun(int32_t n, bool stereoComp, bool rightStomp) {
    // Effects do not touch each other while asleep: each takes its n ticks in turn.
    auto ticks = [n](bool settled, auto&& tick) {
        for (int32_t i = 0, count = settled ? std::min(n, 1) : n; i < count; ++i) tick();
    };
    ticks(comp_.idleSettled(stereoComp), [&] { stereoComp ? comp_.idleTickStereo() : comp_.idleTickMono(); });
    ticks(wah_.idleSettled(), [&] { wah_.idleTick(); });
    ticks(fat_.idleSettled(), [&] { fat_.idleTick(); });
    ticks(stompL_.idleSettled(), [&] { stompL_.idleTick(); });
    if (rightStomp) ticks(stompR_.idleSettled(), [&] { stompR_.idleTick(); });
    ticks(modulation_.idleSettled(), [&] { modulation_.idleTick(); });
}

// A sample whose input is exactly 0 is silent when its output is finite and at most 1e-12
// (updateIdle: any other input ends the silent run). The run must reach the larger of the idle
// hold and both cabinets' tails; then the chain sleeps once nothing sounds and the tails are
// quiet, else the run waits at its goal and the test repeats.
void FxChain::settleIdle(float outLevel, bool stereo) {
    if (!(std::isfinite(outLevel) && outLevel <= kSilentLevel)) {
        silentRun_ = 0;
        return;
    }
    const int32_t need = std::max({idleHold_, cabL_.tailLength(), cabR_.tailLength()});
    if (silentRun_ < need) {
        ++silentRun_;
        if (silentRun_ < need) return;
    }
    if (noVoices_ && tailsQuiet(stereo)) {
        idle_ = true;
        silentRun_ = 0;
    }
}

uint32_t FxChain::bypassMask() const {
    if (!fade_.on()) return FxMeters::kAllBypassed;
    const bool off[kFxSlotCount] = {stompL_.isOff(), ampL_.isOff(),     cabL_.isOff(),  comp_.isOff(),
                                    eqL_.isOff(),    wah_.isOff(),      fat_.isOff(),   ensemble_.isOff(),
                                    tape_.isOff(),   plate_.isOff(),    modulation_.isOff()};
    uint32_t mask = 0;
    for (int32_t t = 0; t < kFxSlotCount; ++t)
        if (off[t]) mask |= 1u << t;
    return mask;
}

// Every slot type's readings, read and cleared once per period whether or not the slot runs
// (left instances of the pairs), and the chain head's peaks from bus A's character stage. In
// ENSEMBLE mode the Modulation slot hands its record the ensemble's readings; its own
// accumulators are still cleared.
void FxChain::stageSlotTelemetry() {
    float (&aux)[kFxSlotCount][3] = meters_.aux;
    takeSlotAux(stompL_, aux[slotIndex(FxSlotType::Stomp)]);
    takeSlotAux(ampL_, aux[slotIndex(FxSlotType::Amp)]);
    takeSlotAux(cabL_, aux[slotIndex(FxSlotType::Cab)]);
    takeSlotAux(comp_, aux[slotIndex(FxSlotType::Comp)]);
    takeSlotAux(eqL_, aux[slotIndex(FxSlotType::Eq)]);
    takeSlotAux(wah_, aux[slotIndex(FxSlotType::Wah)]);
    takeSlotAux(fat_, aux[slotIndex(FxSlotType::Fat)]);
    float* ensembleAux = aux[slotIndex(FxSlotType::EnsemblePosition)];
    takeSlotAux(ensemble_, ensembleAux);
    takeSlotAux(tape_, aux[slotIndex(FxSlotType::Tape)]);
    takeSlotAux(plate_, aux[slotIndex(FxSlotType::Reverb)]);
    float* modulationAux = aux[slotIndex(FxSlotType::Modulation)];
    takeSlotAux(modulation_, modulationAux);
    if (modulation_.mode() == Modulation::kEnsembleMode)
        for (int32_t k = 0; k < 3; ++k) modulationAux[k] = ensembleAux[k];
    characterA_.takePeaks(meters_.headIn, meters_.headOut);
}

void FxChain::meterTick(bool active) {
    if (!meters_.tick(active)) return;
    const uint32_t mask = bypassMask();
    stageSlotTelemetry();
    meters_.capture(order_.order, mask);
}

void FxChain::meterRun(int32_t n, bool active) {
    if (!meters_.advance(n, active)) return;
    const uint32_t mask = bypassMask();
    stageSlotTelemetry();
    meters_.capture(order_.order, mask);
}

// --- Dispatchers ---------------------------------------------------------------------------

float FxChain::dispatchMono(int32_t type, float x) {
    switch (static_cast<FxSlotType>(type)) {
        case FxSlotType::Stomp:
            return stompL_.process(x);
        case FxSlotType::Amp:
            return ampL_.process(x);
        case FxSlotType::Cab: {
            if (cabL_.isOff() || !cabL_.roomRuns()) return cabL_.process(x);
            // Both rooms of the pair hear the left cabinet's dry leg and fold back to mono.
            const float d = cabL_.processDry(x);
            const float rL = cabL_.processRoom(d);
            const float rR = (!cabR_.isOff() && cabR_.roomRuns()) ? cabR_.processRoom(d) : 0.0f;
            const float y = kRootHalf * (rL + rR) + cabL_.directLevel() * d;
            cabL_.meterOutput(y);
            return y;
        }
        case FxSlotType::Comp:
            return comp_.processMono(x);
        case FxSlotType::Eq:
            return eqL_.process(x);
        case FxSlotType::Wah: {
            if (wah_.isOff()) return x;
            const float g = wah_.stepInputGain();
            wah_.follow(std::fabs(x * g));
            const float w = wah_.process(0, x * g);
            const float mix = wah_.mix();
            return w * wah_.outputGain() * mix + (1.0f - mix) * x;
        }
        case FxSlotType::Fat:
            return fat_.isOff() ? x : fat_.processChannel(0, x);
        default:
            return x;
    }
}

void FxChain::dispatchStereoMono(int32_t type, float& l, float& r) {
    switch (static_cast<FxSlotType>(type)) {
        case FxSlotType::Stomp:
            Stomp::processPair(stompL_, stompR_, l, r);
            return;
        case FxSlotType::Amp:
            Amp::processPair(ampL_, ampR_, l, r);
            return;
        case FxSlotType::Cab: {
            if (cabL_.isOff() || !cabL_.roomRuns()) {
                l = cabL_.process(l);
                r = cabR_.process(r);
                return;
            }
            const bool rightRoom = !cabR_.isOff() && cabR_.roomRuns();
            const float dL = cabL_.processDry(l);
            const float dR = cabR_.processDry(r);
            float rL = cabL_.processRoom(dL);
            float rR = rightRoom ? cabR_.processRoom(dR) : 0.0f;
            rotation_.apply(rL, rR);
            l = cabL_.directLevel() * dL + rL;
            r = (rightRoom ? cabR_.directLevel() : 1.0f) * dR + rR;
            cabL_.meterOutput(l);
            cabR_.meterOutput(r);
            return;
        }
        case FxSlotType::Comp:
            comp_.processStereo(l, r);
            return;
        case FxSlotType::Eq:
            l = eqL_.process(l);
            r = eqR_.process(r);
            return;
        case FxSlotType::Wah: {
            if (wah_.isOff()) return;
            const float g = wah_.stepInputGain();
            wah_.follow(std::max(std::fabs(l * g), std::fabs(r * g)));
            const float wL = wah_.process(0, l * g);
            const float wR = wah_.process(1, r * g);
            const float mix = wah_.mix();
            const float out = wah_.outputGain() * mix;
            l = wL * out + (1.0f - mix) * l;
            r = wR * out + (1.0f - mix) * r;
            return;
        }
        case FxSlotType::Fat:
            fat_.processStereo(l, r);
            return;
        default:
            return;
    }
}

float FxChain::dispatchLateMono(int32_t k, float x) {
    switch (k) {
        case 1: {  // tape delay
            if (tape_.isOff()) return x;
            float w = tape_.tapeCharacter() ? tape_.processTapeMono(x) : tape_.processCleanMono(x);
            if (tape_.ducking()) w *= tape_.duckGain(x, x);
            const float mix = tape_.mix();
            return mix >= 1.0f ? w : (1.0f - mix) * x + mix * w;
        }
        case 2:  // reverb
            return plate_.processMono(x);
        case 3:  // modulation, or the ensemble in its mode
            return modulation_.mode() == Modulation::kEnsembleMode ? ensemble_.processMono(x)
                                                                    : modulation_.processMono(x);
        default:  // the retired ensemble position passes through
            return x;
    }
}

void FxChain::dispatchLateStereo(int32_t k, float& l, float& r) {
    switch (k) {
        case 1:
            tape_.processStereo(l, r);
            return;
        case 2:
            plate_.processStereo(l, r);
            return;
        case 3:
            if (modulation_.mode() == Modulation::kEnsembleMode) ensemble_.processStereo(l, r);
            else modulation_.processStereo(l, r);
            return;
        default:
            return;
    }
}

void FxChain::cabPairToStereo(float x, float& outL, float& outR) {
    const bool leftRoom = !cabL_.isOff() && cabL_.roomRuns();
    const float d = cabL_.isOff() ? x : cabL_.processDry(x);
    float rL = leftRoom ? cabL_.processRoom(d) : 0.0f;
    float rR = (!cabR_.isOff() && cabR_.roomRuns()) ? cabR_.processRoom(d) : 0.0f;
    rotation_.apply(rL, rR);
    const float g = leftRoom ? cabL_.directLevel() : 1.0f;
    outL = g * d + rL;
    outR = g * d + rR;
    cabL_.meterOutput(outL);
}

void FxChain::runPosition(int32_t position, BusSignal& s) {
    const int32_t type = order_.order[position];
    if (s.stereo) {
        tapStereo(position, s.l, s.r);
        if (type < kMonoSlots) dispatchStereoMono(type, s.l, s.r);
        else dispatchLateStereo(type - kMonoSlots, s.l, s.r);
        return;
    }
    tapMono(position, s.l);
    if (type >= kMonoSlots) {
        s.r = s.l;
        s.stereo = true;
        dispatchLateStereo(type - kMonoSlots, s.l, s.r);
    } else if (type == kCab && !cabL_.isOff() && cabL_.roomRuns()) {
        const float x = s.l;
        cabPairToStereo(x, s.l, s.r);
        s.stereo = true;
    } else {
        s.l = dispatchMono(type, s.l);
    }
}

bool FxChain::slotPasses(int32_t type) const {
    switch (static_cast<FxSlotType>(type)) {
        case FxSlotType::Stomp:
            return false;
        case FxSlotType::Amp:
            return ampL_.isOff() && ampR_.isOff();
        case FxSlotType::Cab:
            return cabL_.isOff() && cabR_.isOff();
        case FxSlotType::Comp:
            return comp_.isOff();
        case FxSlotType::Eq:
            return eqL_.isOff() && eqR_.isOff();
        case FxSlotType::Wah:
            return wah_.isOff();
        case FxSlotType::Fat:
            return fat_.isOff();
        case FxSlotType::Tape:
            return tape_.isOff();
        case FxSlotType::Reverb:
            return plate_.isOff();
        case FxSlotType::Modulation:
            return modulation_.mode() == Modulation::kEnsembleMode ? ensemble_.isOff() : modulation_.isOff();
        default:  // the retired ensemble position
            return true;
    }
}

bool FxChain::slotsPassThrough() const {
    if (!stompL_.isOff() || !stompR_.isOff()) return false;
    for (int32_t type = 0; type < kFxSlotCount; ++type)
        if (type != slotIndex(FxSlotType::Stomp) && !slotPasses(type)) return false;
    return true;
}

void FxChain::beginRun() {
    meters_.beginQueue();
    runPassThrough_ = slotsPassThrough() ? 1 : 0;
    int32_t end = kFxSlotCount;
    int32_t turn = kFxSlotCount;
    for (int32_t i = kFxSlotCount - 1; i >= 0; --i) {
        if (!slotPasses(order_.order[i])) end = i;
        runPassEnd_[i] = static_cast<int8_t>(end);
        if (order_.order[i] >= kMonoSlots) turn = i;
        runTurn_[i] = static_cast<int8_t>(turn);
    }
    int32_t front = 0;
    for (int32_t i = 0; i < kFxSlotCount && order_.order[i] < kMonoSlots; ++i) {
        const int32_t type = order_.order[i];
        if (runPassEnd_[i] != i) continue;
        if (type != slotIndex(FxSlotType::Stomp) && type != slotIndex(FxSlotType::Amp)) break;
        front = i + 1;
    }
    runFrontSlots_ = static_cast<int8_t>(runPassThrough_ == 0 ? front : 0);
    frontCount_ = 0;
    frontNext_ = 0;
}

int32_t FxChain::frontAhead(const float* x, int32_t n, bool mono) {
    frontCount_ = 0;
    frontNext_ = 0;
    // Asleep, an entry may stay asleep or wake; awake, the chain falls asleep only once its
    // silent run reaches the idle hold (or more), which a run shorter than the rest cannot.
    if (!fade_.on() || fade_.fading() || idle_) return 0;
    // The stereo entry turns a mono signal into the pair at a cabinet whose room runs, and the
    // room may stop inside the run: then only the front runs ahead. A room cannot start inside
    // it (only its settings start it).
    const bool rest = mono || ((cabL_.isOff() || !cabL_.roomRuns()) && (cabR_.isOff() || !cabR_.roomRuns()));
    if (!rest && runFrontSlots_ == 0) return 0;
    const int32_t m = std::min({n, kFrontRun, meters_.samplesToPeriodEnd(), idleHold_ - 1 - silentRun_});
    if (m < 2) return 0;
    characterA_.processMonoRun(x, ahead_[0], m);
    for (int32_t j = 0; j < runFrontSlots_; ++j) {
        const int32_t type = order_.order[j];
        const float* in = ahead_[j];
        float* out = ahead_[j + 1];
        aheadTap_[j] = AheadTap{static_cast<int8_t>(j), static_cast<int8_t>(j), false};
        if (runPassEnd_[j] != j) {
            // A switched-off slot: the stereo entry's walk hands its input on, the mono entry's
            // runs the slot's own off step.
            if (mono)
                for (int32_t k = 0; k < m; ++k) out[k] = dispatchMono(type, in[k]);
            else
                std::copy(in, in + m, out);
        } else if (type == slotIndex(FxSlotType::Stomp)) {
            stompL_.processRun(in, out, m);
        } else {
            ampL_.processRun(in, out, m);
        }
    }
    if (rest) {
        restAhead(runFrontSlots_, runFrontSlots_, m, mono);
    } else {
        aheadEnd_ = runFrontSlots_;
        aheadTap_[aheadEnd_] = AheadTap{static_cast<int8_t>(aheadEnd_), static_cast<int8_t>(aheadEnd_), false};
    }
    aheadRightFrom_ = aheadEnd_;
    for (int32_t j = aheadEnd_ - 1; j >= 0; --j) {
        tapLeft_[j] = ahead_[aheadTap_[j].left];
        tapRight_[j] = ahead_[aheadTap_[j].right];
        if (aheadTap_[j].stereo) aheadRightFrom_ = j;
    }
    frontCount_ = m;
    return m;
}

void FxChain::restAhead(int32_t from, int32_t row, int32_t m, bool mono) {
    int32_t left = row;
    int32_t right = row;
    bool stereo = false;
    int32_t next = row + 1;
    for (int32_t j = from; j < kFxSlotCount; ++j) {
        const int32_t type = order_.order[j];
        aheadTap_[j] = AheadTap{static_cast<int8_t>(left), static_cast<int8_t>(right), stereo};
        if (mono) {
            // The mono entry runs every position's own step, switched off or not.
            const float* in = ahead_[left];
            float* out = ahead_[next];
            if (type == kAmp)
                ampL_.processRun(in, out, m);
            else if (type < kMonoSlots)
                for (int32_t k = 0; k < m; ++k) out[k] = dispatchMono(type, in[k]);
            else
                for (int32_t k = 0; k < m; ++k) out[k] = dispatchLateMono(type - kMonoSlots, in[k]);
            left = right = next++;
            continue;
        }
        const bool turns = !stereo && type >= kMonoSlots;
        if (runPassEnd_[j] != j) {
            // A passing slot hands its input on; the first stereo-family one makes it the pair.
            stereo = stereo || turns;
            continue;
        }
        if (!stereo && !turns) {
            const float* in = ahead_[left];
            float* out = ahead_[next];
            if (type == kCab)
                cabL_.processRun(in, out, m);
            else if (type == kAmp)
                ampL_.processRun(in, out, m);
            else
                for (int32_t k = 0; k < m; ++k) out[k] = dispatchMono(type, in[k]);
            left = right = next++;
            continue;
        }
        const float* inL = ahead_[left];
        const float* inR = ahead_[right];
        float* outL = ahead_[next];
        float* outR = ahead_[next + 1];
        std::copy(inL, inL + m, outL);
        std::copy(inR, inR + m, outR);
        if (type == kCab && (cabL_.isOff() || !cabL_.roomRuns())) {
            // The pair without the room shares nothing: each cabinet takes its side's run.
            cabL_.processRun(outL, outL, m);
            cabR_.processRun(outR, outR, m);
        } else if (type < kMonoSlots) {
            for (int32_t k = 0; k < m; ++k) dispatchStereoMono(type, outL[k], outR[k]);
        } else {
            switch (type - kMonoSlots) {
                case 1:
                    tape_.processStereoRun(outL, outR, m);
                    break;
                case 2:
                    plate_.processStereoRun(outL, outR, m);
                    break;
                case 3:
                    if (modulation_.mode() == Modulation::kEnsembleMode)
                        ensemble_.processStereoRun(outL, outR, m);
                    else
                        for (int32_t k = 0; k < m; ++k) modulation_.processStereo(outL[k], outR[k]);
                    break;
                default:
                    for (int32_t k = 0; k < m; ++k) dispatchLateStereo(type - kMonoSlots, outL[k], outR[k]);
                    break;
            }
        }
        left = next;
        right = next + 1;
        next += 2;
        stereo = true;
    }
    aheadEnd_ = kFxSlotCount;
    aheadTap_[kFxSlotCount] = AheadTap{static_cast<int8_t>(left), static_cast<int8_t>(right), stereo};
}

FxChain::BusSignal FxChain::takeFront(float& dry) {
    const int32_t k = frontNext_++;
    dry = ahead_[0][k];
    // In a run the taps queue: each covered position's sample goes straight into the tick's
    // queue row. A mono tap's right cell keeps the +0 the fold leaves there, as queueMono does;
    // the taps are mono up to aheadRightFrom_ and pairs from there on.
    if (meters_.enabled) {
        if (k == 0)
            for (int32_t j = 0; j < aheadEnd_; ++j)
                if (aheadTap_[j].stereo && !meters_.stereo[j]) meters_.stereo[j] = true;
        float* queueL = meters_.queueL[meters_.queued];
        float* queueR = meters_.queueR[meters_.queued];
        // (A run over every position, the common case, as a loop of known length.)
        if (aheadEnd_ == kFxSlotCount)
            for (int32_t j = 0; j < kFxSlotCount; ++j) queueL[j] = tapLeft_[j][k];
        else
            for (int32_t j = 0; j < aheadEnd_; ++j) queueL[j] = tapLeft_[j][k];
        for (int32_t j = aheadRightFrom_; j < aheadEnd_; ++j) queueR[j] = tapRight_[j][k];
    }
    const AheadTap t = aheadTap_[aheadEnd_];
    return BusSignal{ahead_[t.left][k], ahead_[t.right][k], t.stereo};
}

void FxChain::passRange(int32_t from, int32_t to, BusSignal& s) {
    if (!s.stereo) {
        // Mono up to and including the first stereo-family slot, which turns the signal into the pair.
        const int32_t turn = std::min<int32_t>(runTurn_[from], to);
        const int32_t monoEnd = turn < to ? turn + 1 : to;
        tapMonoRange(from, monoEnd, s.l);
        if (turn == to) return;
        s.r = s.l;
        s.stereo = true;
        from = monoEnd;
    }
    if (from < to) tapStereoRange(from, to, s.l, s.r);
}

void FxChain::walkPositions(BusSignal& s, int32_t from) {
    for (int32_t i = from; i < kFxSlotCount;) {
        const int32_t end = runPassThrough_ < 0 ? i : runPassEnd_[i];
        if (end == i) {
            runPosition(i++, s);
        } else {
            passRange(i, end, s);
            i = end;
        }
    }
}

void FxChain::passPositions(BusSignal& s) {
    // A mono signal is tapped mono up to and including the first stereo-family slot, whose
    // output is the pair (the same value twice).
    const bool stereoIn = s.stereo;
    const int32_t turn = stereoIn ? 0 : std::min(order_.firstStereo + 1, kFxSlotCount);
    if (!stereoIn && order_.firstStereo < kFxSlotCount) {
        s.r = s.l;
        s.stereo = true;
    }
    if (turn > 0) tapMonoRange(0, turn, s.l);
    if (turn < kFxSlotCount) tapStereoRange(turn, kFxSlotCount, s.l, s.r);
    // The stomps' off step (it only forgets their priming): the left one always, the right one
    // where the signal reaching the stomp is a pair.
    const int32_t stompAt = order_.positionOf(slotIndex(FxSlotType::Stomp));
    stompL_.process(s.l);
    if (stompAt >= turn) stompR_.process(s.r);
}

// --- Entries -------------------------------------------------------------------------------

float FxChain::processMono(float x) {
    ++processedSamples_;
    if (!fade_.step()) {
        const float y = characterA_.processMono(x);
        for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) tapMono(b, y);
        meterTick(true);
        return finiteOutput(y * outGain_);
    }
    if (stayIdleMono(x, false)) {
        idleTicks(false, false);
        meterTick(false);
        return x * outGain_;
    }
    float dry = 0.0f;
    float y = 0.0f;
    int32_t from = 0;
    if (frontNext_ < frontCount_) {
        y = takeFront(dry).l;
        from = aheadEnd_;
    } else {
        dry = characterA_.processMono(x);
        y = dry;
    }
    for (int32_t i = from; i < kFxSlotCount; ++i) {
        tapMono(i, y);
        const int32_t type = order_.order[i];
        y = type < kMonoSlots ? dispatchMono(type, y) : dispatchLateMono(type - kMonoSlots, y);
    }
    tapMono(FxMeters::kOutputBoundary, y);
    if (fade_.fading()) y = fade_.blend(dry, y);
    const float out = y * outGain_;
    meterTick(true);
    updateIdle(magnitude(x), magnitude(y), false);
    return finiteOutput(out);
}

float FxChain::processMonoDualBus(float a, float b) {
    ++processedSamples_;
    if (!fade_.step()) {
        const float e = characterA_.processMono(a) + characterB_.processMono(b);
        for (int32_t i = 0; i < FxMeters::kBoundaries; ++i) tapMono(i, e);
        meterTick(true);
        return finiteOutput(e * outGain_);
    }
    if (stayIdleMono(std::max(magnitude(a), magnitude(b)), false)) {
        idleTicks(false, false);
        meterTick(false);
        return (a + b) * outGain_;
    }
    const float dryA = characterA_.processMono(a);
    const float dryB = characterB_.processMono(b);
    float bus[2] = {dryA, dryB};
    for (int32_t i = 0; i < kFxSlotCount; ++i) {
        const int32_t type = order_.order[i];
        float& v = bus[busB_[type] ? 1 : 0];
        tapMono(i, v);
        v = type < kMonoSlots ? dispatchMono(type, v) : dispatchLateMono(type - kMonoSlots, v);
    }
    if (fade_.fading()) {
        bus[0] = fade_.blend(dryA, bus[0]);
        bus[1] = fade_.blend(dryB, bus[1]);
    }
    const float sum = bus[0] + bus[1];
    tapMono(FxMeters::kOutputBoundary, sum);
    updateIdle(std::max(magnitude(a), magnitude(b)), std::max(magnitude(bus[0]), magnitude(bus[1])), false);
    const float out = sum * outGain_;
    meterTick(true);
    return finiteOutput(out);
}

void FxChain::processMonoToStereo(float x, float* outL, float* outR) {
    ++processedSamples_;
    if (!fade_.step()) {
        const float y = characterA_.processMono(x);
        for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) {
            if (b < order_.firstStereo) tapMono(b, y);
            else tapStereo(b, y, y);
        }
        float l = y;
        float r = y;
        characterA_.applyWidth(l, r);
        *outL = finiteOutput(l * outGain_);
        *outR = finiteOutput(r * outGain_);
        meterTick(true);
        return;
    }
    if (stayIdleMono(x, order_.stereoCab)) {
        idleTicks(order_.stereoComp, true);
        meterTick(false);
        *outL = x * outGain_;
        *outR = x * outGain_;
        return;
    }
    float dry = 0.0f;
    BusSignal s{0.0f, 0.0f, false};
    if (frontNext_ < frontCount_) {
        s = takeFront(dry);
        if (aheadEnd_ < kFxSlotCount) walkPositions(s, aheadEnd_);
    } else {
        dry = characterA_.processMono(x);
        s = BusSignal{dry, dry, false};
        if (passThrough()) {
            passPositions(s);
        } else {
            walkPositions(s);
        }
    }
    if (!s.stereo) s.r = s.l;
    tapStereo(FxMeters::kOutputBoundary, s.l, s.r);
    if (fade_.fading()) {
        s.l = fade_.blend(dry, s.l);
        s.r = fade_.blend(dry, s.r);
    }
    characterA_.applyWidth(s.l, s.r);
    updateIdle(magnitude(x), std::max(magnitude(s.l), magnitude(s.r)), order_.stereoCab);
    *outL = finiteOutput(s.l * outGain_);
    *outR = finiteOutput(s.r * outGain_);
    meterTick(true);
}

void FxChain::processStereo(float l, float r, float* outL, float* outR) {
    ++processedSamples_;
    if (!fade_.step()) {
        float yl = l;
        float yr = r;
        characterA_.processStereo(yl, yr);
        for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) tapStereo(b, yl, yr);
        characterA_.applyWidth(yl, yr);
        *outL = finiteOutput(yl * outGain_);
        *outR = finiteOutput(yr * outGain_);
        meterTick(true);
        return;
    }
    if (stayIdleStereo(l, r, true)) {
        idleTicks(true, true);
        meterTick(false);
        *outL = l * outGain_;
        *outR = r * outGain_;
        return;
    }
    float dryL = l;
    float dryR = r;
    characterA_.processStereo(dryL, dryR);
    float yl = dryL;
    float yr = dryR;
    BusSignal s{yl, yr, true};
    if (passThrough()) passPositions(s);
    else walkPositions(s);
    yl = s.l;
    yr = s.r;
    tapStereo(FxMeters::kOutputBoundary, yl, yr);
    if (fade_.fading()) {
        yl = fade_.blend(dryL, yl);
        yr = fade_.blend(dryR, yr);
    }
    characterA_.applyWidth(yl, yr);
    updateIdle(std::max(magnitude(l), magnitude(r)), std::max(magnitude(yl), magnitude(yr)), true);
    *outL = finiteOutput(yl * outGain_);
    *outR = finiteOutput(yr * outGain_);
    meterTick(true);
}

void FxChain::processStereoDualBus(float aL, float aR, bool aStereo, float bL, float bR, bool bStereo, float* outL,
                                   float* outR) {
    ++processedSamples_;
    // A bus that is not stereo carries its mono value in its left argument.
    auto busInput = [](CharacterStage& stage, float l, float r, bool stereo) {
        BusSignal s{l, l, stereo};
        if (stereo) {
            s.r = r;
            stage.processStereo(s.l, s.r);
        } else {
            s.l = stage.processMono(l);
            s.r = s.l;
        }
        return s;
    };
    if (!fade_.step()) {
        BusSignal a = busInput(characterA_, aL, aR, aStereo);
        BusSignal b = busInput(characterB_, bL, bR, bStereo);
        characterA_.applyWidth(a.l, a.r);
        characterB_.applyWidth(b.l, b.r);
        const float l = a.l + b.l;
        const float r = a.r + b.r;
        for (int32_t i = 0; i < FxMeters::kBoundaries; ++i) tapStereo(i, l, r);
        meterTick(true);
        *outL = finiteOutput(l * outGain_);
        *outR = finiteOutput(r * outGain_);
        return;
    }
    const float inL = std::max(magnitude(aL), magnitude(bL));
    const float inR = std::max(magnitude(aR), magnitude(bR));
    const bool rightCab = dualBusRunsRightCab(aStereo, bStereo);
    if (stayIdleStereo(inL, inR, rightCab)) {
        idleTicks(true, true);
        meterTick(false);
        *outL = (aL + bL) * outGain_;
        *outR = (aR + bR) * outGain_;
        return;
    }
    const BusSignal dryA = busInput(characterA_, aL, aR, aStereo);
    const BusSignal dryB = busInput(characterB_, bL, bR, bStereo);
    BusSignal bus[2] = {dryA, dryB};
    for (int32_t i = 0; i < kFxSlotCount; ++i) runPosition(i, bus[busB_[order_.order[i]] ? 1 : 0]);
    for (BusSignal& s : bus)
        if (!s.stereo) s.r = s.l;
    if (fade_.fading()) {
        const BusSignal* dry[2] = {&dryA, &dryB};
        for (int32_t k = 0; k < 2; ++k) {
            bus[k].l = fade_.blend(dry[k]->l, bus[k].l);
            bus[k].r = fade_.blend(dry[k]->r, bus[k].r);
        }
    }
    characterA_.applyWidth(bus[0].l, bus[0].r);
    characterB_.applyWidth(bus[1].l, bus[1].r);
    const float l = bus[0].l + bus[1].l;
    const float r = bus[0].r + bus[1].r;
    tapStereo(FxMeters::kOutputBoundary, l, r);
    const float inLevel = std::max({magnitude(aL), magnitude(aR), magnitude(bL), magnitude(bR)});
    const float outLevel =
        std::max({magnitude(bus[0].l), magnitude(bus[0].r), magnitude(bus[1].l), magnitude(bus[1].r)});
    updateIdle(inLevel, outLevel, rightCab);
    *outL = finiteOutput(l * outGain_);
    *outR = finiteOutput(r * outGain_);
    meterTick(true);
}

}  // namespace ov
