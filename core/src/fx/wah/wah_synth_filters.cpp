/*
 * Runs the wah through a FilterBank per channel, giving all banks the same settings so that
 * channels differ only in signal state. setModel() does not set the cutoff, so the caller follows
 * it with setCutoff().
 */
#include "fx/wah/wah_synth_filters.h"

#include <algorithm>

namespace ov {
namespace {

constexpr double kLpgExtraFarads = 4.7e-9;
constexpr double kLpgLoadOhms = 5000000.0;

// Maps response 0 to 2 onto each model's own control: 1 gives an SVF morph of 1/3 or a Steiner
// blend of 0.5. Models without a case ignore it.
void applyResponse(FilterBank& bank, int32_t response) {
    const int32_t r = std::clamp(response, 0, 2);
    switch (bank.model()) {
        case kFilterSvf: {
            constexpr float kMorph[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
            bank.svf().setMorph(kMorph[r]);
            return;
        }
        case kFilterXpander: {
            constexpr int32_t kRow[3] = {3, 5, 7};
            bank.xpander().setMode(kRow[r]);
            return;
        }
        case kFilterSteiner:
            bank.steiner().setInputBlend(0.5f * static_cast<float>(r));
            return;
        case kFilterWasp:
            bank.wasp().setResponse(r);
            return;
        default:
            return;
    }
}

}  // namespace

void WahSynthFilters::prepare(double sampleRate) {
    for (FilterBank& b : bank_) {
        b.prepare(sampleRate);
        b.setModel(kFilterLadder);
        b.setDrive(1.0f);
    }
}

void WahSynthFilters::reset() {
    for (FilterBank& b : bank_) b.reset();
}

void WahSynthFilters::setModel(int32_t wahModel, int32_t response, float reso) {
    // Wah models count from kFirstWahModel, which selects filter 0.
    const int32_t filter = std::clamp(wahModel - kFirstWahModel, 0, kFilterModelCount - 1);
    for (FilterBank& b : bank_) {
        b.setModel(filter);
        if (filter == kFilterLowpassGate) {
            b.lowpassGate().setMode(LowpassGate::kLowpass);
            b.lowpassGate().setNetwork(kLpgExtraFarads, kLpgLoadOhms);
        }
        b.setResonance(reso);
        b.setDrive(1.0f);
        // Must follow setModel(), since applyResponse() branches on the bank's current model.
        applyResponse(b, response);
    }
}

void WahSynthFilters::setCutoff(double hz) {
    for (FilterBank& b : bank_) b.setCutoff(hz);
}

float WahSynthFilters::process(int32_t channel, float x) {
    const float in[2] = {x, 0.0f};
    float out = 0.0f;
    bank_[channel].process(in, &out);
    return out;
}

}  // namespace ov
