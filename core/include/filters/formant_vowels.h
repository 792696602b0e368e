#pragma once
// The five vowels of the formant filter (ov::Formant), as data: for each, the frequencies (Hz),
// levels (dB, the first formant at 0) and bandwidths (Hz) of its five formants, as a singing
// voice shapes them. The vowel option walks the rows in this order, "a" at 0, "e" at 0.25,
// "i" at 0.5, "o" at 0.75 and "u" at 1, interpolating between neighbours.
namespace ov {

struct FormantVowel {
    const char* label;
    double hz[5];
    double levelDb[5];
    double bandwidthHz[5];
};

inline constexpr int kFormantVowelCount = 5;
inline constexpr int kFormantCount = 5;

inline constexpr FormantVowel kFormantVowels[kFormantVowelCount] = {
    {"a", {600, 1040, 2250, 2450, 2750}, {0, -7, -9, -9, -20}, {60, 70, 110, 120, 130}},
    {"e", {400, 1620, 2400, 2800, 3100}, {0, -12, -9, -12, -18}, {40, 80, 100, 120, 120}},
    {"i", {250, 1750, 2600, 3050, 3340}, {0, -30, -16, -22, -28}, {60, 90, 100, 120, 120}},
    {"o", {400, 750, 2400, 2600, 2900}, {0, -11, -21, -20, -40}, {40, 80, 100, 120, 120}},
    {"u", {350, 600, 2400, 2675, 2950}, {0, -20, -32, -28, -36}, {40, 80, 100, 120, 120}},
};

}  // namespace ov
