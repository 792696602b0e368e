#pragma once
// "KLON": the transparent overdrive: a non-inverting gain stage, a germanium-like clipping pair,
// and an inverting summing amplifier that blends the clipped path with a clean one through the
// two gangs of the drive pot; then the active treble control and the output amplifier.
//
// Per base-rate sample x (fs16 = 16 x rate; capacitors as trapezoidal companions):
//   1. input coupling at 5 Hz: the core receives x - lp(x)
//   2. 16x (2 x 33-tap phases, 65-tap decimators), per oversampled sample u:
//      gain stage   vg = u + (current into the ground leg (10 k || 68 nF)) / (feedback Ra || 422 k
//                   || 390 pF), through klonGainLimit (2.6 V knee)
//      clipping     vg drives the diode node through 1 uF + 1 k; the node carries the diode pair
//                   (KlonDiodeNode) and the drive branch to the summing node: 82 nF || 15 k in
//                   series with 2 k + Rb, the conductance pair w = 1 / (1/gR + 2000 + Rb), w / gR
//      summing      the drive branch and the clean branch (u through 27 nF + 12 k) into the
//                   virtual ground of an inverting amplifier with 392 k || 820 pF feedback,
//                   through klonOutputLimit
//      drive pot    p = log(max(drive, 0.02) / 0.02) / log 5000 in [0.001, 0.999]: Ra = p 100 k
//                   (gain stage), Rb = (1 - p) 100 k (drive branch), recomputed when the drive moves
//   3. tone and output amplifier: t = tone in [0.001, 0.999], R1 = 4700 + 10000 t,
//      R2 = 1800 + 10000 (1 - t), h = 1 + 100000 / R1, L = 1/R1 + 1/R2 + h G (G: 3.9 nF at the base
//      rate); r = cIn c + cS m, y = -(c + 100000 (G r - m)) through klonOutputLimit
//   4. output coupling at 5 Hz, x 0.946969696969697, and an 11-sample ring.
// Both coupling corners (1.5915 and 3.2057 Hz in the circuit) sit at the 5 Hz floor.
// A sample counts as clipping when the diodes' junction is past n Vt (where their current turns
// exponential), the gain stage passes 2.6 V or the summing amplifier 8 V; it is flagged in the statistics when the
// diode Newton did not settle or either limiter is engaged.
// Cost: the 16x frame plus up to 8 Newton steps (one sinh/cosh table read each) per oversampled
// sample.
#include "fx/stomp/klon_solver.h"
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

class KlonCircuit {
public:
    static constexpr int32_t kAlignment = 11;
    static constexpr double kCouplingHz = 5.0;
    static constexpr double kOutputTrim = 0.946969696969697;

    void prepare(double rate);
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips,
                   StompSolverStats& stats);
    // process for two circuits (a pedal pair's left and right) with one sample each: the same
    // results, counts and statistics as a.process(xa, ...) and b.process(xb, ...). Where both read
    // the tables and the processor has SSE2, the two 16x cores step together as the two lanes of
    // vector registers (the gain stage, the diode node's Newton solve and the summing amplifier;
    // a lane at a limiter's knee takes the one-lane limiter), each lane in the one-circuit
    // operations and order; the resampling stages stay each circuit's own.
    static void processPair(KlonCircuit& a, KlonCircuit& b, double& xa, double& xb, const StompControls& ca,
                            const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                            StompClipCounts& clipsB, StompSolverStats& statsA, StompSolverStats& statsB);

    double outputScale(int32_t variant) const { return kKlonVariants[variant].outputScale; }
    // The 16x frame's AVX form where the processor has it (prepare's choice), or the portable
    // one; both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }
    // The output amplifier's last sample (before the output coupling), volts.
    double amplifierOutput() const { return amplifier_; }

private:
    // A capacitor in series with a resistor as a Norton branch: current = g (v) - carry s.
    struct SeriesRc {
        double capG = 0.0;  // 2 C fs16
        double g = 0.0;     // 1 / (R + 1 / capG)
        double carry = 0.0; // g / capG
        double s = 0.0;
        void design(double farad, double ohm, double rate16);
        double current(double v) const { return g * v - carry * s; }
        // The capacitor's voltage is (i + s) / capG, so its new state is 2 i + s.
        void update(double i) { s = cleanState(2.0 * i + s); }
    };

    template <class Math>
    double core(double u, int32_t variant, Math& math, StompClipCounts& clips, StompSolverStats& stats);
    void updateDrive(double drive);
    // process in three parts: the controls' coefficients and the input coupling (returns the
    // 16x frame's input), the frame, and the base-rate tone and output stages after it.
    double enter(double x, const StompControls& c);
    double leave(double summed, StompMath& math);

    StompOversampler<65, 4> oversampler_;
    double rate_ = 48000.0;
    double rate16_ = 16.0 * 48000.0;
    double couplingK_ = 0.0;
    double critical_[kStompVariants] = {};
    // Gain stage.
    double groundCapG_ = 0.0, groundG_ = 0.0, feedbackCapG_ = 0.0, feedbackG_ = 0.0;
    double groundState_ = 0.0, feedbackState_ = 0.0;
    // Clipping node and the summing amplifier.
    SeriesRc coupling_;  // 1 uF + 1 k from the gain stage
    SeriesRc clean_;     // 27 nF + 12 k from the input
    double driveCapG_ = 0.0, driveShuntG_ = 0.0;  // 82 nF || 15 k
    double driveW_ = 0.0, driveCarry_ = 0.0;      // w, w / gR
    double driveState_ = 0.0;
    double sumCapG_ = 0.0, sumG_ = 0.0, sumState_ = 0.0;
    KlonDiodeNode diodes_;
    double driveFor_ = -1.0;
    // Tone and output amplifier (base rate).
    double toneCapG_ = 0.0, toneIn_ = 0.0, toneState_ = 0.0, toneStateGain_ = 0.0;
    double toneFor_ = -1.0;
    double amplifier_ = 0.0;
    TrapezoidLowpass inputCoupling_;
    TrapezoidLowpass outputCoupling_;
    DelayRing<kAlignment> ring_;
    bool avx_ = false;  // the AVX form runs
};

}  // namespace ov
