#pragma once
// The pedal's component sets: three variants per circuit, in `stomp_variant` order, each row
// beginning with the variant's label (the choice text the page shows for that circuit). Values
// are the circuit's own units: hertz, volts per second, farads, ohms; the "scale" columns are
// dimensionless gains. The output scale is the makeup gain the frame applies to the circuit's
// output so that the variants of a circuit sit near one loudness.
//
// Read-only data; nothing here runs per sample.
#include <array>
#include <cstdint>

namespace ov {

inline constexpr int32_t kStompVariants = 3;

struct ScreamVariant {
    const char* label;
    double driveScale;     // feedback resistance per unit of drive
    double clipHighpassHz; // the clipping stage's input high-pass corner
    double toneHz;         // the tone stage's low-pass corner
    double toneBoost;      // treble boost factor of the tone stage at tone 1
    double outputScale;
};

struct MuffVariant {
    const char* label;
    double c1Farad;     // tone stack: capacitor from the input to the high-pass node
    double r1Ohm;       // tone stack: resistor from the input to the low-pass node
    double c2Farad;     // tone stack: capacitor from the low-pass node to ground
    double potOhm;      // tone pot
    double r2Ohm;       // tone stack: output load
    double inputScale;  // input to the first diode stage, per unit of drive
    double outputScale;
};

struct RatVariant {
    const char* label;
    double driveScale;
    double opAmpHz;        // the op-amp's closed-loop bandwidth
    double slewVoltsPerS;  // the op-amp's slew limit
    double clipVolts;      // level of the diode clipper
    double toneHzAtOne;    // filter corner with the filter knob fully clockwise (dark)
    double toneHzAtZero;   // filter corner with the knob fully anticlockwise (open)
    double outputScale;
};

struct OpMuffVariant {
    const char* label;
    double railVolts;   // op-amp output swing
    double inputScale;  // diode stage gain per unit of drive factor
    // The diode stage's capacitor (470, 330 or 150 pF against the stage's unit conductance) as
    // a conductance per hertz of the 4x rate.
    double diodeCapG;
    double outputScale;
};

inline constexpr std::array<ScreamVariant, kStompVariants> kScreamVariants{{
    {"808", 0.9, 720.5, 3000.0, 0.55, 0.62},
    {"9", 1.0, 720.5, 4100.0, 0.78, 0.5861},
    {"HOT", 1.24, 330.0, 5200.0, 0.92, 0.515},
}};

inline constexpr std::array<MuffVariant, kStompVariants> kMuffVariants{{
    {"TRIANGLE", 4e-9, 22000.0, 1e-8, 100000.0, 100000.0, 0.043, 0.52},
    {"RAM", 4e-9, 33000.0, 1e-8, 100000.0, 100000.0, 0.0492466, 0.478},
    {"GREEN", 3.9e-9, 20000.0, 1e-8, 100000.0, 120000.0, 0.0492466, 0.44},
}};

inline constexpr std::array<RatVariant, kStompVariants> kRatVariants{{
    {"WHITE", 0.88, 13500.0, 220000.0, 1.06, 475.0, 27500.0, 0.46},
    {"CLASSIC", 1.0, 21000.0, 420000.0, 1.2, 475.0, 32000.0, 0.4169},
    {"TURBO", 1.08, 27000.0, 720000.0, 1.82, 520.0, 34000.0, 0.33},
}};

inline constexpr std::array<OpMuffVariant, kStompVariants> kOpMuffVariants{{
    {"SMOOTH", 3.8, 0.0029223, 0.0004418, 0.7826},
    {"V4", 4.0, 0.0027762, 0.0003102, 0.793},
    {"BUZZ", 4.2, 0.002644, 0.000141, 0.8243},
}};

}  // namespace ov
