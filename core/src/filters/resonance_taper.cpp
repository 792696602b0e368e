#include "filters/resonance_taper.h"

#include "filters/filter_model.h"

namespace ov {
namespace {

struct TaperRow {
    float top;   // A: the model's resonance at the top of the user range
    float bend;  // B: < 1 rises early, > 1 late
};

// Rows 0, 1 and 6 are untapered; they hold a neutral row that is never read.
constexpr TaperRow kTaper[kFilterModelCount] = {
    {4.2f, 1.0f},     {4.2f, 1.0f},   {29.5877f, 0.914f}, {4.0f, 0.486f},   {1.0f, 0.198f},
    {2.3129f, 0.316f}, {4.2f, 1.0f},  {4.5f, 1.4146f},    {4.0f, 0.2f},     {2.7529f, 0.308f},
    {4.0f, 0.962f},   {4.0f, 1.0f},   {4.2996f, 0.96f},   {4.3626f, 1.0f},
};

bool untapered(int32_t model) {
    return model == kFilterLadder || model == kFilterOnePole || model == kFilterXpander || model < 0 ||
           model >= kFilterModelCount;
}

}  // namespace

float taperResonance(int32_t model, float r) {
    if (untapered(model)) return r;
    const float u = r > kUserResonanceMax ? kUserResonanceMax : (r > 0.0f ? r : 0.0f);  // NaN -> 0
    const float x = u / kUserResonanceMax;
    const TaperRow& row = kTaper[model];
    return row.top * x / (x + (1.0f - x) * row.bend);
}

}  // namespace ov
