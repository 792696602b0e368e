#include "fx/cabinet_spec.h"

namespace ov {

// clang-format off
const CabinetSpec kCabinetSpecs[kCabinetModelCount] = {
    //drv  cone  fRes   Q    encl  box    further coefficients
    {4, 12,  75, 0.45, 0, 120, {1.2, 4.0, 1.0,  29.5, 6.0, -2.0}},  // 4X12
    {1, 12,  75, 0.45, 2, 110, {1.5, 4.5, 1.0,  20.0, 6.0, -2.0}},  // OPEN112
    {2, 10,  85, 0.50, 0, 165, {1.2, 3.0, 1.0,  21.0, 6.0, -2.0}},  // 2X10
    {4, 10,  45, 0.35, 1,  70, {1.0, 1.5, 0.55, 24.0, 2.0, -1.0}},  // BASS410
    {1, 15,  45, 0.40, 0,  95, {1.1, 2.5, 0.85, 22.0, 3.0, -1.5}},  // 1X15
    {1,  8, 110, 0.65, 0, 260, {1.4, 3.5, 0.8,  11.0, 7.0, -3.0}},  // LOFI108
    {1, 10,  95, 0.60, 2, 190, {1.6, 4.0, 1.1,  15.0, 7.0, -2.5}},  // OPEN110
    {4, 10,  60, 0.70, 0, 105, {2.0, 5.0, 0.55, 24.0, 1.5, -4.0}},  // BASS810 (eight drivers, drawn as four)
    {1, 18,  33, 0.38, 1,  62, {1.4, 2.5, 0.7,  22.0, 1.5, -2.0}},  // SUB118
    {4, 12,  55, 0.60, 0,  85, {1.2, 4.5, 1.4,  29.5, 6.5, -1.0}},  // BIG412
};
// clang-format on

void writeCabinetSpec(const CabinetSpec& spec, float out[kCabinetSpecValues]) {
    out[0] = static_cast<float>(spec.driverCount);
    out[1] = static_cast<float>(spec.coneInches);
    out[2] = static_cast<float>(spec.driverResonanceHz);
    out[3] = static_cast<float>(spec.driverQ);
    out[4] = static_cast<float>(spec.enclosureKind);
    out[5] = static_cast<float>(spec.boxResonanceHz);
    for (int k = 0; k < 6; ++k) out[6 + k] = static_cast<float>(spec.coefficients[k]);
}

}  // namespace ov
