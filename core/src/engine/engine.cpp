#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/host_rate.h"
#include "filters/filter_probe.h"
#include "params/param_choices.h"
#include "tuning/builtin_scales.h"

namespace ov {

Engine::Engine() {
    synth_.setClockSource(&seconds_);
    declareParams(params_);
    voiceReads_.size(params_.count());
    resolveBuiltinScales();
    buildShortcutRoutes();
    buildJackParamIndices();
    resolveFilterResponseIds();
}

Engine::~Engine() = default;

void Engine::resolveBuiltinScales() {
    for (int k = 0; k < kBuiltinScaleCount; ++k) {
        TuningResult result{};
        if (!loadBuiltinScale(k, &builtinTuningTables_[k], &result)) builtinTuningTables_[k].clear();
    }
}

void Engine::buildShortcutRoutes() {
    const ParamIndices& ix = indices();
    auto make = [](int32_t source, int32_t depth, uint16_t destination, uint8_t mapping) {
        ShortcutRoute r;
        r.sourceParam = source;
        r.depthParam = depth;
        r.destination = destination;
        r.sourceMapping = mapping;
        return r;
    };
    // Destinations: 46 cabinet size, 204/205 VCA 1/2 pan, 206/207 CV amp 1/2 CV.
    shortcutRoutes_[0] = make(ix.pCabSizeModSrc_, ix.pCabSizeModDepth_, 46, 2);
    shortcutRoutes_[1] = make(ix.pOutaPanSrc_, ix.pOutaPanDepth_, 204, 0);
    shortcutRoutes_[2] = make(ix.pOutbPanSrc_, ix.pOutbPanDepth_, 205, 0);
    shortcutRoutes_[3] = make(ix.pVcaCv_[0], -1, 206, 0);
    shortcutRoutes_[4] = make(ix.pVcaCv_[1], -1, 207, 0);
    std::stable_sort(std::begin(shortcutRoutes_), std::end(shortcutRoutes_),
                     [](const ShortcutRoute& a, const ShortcutRoute& b) { return a.sourceParam < b.sourceParam; });
}

// The jack selectors are recognised by the identity of their label array: the
// modulation jacks choose from kJack or kShClock, the audio jacks from
// kAudioSource. Selectors with the same labels in another array are neither.
void Engine::buildJackParamIndices() {
    modJackParamIndices_.clear();
    audioJackParamIndices_.clear();
    for (int32_t i = 0; i < params_.count(); ++i) {
        const char* const* labels = params_.spec(i).choices;
        if (labels == param_choices::kJack || labels == param_choices::kShClock)
            modJackParamIndices_.push_back(i);
        else if (labels == param_choices::kAudioSource)
            audioJackParamIndices_.push_back(i);
    }
}

void Engine::prepare(double hostRate) {
    // One rate for everything below, the tables' hold included: the voices must
    // never run at a rate whose tables the engine does not hold.
    const double rate = engineRateFor(hostRate);
    // Tables other engines let go of go first, so the new rate's are never built beside them.
    RateTableHold::freeSparesBesides(rate);
    synth_.prepare(rate);
    arps_.prepare(rate);
    sampleClock_ = 0;
    seconds_ = 0.0;
    clockRate_ = rate;
    cabIrApplied_ = 0;
    lastPulledChange_ = ~uint64_t{0};
    for (ShortcutRoute& r : shortcutRoutes_) {
        r.sourceStamp = 0;
        r.depthStamp = 0;
    }
    applyParams();
    pushPerformanceState();  // the rebuilt voices take the held bend, wheel, pressure, pedal
    lastQualityStamp_ = ~uint64_t{0};
    std::fill(std::begin(legacyQualityStamps_), std::end(legacyQualityStamps_), 0);
    legacyEnsembleStamp_ = 0;
    legacyWahVoiceStamp_ = 0;
    settledSets_ = kUnsettled;
    applyRenderModes();
    // Last: the modules now read the new rate's tables, and the old rate's may go.
    tableHold_.hold(rate);
}

int32_t Engine::findParam(const char* id) const {
    if (id == nullptr) return -1;
    for (int32_t i = 0; i < params_.count(); ++i)
        if (std::strcmp(params_.spec(i).id, id) == 0) return i;
    return -1;
}

const char* Engine::paramsJson() {
    paramsJson_ = params_.toJson();
    return paramsJson_.c_str();
}

void Engine::setParamAndPull(int32_t index, float value) {
    const int32_t quality[] = {pEngineQuality_, pRenderQuality_, pSolver_,         pSolver2_,        pShaperQuality_,
                               pStompQuality_,  pAmpQuality_,    pFilter1Quality_, pFilter2Quality_};
    const uint64_t before = params_.changeCounter();
    params_.set(index, value);
    if (std::find(std::begin(quality), std::end(quality), index) == std::end(quality)) {
        applyParams();
        return;
    }
    // Quality parameters are the render-mode step's; writing one does not
    // cause a pull by itself.
    if (lastPulledChange_ == before) lastPulledChange_ = params_.changeCounter();
}

void Engine::setTempo(double bpm) {
    if (std::isnan(bpm)) return;
    const double clamped = std::clamp(bpm, 20.0, 999.0);
    if (param(pTempoSource_) >= 0.5f) return;  // MANUAL: the host tempo is ignored
    const auto tempo = static_cast<float>(clamped);
    if (tempo != param(pTempo_)) setParamAndPull(pTempo_, tempo);
}

void Engine::takeOutputPeaks(float out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = outputPeaks_.take(k);
}


}  // namespace ov
