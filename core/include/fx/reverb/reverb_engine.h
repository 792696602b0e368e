#pragma once
// ov::ReverbEngine: the stereo algorithmic reverb behind the reverb slot. Per sample: the level
// detector (ducking, clarity, and the gate and reverse envelopes of "GATED" and "REVERSE"),
// pre-delay (gliding, up to 3.1 s), optional tanh drive, the early field (the algorithm's own
// taps, morphed toward a modelled room by `shape`), two allpass diffuser chains, eight modulated
// lines in a Householder feedback loop with two-band decay, damping and optional quantising, the
// shimmer voices fed back into the tank, the spectral duck and output filters, equal-power
// dry/wet mix with width and output gain, a safety limiter that never reduces the dry signal, and
// a 25 ms crossfade from the last output when the algorithm changes (the new network starts
// empty).
//
// Holds one network per algorithm, all built by the constructor, whose delay memories share one
// block sized for the largest network: only the running network is ever read or written, and an
// algorithm change clears the new network before it runs (so the tail is not carried over
// anyway). With the pre-delay and shimmer lines, about 9 MB at 48 kHz, twice that at 96 kHz
// (bench/bench_reverb.cpp); rebuild, setMode, reset, setSettings and process allocate nothing.
// All state is double; samples in and out are floats.
//
// Settings: the owner hands records to setSettings at any time; they are clamped (a field that
// is not finite keeps its live value) and take effect at the next process call. Values derived
// from them are recomputed only when the record or the running algorithm changed. Gains glide
// over 30 ms, pre-delay and line lengths by 0.0002 of the distance per sample.
//
// Random numbers come from one Mulberry32 generator seeded with the constructor's tag, so two
// engines built alike render bit-identical output; reset returns to the just-built state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fx/reverb/reverb_algorithm.h"
#include "fx/reverb/reverb_detector.h"
#include "fx/reverb/reverb_envelopes.h"
#include "fx/reverb/reverb_network.h"
#include "fx/reverb/reverb_random.h"
#include "fx/reverb/reverb_settings.h"
#include "fx/reverb/reverb_shimmer.h"

namespace ov {

class ReverbEngine {
public:
    static constexpr uint32_t kSlotTag = packTag("CLDX");
    static constexpr double kCrossfadeSeconds = 0.025;

    // The rate is taken as given (the slot passes at least 1000 Hz). Builds the ten networks and
    // selects settings.model without crossfade.
    ReverbEngine(double sampleRate, const ReverbSettings& settings, uint32_t tag = kSlotTag);
    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;

    // Whether the early taps and the tank lines may run in 256-bit vectors where the processor has
    // them (the default); false keeps the two-lane path, which gives the same bits (the tests
    // compare).
    void useWideLanes(bool on);
    // Whether the shimmer's voices skip their reads while nothing is fed back (the default; see
    // reverb_shimmer.h); false reads them every sample, which gives the same bits.
    void deferQuietShimmer(bool on) { shimmer_.deferQuiet = on; }

    // Clears all audio state and returns to the just-built state: generator at the tag, every
    // network cleared (LFOs at their start phases), gains at their start values.
    void reset();
    // Re-initialises this engine from new settings into the state of an engine just constructed
    // from them at the same rate and tag (then reset). The networks are sized for every size and
    // shape, so nothing is allocated: this is how the slot rebuilds on the audio thread.
    void rebuild(const ReverbSettings& settings);
    // Switches the running algorithm (clamped to 0..9). With crossfade the new network is
    // cleared and the output fades over 25 ms from the last output; without, it resumes as left,
    // except that its delay memories are cleared when another network has run in the shared
    // block since (they hold that network's signal, not its own).
    void setMode(int32_t index, bool crossfade);
    // Copies and clamps a record into the live settings (non-finite fields keep their value).
    void setSettings(const ReverbSettings& settings);
    const ReverbSettings& settings() const { return settings_; }
    const ReverbSettings& initialSettings() const { return initial_; }

    // Renders n frames. keyL and keyR are the detector's optional key (keyR null reuses keyL).
    void process(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                 const float* keyL = nullptr, const float* keyR = nullptr);
    // One frame (the slot's call).
    void processFrame(float inL, float inR, float& outL, float& outR);

    double sampleRate() const { return sampleRate_; }
    int32_t current() const { return current_; }
    int32_t earlyIndex() const { return earlyIndex_; }
    const ReverbNetwork& network(int32_t index) const { return networks_[static_cast<std::size_t>(index)]; }
    uint32_t seed() const { return random_.state; }
    double crossfadeProgress() const { return crossfade_; }
    double limiterGain() const { return limiterGain_; }
    // Pre-delay length now, in samples.
    double predelaySamples() const { return predelay_; }
    const ReverbShimmer& shimmer() const { return shimmer_; }
    const ReverbDetector& detector() const { return detector_; }
    // The decay's contraction by clarity now: 1 - clarity envelope x the mode's strength.
    double contraction() const { return 1.0 - detector_.clarity * d_.clarityStrength; }
    double gateEnvelope() const { return gate_.envelope; }
    double reverseEnvelope() const { return reverse_.envelope; }
    // Bytes of every buffer the engine allocated (pre-delay, lines, diffusers, early fields).
    std::size_t bufferBytes() const;

private:
    // Everything one process call derives from the settings and the running algorithm.
    struct Derived {
        double dryTarget = 1.0, wetTarget = 0.0, outTarget = 1.0, widthTarget = 1.0;
        bool driveOn = false;
        double driveGain = 1.0, driveNorm = 1.0;
        double predelayTarget = 0.0;
        double dampingPole = 0.0;
        double cCrossover = 0.0, cLowCut = 0.0, cHighCut = 0.0, cEarly = 0.0;
        double allpassCoefficient = 0.0;
        double quantizeSteps = 0.0;  // 0 = off
        double phaseIncrement = 0.0, excursion = 0.0, randomness = 0.0;
        int32_t walkInterval = 16;
        double ownWeight = 1.0, shapeWeight = 0.0;
        bool shapeOn = false;
        double ownTapScale = 1.0;  // size when the taps follow it, else 1
        double size = 1.0;
        bool frozen = false;
        double earlyGain = 0.0, lateGain = 1.0;
        bool lowCutOn = false, highCutOn = false;
        std::array<double, 8> lineTarget{}, lowGain{}, highGain{};
        double earlyFeed = 0.0;
        // Shimmer: voice 2 on, the saturator's gain (0 when frozen), filters and delay.
        bool voice2 = false;
        double shimmerFeedback = 0.0, cShimTone = 0.0, shimmerDelayTarget = 0.0;
        // Detector, duck, clarity (contraction strength), envelopes.
        ReverbDetectorParams detector;
        double clarityStrength = 0.7;
        int32_t envelopeMode = 0;
        ReverbEnvelopeParams envelopes;
        bool tailOnlyDuck = false;
    };

    void derive();
    double onePole(double hz) const;
    void frame(double xL, double xR, double kL, double kR, double& yL, double& yR);
    void earlyField(ReverbNetwork& n, double pL, double pR, double& eL, double& eR);
    void restoreStartValues();

    double sampleRate_;
    ReverbSettings initial_;
    ReverbSettings settings_;
    bool dirty_ = true;
    Derived d_;
    uint32_t tag_;
    ReverbRandom random_;

    std::vector<double> predelayL_, predelayR_;
    int32_t predelayIndex_ = 0;
    double predelay_ = 0.0;

    // The block the ten networks' delay memories share, and the network whose signal it holds
    // (-1: silent, as built or cleared).
    std::vector<double> sharedDelays_;
    std::vector<ReverbEarlyFrame> sharedEarly_;
    int32_t storageHolder_ = -1;
    std::array<ReverbNetwork, 10> networks_;
    int32_t current_ = -1;
    int32_t earlyIndex_ = 0;
    bool wideLanes_ = false;  // the early taps and the tank lines in 256-bit vectors
    int32_t motionCheck_ = 0;  // process calls to the next look at taps still gliding
    // Found at the start of each process call, and true for all its frames once found so (see
    // ReverbShimmer::quietFor, ReverbDetector::resting): the shimmer quiet, the detector resting,
    // and the dry, wet, width and output gains at their targets (their glides then keep them).
    bool quietBlock_ = false;
    bool restingBlock_ = false;
    bool settledBlock_ = false;

    ReverbShimmer shimmer_;
    ReverbDetector detector_;
    ReverbGate gate_;
    ReverbReverse reverse_;
    std::array<double, 2> duckLow_{};  // the spectral duck's split (left, right)

    std::array<double, 2> lowCut_{}, highCut_{};  // the output filters' states (left, right)
    double dry_ = 1.0, wet_ = 0.0, width_ = 1.0, out_ = 1.0;
    double limiterGain_ = 1.0;
    double crossfade_ = 1.0;
    double heldL_ = 0.0, heldR_ = 0.0;
    double lastL_ = 0.0, lastR_ = 0.0;

    double smoothing_;        // 30 ms
    double limiterRelease_;   // 120 ms
    double crossfadeStep_;    // 1 / (0.025 x rate)
    double c180_;             // the shimmer's high-pass
    double detectorAttack_;   // 5 ms pole
    double detectorRelease_;  // 30 ms pole
};

}  // namespace ov
