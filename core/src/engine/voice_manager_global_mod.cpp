// The per-block sum behind global modulation: the effects exist once per instrument, so a
// route into one of their settings takes each source's mean over the sounding voices.
#include <algorithm>
#include <bit>

#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {

void VoiceManager::sumGlobalModulation() {
    std::fill(std::begin(globalSources_), std::end(globalSources_), 0.0f);
    int32_t sounding = 0;
    for (uint64_t m = soundingMask(); m != 0; m &= m - 1) {  // in the pool's order
        voices_[static_cast<size_t>(std::countr_zero(m))]->addSources(globalSources_);
        ++sounding;
    }
    if (sounding > 1) {
        const float share = 1.0f / static_cast<float>(sounding);
        for (float& s : globalSources_) s *= share;
    }

    // The global routes follow the per-voice ones, and so do their destinations in the list.
    ++globalsWrites_;
    const uint16_t* destinations = modMatrix_.destList();
    for (int32_t k = modMatrix_.perVoiceDestCount(); k < modMatrix_.destCount(); ++k)
        if (destinations[k] < kModDestinationCount) globalDestinations_[destinations[k]] = 0.0f;
    for (int32_t r = modMatrix_.perVoiceCount(); r < modMatrix_.count(); ++r) {
        const ModRoute& route = modMatrix_.route(r);
        if (route.source >= kModSourceCount || route.destination >= kModDestinationCount) continue;
        globalDestinations_[route.destination] += globalSources_[route.source] * route.scaledDepth;
    }
}

}  // namespace ov
