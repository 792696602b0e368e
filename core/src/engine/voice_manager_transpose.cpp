// ov::VoiceManager: the global transpose and fine tune of the tuning section.
#include <algorithm>
#include <cmath>

#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {

void VoiceManager::setTranspose(int32_t semitones, double cents) {
    transpose_ = semitones;
    fineTuneCents_ = cents;
    // Every voice compares with its own values: voices rebuilt by a prepare start untransposed
    // and must catch up even though the setting itself did not move.
    const int32_t t = std::clamp(semitones, -60, 60);
    const double c = std::isfinite(cents) ? std::clamp(cents, -100.0, 100.0) : 0.0;
    for (auto& v : voices_) v->retune(t, c);
}

}  // namespace ov
