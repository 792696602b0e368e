// One read-and-clear per effect class; see fx/fx_slot_telemetry.h.
#include "fx/fx_slot_telemetry.h"

#include <cmath>

#include "fx/amp/amp.h"
#include "fx/cabinet/cab.h"
#include "fx/comp/comp.h"
#include "fx/ensemble.h"
#include "fx/eq.h"
#include "fx/fat/fat.h"
#include "fx/fx_slot_order.h"
#include "fx/modulation.h"
#include "fx/reverb/plate.h"
#include "fx/stomp/stomp.h"
#include "fx/tape_delay.h"
#include "fx/wah/wah.h"

namespace ov {

// The level entering the circuit, the share of oversampled samples in which it clipped, and the
// circuit's own output peak.
void takeSlotAux(Stomp& stomp, float aux[3]) {
    const StompMeterReading r = stomp.takeMeterReading();
    aux[0] = r.inputLevel;
    aux[1] = r.clipping;
    aux[2] = r.circuitPeak;
}

// The peak after the input trim, the share of stage evaluations with grid current or the tube
// cut off, and the lowest supply rail.
void takeSlotAux(Amp& amp, float aux[3]) {
    const AmpMeterReading r = amp.takeMeterReading();
    aux[0] = r.preampLevel;
    aux[1] = r.clipping;
    aux[2] = r.railDroop;
}

// The peak of the output's low band (left cabinet), the room send in dB.
void takeSlotAux(Cab& cab, float aux[3]) {
    aux[0] = cab.takeLowBandPeak();
    aux[1] = cab.airSendDb();
    aux[2] = 0.0f;
}

// The applied gain reduction, the detector level and the largest band reduction (dB).
void takeSlotAux(Comp& comp, float aux[3]) {
    aux[0] = comp.appliedGainReductionDb();
    aux[1] = comp.takeDetectorLevelDb();
    aux[2] = comp.maxBandReductionDb();
}

// The peaks after the low shelf, the mid peak and the high shelf.
void takeSlotAux(Eq& eq, float aux[3]) {
    Eq::BandWindow w[Eq::kBands];
    eq.takeBandWindows(w);
    for (int32_t k = 0; k < Eq::kBands; ++k) aux[k] = w[k].peak;
}

// The follower's envelope, the frequency the filter sits on now and the Q in use: current
// values, nothing to clear.
void takeSlotAux(Wah& wah, float aux[3]) {
    aux[0] = wah.envelope();
    aux[1] = static_cast<float>(wah.peakHz());
    aux[2] = static_cast<float>(wah.resonanceQ());
}

// The largest gain change of the dynamics (reduction first), the peak at the drive stage and the
// transient shaper's gain with the larger magnitude.
void takeSlotAux(Fat& fat, float aux[3]) {
    const FatMeterReading r = fat.takeMeterReading();
    aux[0] = r.gainChangeDb;
    aux[1] = r.drivePeak;
    aux[2] = r.transientGainDb;
}

// Voice 0's LFO phase, the wet peak and voice 0's delay (ms).
void takeSlotAux(Ensemble& ensemble, float aux[3]) { ensemble.takeMeterReadings(aux); }

void takeSlotAux(TapeDelay& tape, float aux[3]) { tape.takeMeterReadings(aux); }

// The wet contribution's peak ("tail level"), its RMS ("tank energy") and the peak of what lies
// above the 2 kHz follower ("damped band").
void takeSlotAux(Plate& plate, float aux[3]) {
    const PlateWetMeter m = plate.takeWetMeter();
    const double meanSquare = m.count > 0 ? m.sumSquares / static_cast<double>(m.count) : 0.0;
    aux[0] = m.peak;
    aux[1] = meanSquare > 0.0 && std::isfinite(meanSquare) ? static_cast<float>(std::sqrt(meanSquare)) : 0.0f;
    aux[2] = m.residuePeak;
}

// The LFO phase, the wet peak and the left line's read delay (ms; 0 in PHASER mode).
void takeSlotAux(Modulation& modulation, float aux[3]) { modulation.takeMeterReadings(aux); }

}  // namespace ov
