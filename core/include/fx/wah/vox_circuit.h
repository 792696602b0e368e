#pragma once
// ov::VoxCircuit: the "WAH VOX" model, a nodal model of the inductor wah. The input reaches the
// resonant node through a 10 nF coupling capacitor and 68 kohm; the node carries the inductor
// (with its 15 ohm winding loss), the voice resistance in parallel with the transistor stage's
// 223.5 kohm load, and the pedal pot, which sets how hard the node is pulled back. The
// capacitor and the inductor are trapezoidal companions, so one sample solves the node with a
// single division (gInv), kept current by recomputing it whenever the pot moves.
//
// The pot is a conductance whose target the pedal law sets (potTargetFor); it glides toward the
// target with a 6 ms coefficient (stepPot). peakHz is where the node resonates at the pot as it
// stands: 1 / (2 pi sqrt(pot x T)), about 226 Hz heel down to 1.06 kHz toe down at any rate.
//
// voiceOhms 22000..100000 (the resonance); rate in Hz; channels 0 (left/mono) and 1 (right).
// States are doubles, cleaned (not finite or below 1e-30 -> 0). Cost per sample: 9 multiplies,
// three state cleans. Plain data.
#include <cstdint>

namespace ov {

class VoxCircuit {
public:
    static constexpr int32_t kChannels = 2;
    static constexpr double kCouplingFarads = 10e-9;
    static constexpr double kInputOhms = 68000.0;
    static constexpr double kStageLoadConductance = 4.474272930648769e-6;  // 1 / 223.5 kohm

    // Circuit constants for the rate; keeps the voice resistance and the pot.
    void prepare(double sampleRate);
    // The voice resistance in ohms: the node's load and so the resonance.
    void setVoiceOhms(double ohms);
    // The pot conductance for a sweep position t (0..1, clamped) and a sweep stretch in octaves
    // (0 keeps the circuit's own range; positive octaves move the whole sweep up).
    double potTargetFor(double t, double stretchOct) const;
    void setPotTarget(double target) { potTarget_ = target; }
    // One glide step toward the target (snaps within 1e-9 of it); gInv follows. Returns whether
    // the pot is at its target.
    bool stepPot();
    // The pot at its target at once.
    void settlePot();
    void reset();

    double process(int32_t channel, double x);

    double peakHz() const;
    double pot() const { return pot_; }
    double potTarget() const { return potTarget_; }
    bool potSettled() const { return pot_ == potTarget_; }
    double voiceOhms() const { return voiceOhms_; }
    // The voice resistance the node sees: the voice in parallel with the stage's load.
    double effectiveVoiceOhms() const { return rV_; }

private:
    void updateNode();

    double halfT_ = 0.5 / 48000.0;
    double kC_ = 0.0;
    double gIn_ = 0.0;
    double kL_ = 0.0;
    double kLd_ = 0.0;
    double voiceOhms_ = 33000.0;
    double rV_ = 0.0;
    double gSum_ = 0.0;
    double gInv_ = 0.0;
    double pot_ = 0.0;
    double potTarget_ = 0.0;
    double potCoef_ = 1.0;
    double s0_[kChannels] = {};  // capacitor
    double s1_[kChannels] = {};  // node
    double s2_[kChannels] = {};  // inductor
};

}  // namespace ov
