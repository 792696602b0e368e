// Arpeggiator pattern arithmetic: the play orders, how a pattern of n entries
// is walked under each order, and how the held notes are copied over octaves.
// Pure integer functions, O(1) each, used by the step choice and by the
// display's pattern preview.
#pragma once

#include <cstdint>

namespace ov {

// Play orders: the arpeggiator's mode_ (0 = off, else the `arp_mode` label + 1).
inline constexpr int32_t kArpOff = 0;
inline constexpr int32_t kArpUp = 1;
inline constexpr int32_t kArpDown = 2;
inline constexpr int32_t kArpUpDown = 3;
inline constexpr int32_t kArpRandom = 4;
inline constexpr int32_t kArpAsPlayed = 5;
inline constexpr int32_t kArpUpDown2 = 6;    // repeats both ends
inline constexpr int32_t kArpDownUp = 7;
inline constexpr int32_t kArpDownUp2 = 8;    // repeats both ends
inline constexpr int32_t kArpConverge = 9;   // outside in
inline constexpr int32_t kArpDiverge = 10;   // inside out
inline constexpr int32_t kArpRandom2 = 11;   // never repeats the previous pick
inline constexpr int32_t kArpChord = 12;
inline constexpr int32_t kArpPlayedRev = 13;
inline constexpr int32_t kArpModeCount = 14;

// Octave orders.
inline constexpr int32_t kArpOctUp = 0;
inline constexpr int32_t kArpOctDown = 1;
inline constexpr int32_t kArpOctAlternate = 2;

// Alternating outside-in index: 0, n-1, 1, n-2, ... for a = 0, 1, 2, ...
// (a clamped to 0..n-1; 0 when n <= 0).
int32_t convergeIndex(int32_t a, int32_t n);

// Steps in one cycle of a pattern of n entries under an order (at least 1).
int32_t arpPatternLength(int32_t mode, int32_t n);

// Entry (0..max(n,1)-1) played at step i of a pattern of n entries.
int32_t arpPatternIndex(int32_t mode, uint64_t i, int32_t n);

// Octave blocks the held notes are copied into (1 when octaves <= 1):
// UP and DOWN give `octaves` blocks, ALTERNATE 2*octaves - 2 (up then back).
int32_t arpOctaveBlockCount(int32_t octaves, int32_t octaveOrder);

// Shift in octaves of block b: UP b, DOWN octaves-1-b, ALTERNATE b then back
// down (3 octaves: 0 1 2 1). Unknown orders behave as UP.
int32_t arpOctaveOfBlock(int32_t octaves, int32_t octaveOrder, int32_t block);

}  // namespace ov
