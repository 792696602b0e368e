// The reverb parameters in the pull's order and the engine fields they feed.
#include "fx/reverb/plate_settings_map.h"

namespace ov {

using S = ReverbSettings;

double ReverbSettings::* const kPlateVelmFields[PlateSettings::kVelmCount] = {
    &S::predelayMs,       // plate_velm_predelay
    &S::predelaySync,     // plate_velm_predelay_sync
    &S::predelayBeats,    // plate_velm_predelay_note
    &S::tone,             // plate_velm_tone
    &S::earlyLate,        // plate_velm_early_late
    &S::earlyBypass,      // plate_velm_early_bypass
    &S::bassDecay,        // plate_velm_bass_decay
    &S::trebleDecay,      // plate_velm_treble_decay
    &S::crossoverHz,      // plate_velm_crossover
    &S::lowCutHz,         // plate_velm_low_cut
    &S::highCutHz,        // plate_velm_high_cut
    &S::modDepth,         // plate_velm_mod_depth
    &S::modRateHz,        // plate_velm_mod_rate
    &S::randomness,       // plate_velm_randomness
    &S::shimmer,          // plate_velm_shimmer
    &S::shimPitch,        // plate_velm_shim_pitch
    &S::shimPitch2,       // plate_velm_shim_pitch2
    &S::shimToneHz,       // plate_velm_shim_tone
    &S::shimDelayMs,      // plate_velm_shim_delay
    &S::shimSync,         // plate_velm_shim_sync
    &S::shimBeats,        // plate_velm_shim_note
    &S::shimJitter,       // plate_velm_shim_jitter
    &S::shimScale,        // plate_velm_shim_scale
    &S::freeze,           // plate_velm_freeze
    &S::driveDb,          // plate_velm_drive
    &S::wetGainDb,        // plate_velm_wet_gain
    &S::clarity,          // plate_velm_clarity
    &S::clarityMode,      // plate_velm_clarity_mode
    &S::duckDb,           // plate_velm_duck
    &S::duckThresholdDb,  // plate_velm_duck_thresh
    &S::duckAttackMs,     // plate_velm_duck_attack
    &S::duckReleaseMs,    // plate_velm_duck_release
    &S::duckSpectral,     // plate_velm_duck_spectral
    &S::duckFreqHz,       // plate_velm_duck_freq
    &S::duckTailOnly,     // plate_velm_duck_tail
    &S::outputDb,         // plate_velm_output
    &S::shape,            // plate_velm_shape
};

void mapPlateVelm(const PlateSettings& record, ReverbSettings& s) {
    for (int k = 0; k < PlateSettings::kVelmCount; ++k) s.*kPlateVelmFields[k] = record.velm[k];
    s.tempoBpm = record.tempo;
    s.model = record.velmMode;
}

}  // namespace ov
