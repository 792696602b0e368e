#pragma once
// The per-sample steps of the reverb's eight tank lines (ReverbLines): the reads at each line's
// modulated length, and the writes of the decayed, damped feedback with the diffused input.
// With SSE2 the lines run two at a time as the lanes of one register, and with AVX (where the
// processor has it and the caller asks) four at a time; every lane runs the scalar form's
// operations in its order (AVX without fused multiply-adds), so all three forms give the same
// bits.
#include <cstdint>

#include "fx/reverb/reverb_network.h"

namespace ov {

struct ReverbTankRead {
    double lfoSine = 0.0, lfoCosine = 1.0;  // of the network's LFO phase
    double randomness = 0.0;                // the random walk's share of the modulation
    double excursion = 0.0;                 // samples of modulation at full swing
    const double* lineTarget = nullptr;     // the eight lengths the delays glide toward
};

struct ReverbTankWrite {
    double sum = 0.0;  // of the eight reads, found by stepTank (the Householder reflection takes a quarter)
    double cCrossover = 0.0, contraction = 1.0, dampingPole = 0.0;
    double quantizeSteps = 0.0;  // 0 = off
    const double* highGain = nullptr;
    const double* lowGain = nullptr;
    double inputL = 0.0, inputR = 0.0;  // into the even and the odd lines
};

// One sample of the tank: moves every line's delay and random walk on by one sample and reads it
// at its modulated length into o[0..7] (the walks' new targets are drawn by the caller); puts
// the reads' sum, in line order, into write.sum; writes each line's feedback from the reads and
// moves the write positions on.
void stepTank(ReverbLines& lines, const ReverbTankRead& read, ReverbTankWrite& write, double* o, bool wide);

}  // namespace ov
