/*
 * Index arithmetic for an arpeggiator, with no state of its own. A running step number is folded
 * into one period of a mode and turned into a place among n notes, and a block number is turned
 * into an octave. arpPatternLength is the period of arpPatternIndex, so a change to one needs the
 * same change in the other. In the same way arpOctaveBlockCount sets the range of blocks that
 * arpOctaveOfBlock expects.
 */
#include "engine/arp_pattern.h"

#include <algorithm>

namespace ov {

// Alternates between the two ends and closes on the middle: n = 5 gives 0, 4, 1, 3, 2.
int32_t convergeIndex(int32_t a, int32_t n) {
    if (n <= 0) return 0;
    const int32_t c = std::clamp(a, 0, n - 1);
    return (c % 2 == 0) ? c / 2 : n - 1 - c / 2;
}

int32_t arpPatternLength(int32_t mode, int32_t n) {
    switch (mode) {
        case kArpUpDown:
        case kArpDownUp:
            // The turning points sound once, so n = 4 has six steps: 0 1 2 3 2 1.
            return n <= 1 ? 1 : std::max(2 * n - 2, 1);
        case kArpUpDown2:
        case kArpDownUp2:
            return std::max(2 * n, 1);
        default:
            return std::max(n, 1);
    }
}

int32_t arpPatternIndex(int32_t mode, uint64_t i, int32_t n) {
    const auto w = static_cast<uint64_t>(std::max(n, 1));
    const auto last = static_cast<int32_t>(w) - 1;
    switch (mode) {
        case kArpDown:
            return last - static_cast<int32_t>(i % w);
        case kArpUpDown:
        case kArpDownUp: {
            if (w < 2) return 0;
            const auto m = static_cast<int32_t>(i % (2 * w - 2));
            const int32_t up = m < static_cast<int32_t>(w) ? m : static_cast<int32_t>(2 * w - 2) - m;
            return mode == kArpUpDown ? up : last - up;
        }
        case kArpUpDown2:
        case kArpDownUp2: {
            const auto m = static_cast<int32_t>(i % (2 * w));
            // Both ends repeat here: n = 3 gives 0 1 2 2 1 0.
            const int32_t up = m < static_cast<int32_t>(w) ? m : static_cast<int32_t>(2 * w - 1) - m;
            return mode == kArpUpDown2 ? up : last - up;
        }
        case kArpConverge:
            return convergeIndex(static_cast<int32_t>(i % w), static_cast<int32_t>(w));
        case kArpDiverge:
            return convergeIndex(last - static_cast<int32_t>(i % w), static_cast<int32_t>(w));
        default:
            return static_cast<int32_t>(i % w);
    }
}

int32_t arpOctaveBlockCount(int32_t octaves, int32_t octaveOrder) {
    if (octaves <= 1) return 1;
    // Alternate order repeats neither end: three octaves make four blocks, 0 1 2 1.
    return octaveOrder == kArpOctAlternate ? 2 * octaves - 2 : octaves;
}

int32_t arpOctaveOfBlock(int32_t octaves, int32_t octaveOrder, int32_t block) {
    if (octaves <= 1) return 0;
    switch (octaveOrder) {
        case kArpOctDown:
            return octaves - 1 - block;
        case kArpOctAlternate:
            return block < octaves ? block : 2 * octaves - block - 2;
        default:
            return block;
    }
}

}  // namespace ov
