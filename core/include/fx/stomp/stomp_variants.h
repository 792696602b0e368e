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

struct KlonVariant {
    const char* label;
    double diodeSaturationAmp;  // each diode of the clipping pair
    double outputScale;
};

struct FaceVariant {
    const char* label;
    double saturationAmp;   // transistor transport saturation current IS
    double forwardGain;     // beta F
    double reverseGain;     // beta R
    double emissionBe;      // base-emitter emission coefficient
    double emissionBc;      // base-collector emission coefficient
    double feedbackCapFarad;  // base to collector of the first transistor
    double supplyOhm;       // the 9 V supply to the output node (resistor A)
    double collectorOhm;    // the output node to the second collector (resistor B)
    double extraCapFarad;   // added to the second capacitor (collector of the first to collector of
                            // the second): that capacitor is feedbackCap + extraCap
    double leakageDoublingC;  // degrees Celsius per doubling of the junction leakage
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

inline constexpr std::array<KlonVariant, kStompVariants> kKlonVariants{{
    {"SOFT", 8e-6, 0.1934},
    {"34A", 2.6e-6, 0.1658},
    {"HARD", 1.42e-6, 0.154},
}};

inline constexpr std::array<FaceVariant, kStompVariants> kFaceVariants{{
    {"WORN", 3.031e-5, 43.16, 5.036, 1.299, 1.218, 1e-10, 470.0, 8200.0, 0.0, 11.5, 1.2319},
    {"GE", 3.087e-5, 42.53, 10.62, 1.142, 1.192, 1e-10, 470.0, 8200.0, 0.0, 11.5, 1.2221},
    {"SI", 1.8e-14, 260.0, 35.5, 0.9955, 1.005, 4e-12, 330.0, 6200.0, 4.7e-11, 7.0, 1.3683},
}};

}  // namespace ov
