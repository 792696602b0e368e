#pragma once
// Each effect's meter readings for the effect telemetry: the three aux values of its slot type
// for the meter period that is closing (labels, kinds and units in fx_slot_vocabulary.h; kind 1
// values are linear amplitudes, kind 5 values decibels, the others plain numbers).
//
// One function per effect class. FxChain::stageSlotTelemetry calls each once per meter period on
// the audio thread, with the left instance of a left/right pair. A function writes aux[0..2] and
// clears the effect's period accumulators, so the next period starts empty; current-state
// readings (an LFO phase, a delay now) are simply read. kFxAuxRest lists what each slot type
// reads at rest. Nothing allocates, nothing fails.
#include <cstdint>

#include "fx/fx_slot_vocabulary.h"

namespace ov {

class Stomp;
class Amp;
class Cab;
class Comp;
class Eq;
class Wah;
class Fat;
class Ensemble;
class TapeDelay;
class Plate;
class Modulation;

// What a slot type reads while nothing is measured: levels 0, the amplifier's supply rail at
// rest (1.0), the cabinet's room send at its floor (-120 dB), the compressor's detector at its
// floor (-140 dB), every other value 0.
inline constexpr float kFxAuxRest[kFxSlotCount][3] = {
    {0.0f, 0.0f, 0.0f},     // stomp: input level, clipping, circuit peak
    {0.0f, 0.0f, 1.0f},     // amp: preamp level, clipping, rail droop
    {0.0f, -120.0f, 0.0f},  // cab: low-band level, room send, -
    {0.0f, -140.0f, 0.0f},  // comp: gain reduction, detector level, max band GR
    {0.0f, 0.0f, 0.0f},     // eq: after low, after mid, after high
    {0.0f, 0.0f, 0.0f},     // wah: envelope, corner, resonance Q
    {0.0f, 0.0f, 0.0f},     // fat: gain change, drive peak, transient gain
    {0.0f, 0.0f, 0.0f},     // ensemble: LFO phase, wet level, delay
    {0.0f, 0.0f, 0.0f},     // tape: delay now, loop level, record saturation
    {0.0f, 0.0f, 0.0f},     // plate: tail level, tank energy, damped band
    {0.0f, 0.0f, 0.0f},     // modulation: LFO phase, wet level, delay
};

void takeSlotAux(Stomp& stomp, float aux[3]);
void takeSlotAux(Amp& amp, float aux[3]);
void takeSlotAux(Cab& cab, float aux[3]);
void takeSlotAux(Comp& comp, float aux[3]);
void takeSlotAux(Eq& eq, float aux[3]);
void takeSlotAux(Wah& wah, float aux[3]);
void takeSlotAux(Fat& fat, float aux[3]);
void takeSlotAux(Ensemble& ensemble, float aux[3]);
void takeSlotAux(TapeDelay& tape, float aux[3]);
void takeSlotAux(Plate& plate, float aux[3]);
void takeSlotAux(Modulation& modulation, float aux[3]);

}  // namespace ov
