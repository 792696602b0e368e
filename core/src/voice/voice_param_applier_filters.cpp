// ov::VoiceParamApplier: per-voice component variance, the two filter slots (options, model,
// cutoff, resonance, drive, morph, key tracking), balance and routing, envelope-to-cutoff
// depths with their alternate sources, and the slopes.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

// Index into in_.patchSelect; a selection of zero or more there overrides the filter routing
// setting.
constexpr int32_t kFilter2Jack = 2;
constexpr int32_t kSelectFilt1 = 4;  // "FILT 1" among the patch-point sources (choice - 1)

// NaN fails both comparisons and comes back unchanged, while infinities are pinned to the nearer
// bound.
float filterClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

// Variance is settled first because cutoff, resonance and drive below are multiplied by its
// factors. Each slot's bank and twin get the same options, model and cutoff, so the pair stays
// matched.
void VoiceParamApplier::applyFilters(Voice& v) const {
    const float variance = filterClamped(in_.characterAnalog, 0.0f, 1.0f);
    // Rolls only when the amount changes; otherwise every pass would roll this voice's factors
    // again.
    if (variance != v.variance()) {
        v.setUnitVarianceAmount(variance);
        v.rollVariance();
    }

    const int32_t cem[2] = {ix_.pFilterCemSlope_, ix_.pFilter2CemSlope_};
    for (int s = 0; s < 2; ++s) {
        float raw[kFilterOptionCount];
        raw[kOptXpanderMode] = read(ix_.pFilterXpanderMode_[s]);
        raw[kOptThickness] = read(ix_.pFilterThickness_[s]);
        raw[kOptDriveChar] = read(ix_.pFilterDriveChar_[s]);
        raw[kOptLpgMode] = read(ix_.pFilterLpgMode_[s]);
        raw[kOptInput] = read(ix_.pFilterInput_[s]);
        raw[kOptWaspResponse] = read(ix_.pFilterWaspResponse_[s]);
        raw[kOptWaspVariant] = read(ix_.pFilterWaspVariant_[s]);
        raw[kOptVowel] = read(ix_.pFilterVowel_[s]);
        raw[kOptSkRevision] = read(ix_.pFilterSkRevision_[s]);
        raw[kOptSkResponse] = read(ix_.pFilterSkResponse_[s]);
        raw[kOptCemSlope] = read(cem[s]);
        const FilterOptions options = filterOptionsFromValues(raw);
        FilterBank& bank = s == 0 ? v.filter1_.bank() : v.filter2_.bank();
        FilterBank& twin = s == 0 ? v.filter1_.twin() : v.filter2_.twin();
        bank.applyOptions(options);
        twin.applyOptions(options);
        // The base keeps the raw knob value and only the value in use is clamped: a knob at 1.3
        // stores 1.3 but sets 1.0.
        v.bases_.vowel[s] = raw[kOptVowel];
        v.setVowel(s, filterClamped(raw[kOptVowel], 0.0f, 1.0f));
    }

    // At zero variance the settings go through exactly as given, with no factor applied.
    const bool varied = v.variance() != 0.0f;
    for (int s = 0; s < 2; ++s) {
        FilterBank& bank = s == 0 ? v.filter1_.bank() : v.filter2_.bank();
        FilterBank& twin = s == 0 ? v.filter1_.twin() : v.filter2_.twin();
        bank.setModel(in_.filterModel[s]);  // nothing when unchanged
        // Comes after the bank's own setModel, since the twin is handed the bank as it stands with
        // its new model.
        twin.setModelAs(in_.filterModel[s], bank);
        const double cutoff = varied ? in_.cutoff[s] * v.varianceA() : in_.cutoff[s];
        bank.setCutoff(cutoff);
        twin.setCutoff(cutoff);
        const float reso = varied ? in_.reso[s] * v.varianceB() : in_.reso[s];
        // Unlike the morph and balance bases, this one already includes the variance factor, so
        // applying the factor to it again would count it twice.
        v.bases_.resonance[s] = reso;
        v.setFilterResonance(s, reso);
        const float drive = varied ? in_.drive[s] * v.varianceC() : in_.drive[s];
        v.bases_.filterDrive[s] = drive;
        v.setFilterDrive(s, drive);
        v.bases_.filterMorph[s] = in_.morph[s];
        v.setFilterMorph(s, filterClamped(in_.morph[s], 0.0f, 1.0f));
        v.tick_.filterKeyTrack[s] = filterClamped(in_.keyTrack[s], 0.0f, 1.0f);
    }

    v.bases_.filterBalance = in_.filterBalance;
    v.filterMix_.setBalance(filterClamped(in_.filterBalance, 0.0f, 1.0f));

    // Uses the requested patch; applyPatchPointsAndVcas decides again later in the same pass, once
    // the jacks are settled.
    applyRouting(v, in_.patchSelect[kFilter2Jack]);
}

// A patched filter 2 input decides the routing: fed from filter 1 it is in series, fed from
// anything else the two run in parallel.
void VoiceParamApplier::applyRouting(Voice& v, int32_t filter2Select) const {
    // A selection of -1 keeps in_.filterRouting, 4 gives 1 (series), and 0 or 7 gives 2
    // (parallel).
    v.setFilterRouting(filter2Select >= 0 ? (filter2Select == kSelectFilt1 ? 1 : 2) : in_.filterRouting);
    v.applyFilterRouting();
}

void VoiceParamApplier::applyFilterEnvAndSlopes(Voice& v) const {
    // The fixed LFO 1 -> cutoff path stays silent; LFO 1 reaches the cutoff through routes.
    v.lfo1Depth_.setFactor(0.0f);
    v.tick_.lfo2ToCutoff = filterClamped(read(ix_.pLfo2ToCutoff_), -10.0f, 10.0f);

    for (int s = 0; s < 2; ++s) {
        v.bases_.envToCutoff[s] = in_.envToCutoff[s];
        v.envDepth_[s].setDepth(filterClamped(in_.envToCutoff[s], -10.0f, 10.0f));
    }
    for (int s = 0; s < 2; ++s) {
        // An index outside 0 to kModSourceCount - 1 becomes -1, meaning no alternate source for
        // this slot.
        const int32_t src = in_.filterEnvSrc[s] >= 0 && in_.filterEnvSrc[s] < Voice::kModSourceCount ? in_.filterEnvSrc[s] : -1;
        if (s == 0) v.setSelectorA(src); else v.setSelectorB(src);
        v.envDepth_[s].setUseSecond(src >= 0);
        // Clears the alternate input so that its last value does not linger once the source is
        // gone.
        if (src < 0) v.envAlt_[s].setValue(0.0f);
        // Follows the selector change, so the mask is worked out from the new source.
        v.updateSourceMask();
    }

    FilterBank* banks[4] = {&v.filter1_.bank(), &v.filter1_.twin(), &v.filter2_.bank(), &v.filter2_.twin()};
    // b / 2 maps banks 0 and 1 to slot 0 and banks 2 and 3 to slot 1, giving bank and twin the
    // same slope.
    for (int b = 0; b < 4; ++b) banks[b]->setPoles(in_.slope[b / 2].poles);
    for (int b = 0; b < 4; ++b) banks[b]->setHighpass(in_.slope[b / 2].highpass);
    for (int b = 0; b < 4; ++b) banks[b]->ladder().setBandpass(in_.slope[b / 2].bandpass);

    for (int e = 0; e < 3; ++e) v.setEnvMonoTrigger(e, in_.envMonoTrigger[e]);
}

}  // namespace ov
