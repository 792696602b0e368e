/*
 * Collects the modulation state shown for one voice, and can flatten it to a plain float array.
 * The global destinations are filled in first from the matrix and the supplied values; the voice
 * then contributes its own data if there is one to show.
 */
#include "voice/mod_snapshot.h"

#include <bit>
#include <cstring>

#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

// The order written here is the layout a reader must follow, and out needs room for all of it.
// Returns the number of floats written.
int32_t flattenModSnapshot(const ModSnapshot& s, float* out) {
    float* p = out;
    *p++ = static_cast<float>(s.voiceIndex);
    *p++ = s.voiceSounding != 0 ? 1.0f : 0.0f;
    std::memcpy(p, s.sources, sizeof(s.sources));
    p += kModSourceCount;
    std::memcpy(p, s.destinations, sizeof(s.destinations));
    p += kModDestinationCount;
    for (uint8_t r : s.routed) *p++ = r != 0 ? 1.0f : 0.0f;
    std::memcpy(p, s.envStage, sizeof(s.envStage));
    p += 3;
    std::memcpy(p, s.envProgress, sizeof(s.envProgress));
    p += 3;
    std::memcpy(p, s.lfoPhase, sizeof(s.lfoPhase));
    p += 3;
    return static_cast<int32_t>(p - out);
}

void buildModSnapshot(ModSnapshot& out, const ModMatrix& matrix, const float* globalDestinations, const Voice* voice,
                      int32_t voiceIndex, bool sounding) {
    // Starting from an empty snapshot keeps values of an earlier voice or route from showing
    // through.
    out = ModSnapshot{};
    // Only the destinations in the global mask, word by word and bit by bit in rising order (a
    // patch with no global route costs a few word tests).
    const uint64_t* mask = matrix.globalDestMask();
    for (int w = kFirstGlobalDest / 64; w * 64 < kModDestinationCount; ++w) {
        // Each pass clears the lowest set bit: binary 10100 yields bit 2, then bit 4.
        for (uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
            const int d = w * 64 + std::countr_zero(bits);
            // The first word may also hold destinations below the global range, which are skipped.
            if (d < kFirstGlobalDest) continue;
            if (d >= kModDestinationCount) break;
            const auto dest = static_cast<uint16_t>(d);
            out.destinations[d] = globalDestinations != nullptr ? globalDestinations[d] : 0.0f;
            // Global routes sit behind the per-voice ones, so the search starts at perVoiceCount.
            for (int32_t i = matrix.perVoiceCount(); i < matrix.count(); ++i) {
                if (matrix.route(i).destination == dest) {
                    out.routed[d] = 1;
                    break;
                }
            }
        }
    }
    if (voiceIndex < 0 || voice == nullptr) return;  // no display voice: index -1, the rest zero
    out.voiceIndex = voiceIndex;
    out.voiceSounding = sounding ? 1 : 0;
    voice->sampleSources(out.sources);
    voice->fillModAmounts(out.destinations, out.routed);
    voice->envelopeTelemetry(out.envStage, out.envProgress);
    voice->lfoDisplayPhases(out.lfoPhase);
}

}  // namespace ov
