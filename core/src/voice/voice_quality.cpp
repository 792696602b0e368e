// ov::Voice: the quality tiers the engine's render-mode step hands to every voice.
#include "voice/voice.h"

namespace ov {

// Every bank holds its Ladder whichever model is selected, so a later switch to the Ladder
// finds the tier in force. Setting the tier invalidates its coefficients and refreshes its choice
// of log-cosh evaluation (exact or grid).
void Voice::setFilterQuality(int32_t slot1Tier, int32_t slot2Tier) {
    filter1_.bank().ladder().setQuality(slot1Tier);
    filter1_.twin().ladder().setQuality(slot1Tier);
    filter2_.bank().ladder().setQuality(slot2Tier);
    filter2_.twin().ladder().setQuality(slot2Tier);
}

void Voice::setShaperQuality(int32_t tier) {
    shaper1_.setQuality(tier);
    shaper2_.setQuality(tier);
}

}  // namespace ov
