#pragma once
// ov::Cab: the speaker cabinet of the effects chain. One sample of amplifier output becomes one
// sample of miked cabinet, 128 samples late: the convolution with one of ten cabinet kernels
// built for the running rate (cabinet_kernels.h), crossfaded linearly over 4096 samples when
// another is picked, then the size stage (`cab_size`, cab_size_stage.h), the box's reflections
// (`cab_size_reso`, enclosure_reflections.h), the microphone chain (mic_slots.h), then the level
// (`cab_level`, linear 0..4). Stages with nothing to do are skipped: at size 1 with no
// resonance and the microphone at its identity only the convolution and the level run. Off
// (`cab_on` below 0.5) the sample passes unchanged.
//
// Two instances per chain, fed the same settings: the left/mono one is room receiver 0, the
// right one receiver 1. The chain calls process() when the cabinet stands alone, or processDry
// and processRoom when its air room (`cab_air`, cab_air_room.h) runs: the dry leg times
// directLevel() plus the room's wet signal.
//
// Kernel selection: a new `cab_ir` request (the pull advances CabSettings::irRequests) is
// attached to the convolver that is not playing and crossfaded in; a request arriving during a
// crossfade waits and is attached when it ends. prepare() builds the ten kernels and their
// display bands (or takes the bank of the other cabinet of the pair, prepared at the same rate
// just before), attaches kernel 0 to both convolvers and drops any request; it is the only
// call that allocates. Everything else runs on the audio thread without allocating, except
// responseDb, which runs on the message thread and reads only what is published for it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "fx/cabinet/cab_air_room.h"
#include "fx/cabinet/cab_convolver.h"
#include "fx/cabinet/cab_size_stage.h"
#include "fx/cabinet/cabinet_kernels.h"
#include "fx/cabinet/cabinet_spec.h"
#include "fx/cabinet/enclosure_reflections.h"
#include "fx/cabinet/mic_slots.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Cab {
public:
    static constexpr int32_t kFadeSamples = 4096;
    static constexpr int32_t kLatencySamples = kPartitionSize;

    Cab() = default;
    Cab(const Cab&) = delete;
    Cab& operator=(const Cab&) = delete;

    // kernelsFrom: a cabinet prepared at the same rate whose kernel bank this one shares
    // instead of building its own (the chain's right cabinet takes the left one's).
    void prepare(double sampleRate, const Cab* kernelsFrom = nullptr);
    // Makes this cabinet the given room receiver (1 for the right cabinet of the pair): its
    // room's taps are rebuilt for it (the room's lines cleared when it runs); later prepares
    // build that receiver directly.
    void setAirChannel(int32_t receiver) { room_.setReceiver(receiver); }
    // Clears the convolution, size stage, reflection, microphone, room and meter states; the
    // selection and every setting stay.
    void reset();

    // The whole cabinet; meters its output.
    float process(float x);
    // process over n samples (out may be in).
    void processRun(const float* in, float* out, int32_t n);
    // The cabinet without its air room; not metered (the chain meters the pair).
    float processDry(float x);
    // The air room's wet signal for one sample of the dry leg (only while roomRuns()).
    float processRoom(float dry);
    // Gain of the dry leg: 1 up to air 1, fading to 0 at air 2; 1 while no room runs.
    float directLevel() const { return room_.directLevel(); }
    // The low band of the output (one-pole at 150 Hz) and its peak for the meter.
    void meterOutput(float y);
    // The room's drift clock, run by the idle chain so the drift keeps its phase; true on the
    // sample that starts a 32-sample block.
    bool advanceDrift() { return room_.advanceDrift(); }

    // The display response (message thread; cab_response.h): min(count, 32) bands in dB
    // relative to their 250 Hz..2.5 kHz mean, 0 beyond; nothing for a null out or count <= 0.
    void responseDb(float* out, int32_t count) const;
    // "low-band level": the peak since the last read, cleared by the read.
    float takeLowBandPeak();
    // "room send" in dB: 20 log10(cab_air x 0.598) while the room runs and that exceeds 1e-6,
    // else -120.
    float airSendDb() const;

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    bool roomRuns() const { return room_.runs(); }
    // True while a kernel switch waits or crossfades, the size glides, the reflections glide or
    // the running room's air, dry level, size or shape still moves (an off cabinet is never
    // busy).
    bool isBusy() const;
    // Samples of tail the idle detector must wait at least: the longest kernel's partitions
    // plus the latency block, (P + 1) x 128, or longer while the reflections (their longest
    // delay), the size stage (16 x its longest comb delay) or the room
    // (3 (4 x diffuser delay + longest tap + drift depth) + 4) run.
    int32_t tailLength() const;
    int32_t airChannel() const { return room_.receiver(); }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull; only what moved is rebuilt. Values are clamped
    // again; a NaN keeps the value held.
    void setSettings(const CabSettings& s);
    const CabSettings& settings() const { return settings_; }

    // --- Inspection ------------------------------------------------------------------------
    int32_t partitions() const { return partitions_; }
    // Kernel `index` of the bank (an empty list before prepare).
    const CabKernel& kernel(int32_t index) const;
    const float* kernelBandsDb(int32_t index) const { return kernelBandDb_[index]; }
    // The bank this cabinet plays from (shared with the other cabinet of a chain's pair).
    const CabKernelBank* kernelBank() const { return kernels_.get(); }
    const CabConvolver& convolver(int32_t index) const { return convolvers_[index]; }
    int32_t currentIr() const { return currentIr_; }
    int32_t pendingIr() const { return pendingIr_; }
    int32_t playingConvolver() const { return activeConvolver_; }
    int32_t fadeLeft() const { return fadeLeft_; }
    bool switching() const { return switching_; }
    float level() const { return level_; }
    bool micActive() const { return mic_.active(); }
    const CabSizeStage& sizeStage() const { return size_; }
    const EnclosureReflections& reflections() const { return enclosure_; }
    const CabAirRoom& airRoom() const { return room_; }
    // Microphone chains built since construction.
    int32_t micBuilds() const { return micBuilds_; }

private:
    void serveIrRequest();
    bool attachKernel(int32_t convolver, int32_t index);
    float processConvolution(float x);
    void updateMic();
    void updateSize();
    void updateEnclosure();
    void updateAir(const CabSettings& s);
    void publishRoom();

    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    float level_ = 1.0f;

    // Kernels and their selection.
    std::shared_ptr<const CabKernelBank> kernels_;
    // The bank's display bands, copied: the message thread reads them (responseDb) while a
    // prepare may replace the bank.
    float kernelBandDb_[kCabinetModelCount][kCabKernelBands] = {};
    int32_t partitions_ = 0;
    CabConvolver convolvers_[2];
    int32_t activeConvolver_ = 0;
    bool switching_ = false;
    int32_t targetConvolver_ = -1;
    int32_t currentIr_ = 0;
    int32_t pendingIr_ = -1;
    std::atomic<int32_t> switchLock_{0};
    bool switchRetry_ = false;
    int32_t fadeFrom_ = 0, fadeTo_ = 0, fadeLeft_ = 0;
    uint32_t irRequestsSeen_ = 0;

    // Size stage and the box's reflections.
    CabSizeStage size_;
    EnclosureReflections enclosure_;
    float sizeRatio_ = 1.0f;
    float sizeReso_ = 0.0f;

    // Air room.
    CabAirRoom room_;
    float air_ = 0.0f;
    float roomSize_ = 1.0f;
    float roomShape_ = 0.0f;
    uint32_t airChangesSeen_ = 0;

    // Microphone.
    MicSlots mic_;
    int32_t micModel_ = 0;
    float micPos_ = 0.0f;
    float micDist_ = 0.0f;
    int32_t micBuilds_ = 0;

    // Low-band meter.
    float lowBandCoef_ = 0.0f;
    float lowBand_ = 0.0f;
    float lowBandPeak_ = 0.0f;

    // What responseDb reads from the message thread.
    std::atomic<int32_t> shownIr_{0};
    std::atomic<int32_t> shownMic_{0};
    std::atomic<float> shownMicPos_{0.0f};
    std::atomic<float> shownMicDist_{0.0f};
    std::atomic<float> shownRatio_{1.0f};   // the size stage's ratio while it runs, else 1
    std::atomic<float> shownReso_{0.0f};    // the reflections' amount while they run, else 0
    std::atomic<float> shownAir_{0.0f};     // `cab_air` while the room runs, else 0
    std::atomic<float> shownDirect_{1.0f};  // the dry leg's level

    CabSettings settings_;  // as last handed over by the pull
};

}  // namespace ov
