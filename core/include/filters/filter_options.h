#pragma once
// ov::FilterOptions: the eleven per-model options of a filter slot (the filter_* / filter2_*
// option parameters), converted from their registry values. The voice's parameter push reads
// the values by index, converts them here and hands the record to the slot's bank and twin
// bank (FilterBank::applyOptions) before it selects the model; options reach their models
// whichever model is active, so they persist across model switches.
//
// Conversions (raw value v): choices are "nearest" = int(v + 0.5) truncated toward zero
// (NaN reads 0), then clamped; continuous values are clamped.
//   xpanderMode 0..14   thickness 0..1 (bank)   driveChar 0..4 (bank)   lpgMode 0..2
//   input 0..1          waspResponse 0..3       waspVariant 0..1        vowel 0..1
//   skRevision 0/1      skResponse 0/1 (any non-zero choice is 1)       cemSlope 0..1
// Cost: a handful of compares; runs once per parameter pull.
#include <cstdint>

namespace ov {

// Raw registry values in this order.
enum FilterOptionIndex : int32_t {
    kOptXpanderMode = 0,
    kOptThickness,
    kOptDriveChar,
    kOptLpgMode,
    kOptInput,
    kOptWaspResponse,
    kOptWaspVariant,
    kOptVowel,
    kOptSkRevision,
    kOptSkResponse,
    kOptCemSlope,
    kFilterOptionCount,
};

struct FilterOptions {
    int32_t xpanderMode = 3;  // "LP 24"
    float thickness = 0.0f;
    int32_t driveChar = 1;    // "TAPE"
    int32_t lpgMode = 0;      // "BOTH"
    float input = 0.0f;
    int32_t waspResponse = 0; // "LOWPASS"
    int32_t waspVariant = 1;  // "DOEPFER"
    float vowel = 0.0f;
    int32_t skRevision = 0;   // "VINTAGE"
    int32_t skResponse = 0;   // "LP 12"
    int32_t cemSlope = 0;     // "4 POLE"
};

FilterOptions filterOptionsFromValues(const float (&raw)[kFilterOptionCount]);

}  // namespace ov
