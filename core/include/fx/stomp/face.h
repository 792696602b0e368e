#pragma once
// "FACE": the two-transistor fuzz at its biased operating point (face_solver.h for the network),
// in three variants: "WORN" and "GE" germanium pairs, "SI" silicon with its small feedback
// capacitors.
//
// At the base rate, before the 16x frame (2 x 33-tap phases, 65-tap decimators, then an
// 11-sample ring):
//   fuzz (drive)   p = log(max(drive, 0.02) / 0.02) / log 5000 in [0.001, 0.999] splits the 1 k pot:
//                  (1 - p) 1 k from the emitter to a node bypassed to ground by 20 uF, p 1 k from
//                  that node to ground; more fuzz, less emitter degeneration. Also run by the idle
//                  tick, so the pot is where the drive says when the chain wakes
//   tone, cleanup  the input capacitor: 2.2e-5 x 0.01^t F from t = 0.5 up, else
//                  2.2e-6 x 1.5^(1 - 2t) F (3.3 uF at 0, 2.2 uF at 0.5, 0.22 uF at 1), behind
//                  50 k x cleanup
//   variant        every node and capacitor takes the variant's quiescent point (solved at
//                  prepare, 23.3 degrees Celsius), so the circuit starts at rest; a reset does
//                  the same
// The output node drives the 10 nF output capacitor into 500 k; the sample is the load's
// voltage. A sample counts as clipping when a base-collector junction is forward biased, the
// second transistor's base-emitter junction is reverse biased, or its collector current leaves
// 0.5..2 x its quiescent value; it is flagged in the statistics when the Newton iteration did
// not settle, the nodes leave their order (emitter below base, collectors below the supply) or
// the current ratio leaves 0.5..2.
// Cost: the 16x frame plus up to 8 Newton steps of two transistor evaluations (four exponential
// table reads) and a 4x4 solve per oversampled sample.
#include "fx/stomp/face_solver.h"
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"

namespace ov {

class FaceCircuit {
public:
    static constexpr int32_t kAlignment = 11;

    // Coefficients at the rate and every variant's quiescent point (with math's functions).
    void prepare(double rate, StompMath& math);
    // Every node and capacitor at the variant's quiescent point; histories cleared.
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips,
                   StompSolverStats& stats);
    // The fuzz pot for a drive (no work when the drive, as f32, is the one it was set for).
    void updateDrive(double drive);
    void setForceGeneralSolver(bool force) { forceGeneral_ = force; }

    double outputScale(int32_t variant) const { return kFaceVariants[variant].outputScale; }
    // The oversampling frame's AVX form where the processor has it, or the portable one (the
    // default, kept by prepare); both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }
    const FaceOperatingPoint& operatingPoint(int32_t variant) const { return bias_[variant]; }
    static double inputCapFarad(double tone);

private:
    struct State {
        double v[4] = {};
        double capA = 0.0, capB = 0.0;  // v1 - v2, v2 - v4
        double inputCap = 0.0;          // across the input capacitor (input side minus v1)
        double bypassCap = 0.0;         // the fuzz pot's 20 uF
        double outputCap = 0.0;         // the 10 nF output capacitor
    };
    struct OutputNode {
        double x = 0.0;           // 1 / (gO + 1/B + 1/A)
        double collectorG = 0.0;  // (1 - x / B) / B
        double supplySource = 0.0;  // x (9 / A) / B
        double capCarry = 0.0;    // x gO / B
        double supplyG = 0.0;     // 1 / A
        double toCollectorG = 0.0;  // 1 / B
    };

    void loadQuiescent(int32_t variant);
    double solve(double x, int32_t variant, StompMath& math, StompClipCounts& clips, StompSolverStats& stats);

    StompOversampler<65, 4> oversampler_;
    double rate16_ = 16.0 * 48000.0;
    FaceTransistor transistor_[kStompVariants] = {};
    FaceOperatingPoint bias_[kStompVariants] = {};
    OutputNode output_[kStompVariants];
    double capAG_[kStompVariants] = {};
    double capBG_[kStompVariants] = {};
    double loadG_ = 0.0;       // gO: the output capacitor and the 500 k load in series
    double outputCapR_ = 0.0;  // 1 / (10 nF x fs16)
    double bypassG_ = 0.0;     // 20 uF x fs16
    // Fuzz pot: branch current = potG v3 - potCarry vC; new vC = potShare v3 + potHold vC.
    double potG_ = 0.0, potCarry_ = 0.0, potShare_ = 0.0, potHold_ = 0.0, pot_ = 0.5;
    float driveFor_ = -1.0f;
    // Input branch.
    double inputCapR_ = 0.0, inputG_ = 0.0;  // 1 / (Cin fs16), the branch's conductance
    double toneFor_ = -1.0, cleanupFor_ = -1.0;
    int32_t variantFor_ = -1;
    bool forceGeneral_ = false;
    State state_;
    DelayRing<kAlignment> ring_;
    bool avx_ = false;  // the AVX form runs
};

}  // namespace ov
