#pragma once
// ov::Cab -- LEAST FORM (the effects chain's frame only). The cabinet simulation as the chain
// calls it: prepare (and the right cabinet's room-receiver set-up), the whole-cabinet process,
// the split into the dry leg and the air room that the chain pairs into stereo, the direct level,
// the output meter feed, the tail queries of idle detection and the room drift tick of the idle
// path. Two instances per chain: the left/mono one is room receiver 0, the right one receiver 1.
//
// NOT BUILT YET: the convolution kernels, the size stage, the enclosure reflections, the
// microphone chain and the air room. process() and processDry() are bypasses returning their
// input; the room never runs here (roomRuns() is false, processRoom() returns 0), the cabinet is
// never busy and has no tail. The cabinet work replaces this file. The settings record the
// parameter pull hands over is held already, for the cabinet to read.
#include <cstdint>

#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Cab {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    // Makes this cabinet the given room receiver (1 for the right cabinet of the pair).
    void setAirChannel(int32_t receiver) { airChannel_ = receiver; }
    void reset() {}

    // Bypass: the cabinet model is not built yet.
    float process(float x) { return x; }
    // The cabinet without its air room (bypass for now).
    float processDry(float x) { return x; }
    // The air room fed with the dry leg; no room exists yet.
    float processRoom(float) { return 0.0f; }
    // Gain of the dry leg while the room runs.
    float directLevel() const { return 1.0f; }
    // The chain reports the cabinet's paired output for its meter.
    void meterOutput(float y) { lastOutput_ = y; }
    // Room drift of the idle path.
    void advanceDrift() {}
    // The display response (message thread; fx/cab_response.h): min(count, 32) bands in dB
    // relative to their 250 Hz..2.5 kHz mean, 0 beyond; nothing for a null out or count <= 0.
    void responseDb(float* out, int32_t count) const;

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    bool roomRuns() const { return false; }
    // True while a kernel switch, crossfade or room transition is in progress.
    bool isBusy() const { return false; }
    // Samples of tail the idle detector must wait at least.
    int32_t tailLength() const { return 0; }
    int32_t airChannel() const { return airChannel_; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull; the on/off switch follows it.
    void setSettings(const CabSettings& s) {
        settings_ = s;
        off_ = s.off;
    }
    const CabSettings& settings() const { return settings_; }
    // --- end of settings from the parameter pull -----------------------------------------

private:
    double sampleRate_ = kFxDefaultRate;
    int32_t airChannel_ = 0;
    float lastOutput_ = 0.0f;
    bool off_ = true;
    CabSettings settings_;  // as last handed over by the pull
};

}  // namespace ov
