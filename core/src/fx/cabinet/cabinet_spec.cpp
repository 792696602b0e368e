#include "fx/cabinet/cabinet_spec.h"

namespace ov {

// clang-format off
const CabinetSpec kCabinetSpecs[kCabinetModelCount] = {
    // cone fs  qts   vas  m1Db m1Q  m2Db m2Q  dipDb dipQ  hf    encl      boxL portHz depth boxHz boxQ boxDb baffle drv spacing
    {12, 75, 0.45, 100, 6,   3,   3,   2.5, -2,   0.9, 1,    Sealed,   60,  50, 0.7,  120, 1.2, 4,   29.5, 4, 14.75},  // 4X12
    {12, 75, 0.45, 100, 6,   3,   3,   2.5, -2,   0.9, 1,    OpenBack, 60,  50, 0.7,  110, 1.5, 4.5, 20,   1, 14.75},  // OPEN112
    {10, 85, 0.5,  40,  6,   3,   3,   2.5, -2,   0.9, 1,    Sealed,   30,  50, 0.7,  165, 1.2, 3,   21,   2, 10.5},   // 2X10
    {10, 45, 0.35, 100, 2,   2,   1,   1.8, -1,   0.9, 0.55, Ported,   60,  50, 0.7,  70,  1,   1.5, 24,   4, 12},     // BASS410
    {15, 45, 0.4,  180, 3,   2.5, 1.5, 2.2, -1.5, 0.9, 0.85, Sealed,   140, 50, 0.7,  95,  1.1, 2.5, 22,   1, 14.75},  // 1X15
    {8, 110, 0.65, 15,  7,   3.5, 4,   3,   -3,   0.9, 0.8,  Sealed,   6,   50, 0.7,  260, 1.4, 3.5, 11,   1, 14.75},  // LOFI108
    {10, 95, 0.6,  30,  7,   3.4, 4,   2.5, -2.5, 0.9, 1.1,  OpenBack, 60,  50, 0.42, 190, 1.6, 4,   15,   1, 14.75},  // OPEN110
    {10, 60, 0.7,  24,  1.5, 1.8, 0.5, 2.5, -4,   0.9, 0.55, Sealed,   14,  50, 0.7,  105, 2,   5,   24,   4, 11},     // BASS810 (eight drivers, drawn as four)
    {18, 33, 0.38, 320, 1.5, 2,   0.5, 2.5, -2,   0.9, 0.7,  Ported,   60,  34, 0.7,  62,  1.4, 2.5, 22,   1, 14.75},  // SUB118
    {12, 55, 0.6,  70,  6.5, 3,   4.5, 1.2, -1,   0.9, 1.4,  Sealed,   90,  50, 0.7,  85,  1.2, 4.5, 29.5, 4, 14.75},  // BIG412
};
// clang-format on

void writeCabinetSpec(const CabinetSpec& spec, float out[kCabinetSpecValues]) {
    const double values[kCabinetSpecValues] = {
        static_cast<double>(spec.drivers), spec.coneIn, spec.fsHz,   spec.qts,      static_cast<double>(spec.enclosure),
        spec.boxHz,                        spec.boxQ,   spec.boxDb,  spec.hfScale,  spec.baffleIn,
        spec.mode1Db,                      spec.dipDb};
    for (int32_t k = 0; k < kCabinetSpecValues; ++k) out[k] = static_cast<float>(values[k]);
}

}  // namespace ov
