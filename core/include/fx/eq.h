#pragma once
// ov::Eq: the chain's three-band equaliser, a low shelf, a peaking mid band and a high shelf in
// series (slot type 4). The chain holds two, left/mono and right, given the same settings.
//
// Bands (frequencies in Hz, gains in dB; every setter clamps, and a NaN keeps the value held):
//   low shelf   20..1000 Hz, -15..15 dB, slope 1          (constructed 120 Hz, 0 dB)
//   mid peak    100..8000 Hz, -15..15 dB, Q 0.3..4        (constructed 1000 Hz, 0 dB, Q 0.7)
//   high shelf  1000..16000 Hz, -15..15 dB, slope 1       (constructed 6000 Hz, 0 dB)
// A band is designed at min(0.45 x rate, frequency), and only when a setter receives a value
// that differs from the one held, so the pull may re-send its record on every block. A band at
// exactly 0 dB is skipped: no filtering and no state change, so with every gain at 0 the output
// is the input bit for bit, and a band returned to 0 keeps its states for when it comes back.
//
// While on, each sample is metered after every band (peak, count, sum of squares: the meter
// read takes and clears them) and the output is kept in a 2048-sample analysis ring for the
// spectrum display, which reads it from the message thread (relaxed atomics: no race, no cost).
// Cost per sample: one transposed direct form II biquad (double) per non-zero band, three
// meter updates and one ring write. Nothing allocates.
#include <cstdint>

#include "dsp/analysis_ring.h"
#include "dsp/biquad.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Eq {
public:
    static constexpr int32_t kBands = 3;  // low, mid, high
    static constexpr int32_t kRingSize = AnalysisRing::kSize;
    // The highest frequency a band is designed at, as a fraction of the rate.
    static constexpr double kMaxDesignFraction = 0.45;

    // A band's meter since the last read: the output magnitude's peak, the samples counted and
    // their sum of squares.
    struct BandWindow {
        float peak = 0.0f;
        int32_t count = 0;
        double sumSquares = 0.0;
    };

    Eq();

    // Stores the rate (48000 when not above 0 or not finite), designs all three bands, reset().
    void prepare(double sampleRate);
    // Biquad states, the ring, its index and the meters to 0; settings and designs stay.
    void reset();

    // Clamp, compare with the held values, and redesign the band only when one moved.
    void setLow(float freqHz, float gainDb);
    void setMid(float freqHz, float gainDb, float q);
    void setHigh(float freqHz, float gainDb);

    float process(float x);

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull: the switch, then the three bands' setters.
    void setSettings(const EqSettings& s);
    const EqSettings& settings() const { return settings_; }
    // --- end of settings from the parameter pull -----------------------------------------

    float lowFreq() const { return lowFreq_; }
    float lowGain() const { return lowGain_; }
    float midFreq() const { return midFreq_; }
    float midGain() const { return midGain_; }
    float midQ() const { return midQ_; }
    float highFreq() const { return highFreq_; }
    float highGain() const { return highGain_; }
    const Biquad& band(int32_t b) const { return bands_[b]; }
    // Band designs made since construction (prepare designs all three).
    uint32_t designs() const { return designs_; }

    // Copies the three band windows (after low, after mid, after high) and clears them.
    void takeBandWindows(BandWindow out[kBands]);

    // The output ring (readable from any thread) and the index of the next sample to be written
    // (0..2047).
    const AnalysisRing& analysisRing() const { return ring_; }
    int32_t ringIndex() const { return ring_.writePosition(); }

private:
    void designLow();
    void designMid();
    void designHigh();
    double designFrequency(float hz) const;

    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    float lowFreq_ = 120.0f;
    float lowGain_ = 0.0f;
    float midFreq_ = 1000.0f;
    float midGain_ = 0.0f;
    float midQ_ = 0.7f;
    float highFreq_ = 6000.0f;
    float highGain_ = 0.0f;
    Biquad bands_[kBands];
    BandWindow windows_[kBands];
    uint32_t designs_ = 0;
    AnalysisRing ring_;
    EqSettings settings_;  // as last handed over by the pull
};

}  // namespace ov
