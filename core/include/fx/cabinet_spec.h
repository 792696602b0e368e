// The ten cabinet models of `cab_ir`: driver count and size, the driver's
// resonance and Q, the enclosure (0 closed, 1 ported, 2 open back), the box
// resonance and six further coefficients of the model. The editor draws a
// cabinet from the first two fields.
#pragma once

#include <cstdint>

namespace ov {

struct CabinetSpec {
    int32_t driverCount;
    double coneInches;
    double driverResonanceHz;
    double driverQ;
    int32_t enclosureKind;
    double boxResonanceHz;
    double coefficients[6];
};

inline constexpr int32_t kCabinetModelCount = 10;
inline constexpr int32_t kCabinetSpecValues = 12;

// Indexed by `cab_ir`: 4X12, OPEN112, 2X10, BASS410, 1X15, LOFI108, OPEN110,
// BASS810, SUB118, BIG412.
extern const CabinetSpec kCabinetSpecs[kCabinetModelCount];

// Writes the twelve values of model m as floats, in field order.
void writeCabinetSpec(const CabinetSpec& spec, float out[kCabinetSpecValues]);

}  // namespace ov
