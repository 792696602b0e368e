// The filter response query: the probe configured as the registry holds one filter slot, an
// impulse measured through it, its curve and summary.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/render_quality.h"
#include "filters/filter_impulse_capture.h"
#include "filters/filter_options.h"
#include "filters/filter_probe.h"
#include "filters/goertzel_magnitudes.h"
#include "filters/response_edges.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

// The slot's parameters in query order; slot 2's in the second row.
enum FilterResponseParam : int32_t {
    // These values index both kFilterParamId rows and filterResponseIds_, so a new entry needs its
    // id at the same place in both rows.
    kRespModel = 0, kRespCutoff, kRespResonance, kRespDrive, kRespSolver, kRespMorph, kRespSlope,
    kRespXpanderMode, kRespThickness, kRespDriveChar, kRespLpgMode, kRespInput, kRespWaspResponse,
    kRespWaspVariant, kRespVowel, kRespSkRevision, kRespSkResponse, kRespCemSlope,
};

// Each id must match a registry id exactly: findParam gives -1 for an unknown one, and
// filterResponse then returns 0 for the whole slot.
constexpr const char* kFilterParamId[2][Engine::kFilterResponseIdCount] = {
    {"filter_model", "cutoff", "reso", "drive", "solver", "filter_morph", "filter_slope", "filter_xpander_mode",
     "filter_thickness", "filter_drive_char", "filter_lpg_mode", "filter_input", "filter_wasp_response",
     "filter_wasp_variant", "filter_vowel", "filter_sk_revision", "filter_sk_response", "filter_cem_slope"},
    {"filter2_model", "cutoff2", "reso2", "drive2", "solver2", "filter2_morph", "filter2_slope",
     "filter2_xpander_mode", "filter2_thickness", "filter2_drive_char", "filter2_lpg_mode", "filter2_input",
     "filter2_wasp_response", "filter2_wasp_variant", "filter2_vowel", "filter2_sk_revision", "filter2_sk_response",
     "filter2_cem_slope"},
};

// Floats written to info, repeated in info[0] so that a reader can check the layout's length.
constexpr int32_t kStatusSize = 10;
// Samples between two readings of the gate's openness while it settles.
constexpr int32_t kGateSettleStride = 64;

// A choice's whole number: value + 0.5 truncated toward zero (NaN reads 0).
int32_t wholeValue(float v) { return v == v ? static_cast<int32_t>(std::clamp(v, -1e6f, 1e6f) + 0.5f) : 0; }

}  // namespace

// Runs once from the constructor, after the parameters are declared, so a query needs no string
// search.
void Engine::resolveFilterResponseIds() {
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t k = 0; k < kFilterResponseIdCount; ++k) filterResponseIds_[s][k] = findParam(kFilterParamId[s][k]);
}

// Returns n once the curve is in db, otherwise 0. Rejected arguments leave info untouched, whereas
// a measurement that yields no curve still fills it, so the flags can tell why.
int32_t Engine::filterResponse(int32_t slot, float* db, int32_t n, float* info, int32_t infoCapacity) {
    if (db == nullptr || slot < 0 || slot > 1 || n < 8 || n > FilterProbe::kMaxPoints) return 0;
    // A null info is accepted, but one that is too short rejects the query before anything is
    // measured.
    if (info != nullptr && infoCapacity < kStatusSize) return 0;
    const int32_t* ids = filterResponseIds_[slot];
    for (int32_t k = 0; k < kFilterResponseIdCount; ++k)
        if (ids[k] < 0) return 0;
    const auto value = [&](int32_t k) { return params_.get(ids[k]); };

    const int32_t model = std::clamp(wholeValue(value(kRespModel)), 0, kFilterModelCount - 1);
    const FilterSlope slope = filterSlopeFromChoice(wholeValue(value(kRespSlope)));
    const int32_t tier = std::clamp(render_quality::filterQuality(params_, indices(), slot), 0, 4);

    // The probe: built on the first query, sized again only when the internal rate changes.
    const double fs = synth_.internalRate();
    if (!responseProbe_) responseProbe_ = std::make_unique<FilterProbe>();
    // The probe is kept between queries, so the rate it was prepared for is remembered beside it.
    if (!responseProbe_->prepared() || responseProbeRate_ != fs) {
        responseProbe_->prepare(fs);
        responseProbeRate_ = fs;
    }
    FilterProbe& probe = *responseProbe_;
    FilterBank& bank = probe.bank();

    // The options as the voices' push converts them, then the slot's own settings.
    float raw[kFilterOptionCount];
    raw[kOptXpanderMode] = value(kRespXpanderMode);
    raw[kOptThickness] = value(kRespThickness);
    raw[kOptDriveChar] = value(kRespDriveChar);
    raw[kOptLpgMode] = value(kRespLpgMode);
    raw[kOptInput] = value(kRespInput);
    raw[kOptWaspResponse] = value(kRespWaspResponse);
    raw[kOptWaspVariant] = value(kRespWaspVariant);
    raw[kOptVowel] = value(kRespVowel);
    raw[kOptSkRevision] = value(kRespSkRevision);
    raw[kOptSkResponse] = value(kRespSkResponse);
    raw[kOptCemSlope] = value(kRespCemSlope);
    bank.applyOptions(filterOptionsFromValues(raw));
    bank.lowpassGate().setGate(1.0f);  // fully open
    bank.ladder().setQuality(tier);
    bank.ladder().updateNonlinearity();
    const float morph = value(kRespMorph);
    // The self-comparison fails only for NaN, which becomes 0 here because std::clamp would let it
    // through.
    bank.svf().setMorph(morph == morph ? std::clamp(morph, 0.0f, 1.0f) : 0.0f);
    bank.setModel(model);
    bank.setCutoff(value(kRespCutoff));
    bank.setResonance(value(kRespResonance));
    bank.setDrive(value(kRespDrive));
    bank.setPoles(std::clamp(slope.poles, 1, 4));
    bank.setHighpass(slope.highpass);
    bank.ladder().setBandpass(slope.bandpass);
    // The probe still carries the previous query's run, so the bank is reset after the new
    // settings are in and before any sample is processed.
    bank.reset();

    FilterResponseStatus status;
    if (model == kFilterLowpassGate) {
        // The gate's cell starts dark: let it settle open on silence first.
        status.flags |= FR_STATE_DEPENDENT;
        // At most half a second of silence: a probe rate of 96000 gives 48000 samples.
        const int32_t limit = static_cast<int32_t>(probe.rate() * 0.5);
        const float silence[2] = {0.0f, 0.0f};
        float out = 0.0f;
        double earlier = -1.0;
        for (int32_t k = 1; k <= limit; ++k) {
            bank.process(silence, &out);
            if (k % kGateSettleStride != 0) continue;
            const double now = bank.lowpassGate().openness();
            // Two readings 64 samples apart that differ by less than 1e-12 count as settled. The
            // starting value of -1 keeps the first reading, at sample 64, from matching any
            // openness of 0 or more.
            if (std::fabs(now - earlier) < 1e-12) break;
            earlier = now;
        }
    }

    // The measurement also fills status, whose flags decide below whether a curve is computed at
    // all.
    const int32_t length = measureFilterImpulse(probe, status);
    int32_t written = 0;
    // A self-oscillating filter gets no curve: its output does not die away, so a finite impulse
    // response would not describe it.
    if (length > 0 && (status.flags & FR_SELF_OSCILLATING) == 0) {
        goertzelMagnitudes(probe, db, n, length);
        findResponseEdges(db, n, status);
        written = n;
    }
    if (info != nullptr) {
        info[0] = static_cast<float>(kStatusSize);
        info[1] = static_cast<float>(status.flags);
        info[2] = static_cast<float>(model);
        info[3] = static_cast<float>(fs);
        info[4] = static_cast<float>(status.irLength);
        info[5] = static_cast<float>(status.peakDb);
        info[6] = static_cast<float>(status.peakHz);
        info[7] = static_cast<float>(status.loHz);
        info[8] = static_cast<float>(status.hiHz);
        info[9] = kFilterProbeImpulse;
    }
    return written;
}

}  // namespace ov
