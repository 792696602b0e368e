#pragma once
// The fifteen responses of the 15-mode filter (ov::Xpander), as data: each row mixes the drive
// stage's output v (the first pole's input) and the four pole outputs y1..y4 with fixed
// weights, the combinations a four-pole cascade offers ((1 - p)^n expansions for the
// high-passes, differences of neighbouring poles for the band-passes, the low-pass sums for the
// "+L" rows). The compensated rows scale the input by 1 + resonance, so their passband holds
// its level as the loop's feedback rises; the gain evens out the band-passes' peak levels.
// Labels are the choice labels of the mode option, in the same order. Single precision.
namespace ov {

struct XpanderModeRow {
    const char* label;
    float weight[5];    // applied to v, y1, y2, y3, y4
    float compensated;  // 1: input scaled by 1 + resonance
    float gain;
};

inline constexpr int kXpanderModeCount = 15;

inline constexpr XpanderModeRow kXpanderModes[kXpanderModeCount] = {
    {"LP 6", {0, 1, 0, 0, 0}, 1, 1},
    {"LP 12", {0, 0, 1, 0, 0}, 1, 1},
    {"LP 18", {0, 0, 0, 1, 0}, 1, 1},
    {"LP 24", {0, 0, 0, 0, 1}, 1, 1},
    {"HP 6", {1, -1, 0, 0, 0}, 0, 1},
    {"HP 12", {1, -2, 1, 0, 0}, 0, 1},
    {"HP 18", {1, -3, 3, -1, 0}, 0, 1},
    {"BP 12", {0, 1, -1, 0, 0}, 0, 1.638278f},
    {"BP 24", {0, 0, 1, -2, 1}, 0, 3.315698f},
    {"NOTCH", {1, -2, 2, 0, 0}, 1, 1},
    {"PHASE", {1, -3, 6, -4, 0}, 0, 1},
    {"HP12+L", {0, 1, -2, 1, 0}, 0, 2.39167f},
    {"HP18+L", {0, 1, -3, 3, -1}, 0, 3.014196f},
    {"NCH+L", {0, 1, -2, 2, 0}, 1, 1},
    {"PHS+L", {0, 1, -3, 6, -4}, 0, 0.994008f},
};

}  // namespace ov
