// The ten built-in cabinets of `cab_ir`, described physically: the driver (cone, resonance,
// Q, compliance volume, cone dip and breakup modes, high-frequency ceiling), the enclosure
// (sealed box volume, port tuning or open-back depth, box resonance), the baffle width and the
// driver layout. Cabinets 1..9 are modelled from their record (cabinet_kernels.h); cabinet 0
// is hand-voiced and its record serves the enclosure reflections and the exported description.
// The editor draws a cabinet from the exported drivers and cone size.
#pragma once

#include <cmath>
#include <cstdint>

namespace ov {

enum Enclosure : int32_t { Sealed = 0, Ported = 1, OpenBack = 2 };

struct CabinetSpec {
    double coneIn;      // cone diameter, inches
    double fsHz;        // driver resonance
    double qts;         // driver total Q
    double vasL;        // driver compliance volume, litres
    double mode1Db;     // first cone breakup mode, gain
    double mode1Q;
    double mode2Db;     // second breakup mode, gain
    double mode2Q;
    double dipDb;       // cone dip below the first mode, gain
    double dipQ;
    double hfScale;     // scale of the high-frequency ceiling
    int32_t enclosure;  // Enclosure
    double boxL;        // box volume, litres (sealed boxes)
    double portHz;      // port tuning (ported boxes)
    double openDepthM;  // front-to-back path of an open back, metres
    double boxHz;       // box resonance peak
    double boxQ;
    double boxDb;       // 0: no peak
    double baffleIn;    // baffle width, inches (29.5 is the reference baffle)
    int32_t drivers;    // 1, 2 or 4
    double spacingIn;   // centre-to-centre driver spacing, inches
};

inline constexpr int32_t kCabinetModelCount = 10;
inline constexpr int32_t kCabinetSpecValues = 12;
inline constexpr double kReferenceBaffleIn = 29.5;
inline constexpr double kMicDistanceM = 0.0508;  // the microphone, 2 inches in front of the facing cone

// A sample the cabinet's stages pass on or keep: non-finite and denormal-range values become 0.
inline float cleanCabinetSample(float v) { return (std::isfinite(v) && std::fabs(v) >= 1e-20f) ? v : 0.0f; }

// Indexed by `cab_ir`: 4X12, OPEN112, 2X10, BASS410, 1X15, LOFI108, OPEN110, BASS810, SUB118,
// BIG412.
extern const CabinetSpec kCabinetSpecs[kCabinetModelCount];

// The twelve exported values of a record as floats: drivers, coneIn, fsHz, qts, enclosure,
// boxHz, boxQ, boxDb, hfScale, baffleIn, mode1Db, dipDb.
void writeCabinetSpec(const CabinetSpec& spec, float out[kCabinetSpecValues]);

}  // namespace ov
