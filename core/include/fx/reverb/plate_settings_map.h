#pragma once
// Which engine setting each reverb parameter feeds. The pull keeps the 37 plate_velm_* values
// in PlateSettings::velm in parameter order (predelay .. shape); kPlateVelmFields gives, slot by
// slot, the ReverbSettings field each one fills. The values go in as they are (switches and
// choices raw, continuous values unclamped): the engine's clampSettings owns every range.
// The algorithm (plate_velm_mode, already rounded and clamped by the pull) and the tempo go in
// beside them; the six classic parameters are the slot's own (plate.h).
#include "fx/fx_pull_settings.h"
#include "fx/reverb/reverb_settings.h"

namespace ov {

extern double ReverbSettings::* const kPlateVelmFields[PlateSettings::kVelmCount];

// Writes the record's velm values, tempo and algorithm into s.
void mapPlateVelm(const PlateSettings& record, ReverbSettings& s);

}  // namespace ov
