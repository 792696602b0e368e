// ov::VoiceManager: the synth section. It owns the voice pool (64 voices built
// at prepare), the per-block render kernels that tick the sounding voices at
// the internal rate (the host rate, or twice it), mix and pan them, decimate
// the 2x signals with the 243-tap low-pass, DC-block them and run the effects
// chain; and the side-chain sources every voice shares (external input, input
// envelope follower, body-contact hum, effect-driven sources).
//
// Rendering allocates nothing: the pool, the active list and the pan caches
// are sized at prepare. Audio thread only, except construction and prepare.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/fir243.h"
#include "engine/dc_blocker.h"
#include "engine/envelope_follower.h"
#include "fx/fx_chain.h"

namespace ov {

class Voice;

// Where the external input goes (`ext_route`).
enum class ExtRoute : uint16_t { Off = 0, Voice = 1, Fx = 2, Both = 3 };

// One voice's pan state: the gains glide toward their targets, a new note
// jumps to them. Gains in the order (A left, B left, A right, B right).
struct VoicePanCache {
    uint64_t noteStamp = 0;
    float lastPan[2] = {0.0f, 0.0f};
    float targetGain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float gain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class VoiceManager {
public:
    static constexpr int32_t kVoiceLimit = 64;
    // Mix signals: A (or A left), A right, B (or B left), B right.
    static constexpr int kMixSignals = 4;

    VoiceManager();
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // Rebuilds the pool for a host rate (the factor follows the kept tier) and
    // clears every running state.
    void prepare(double hostRate);

    // Changes the tier; the internal factor changes only while no voice
    // sounds. True when the factor changed and the voices were re-prepared.
    bool setQuality(int32_t tier);

    // Renders n samples into left (and right, when not null), with an
    // optional external mono input.
    void render(const float* input, float* left, float* right, int32_t n);

    // Settings written by the parameter pull.
    void setExtRoute(ExtRoute route);
    void setExtGain(float linearGain) { extGain_ = linearGain; }
    void setFollower(float attackSeconds, float releaseSeconds, float optical, int32_t inputMode);
    void setBodyContact(bool on) { contactOn_ = on; }
    void setVoicePan(float pan) { voicePan_ = pan; }
    void setVoiceSpread(float spread);
    void setOutPan(int output, float pan) { outPan_[output & 1] = pan; }
    void setVca2On(bool on) { vca2On_ = on; }
    void setOutBusB(int output, bool busB) { outBusB_[output & 1] = busB ? 1 : 0; }

    FxChain& fx() { return fx_; }
    const FxChain& fx() const { return fx_; }
    int32_t factor() const { return factor_; }
    double internalRate() const { return internalRate_; }
    int32_t qualityTier() const { return qualityTier_; }
    int32_t voiceCount() const { return static_cast<int32_t>(voices_.size()); }
    Voice& voice(int32_t i) { return *voices_[static_cast<size_t>(i)]; }
    int32_t activeVoiceCount() const { return static_cast<int32_t>(activeVoices_.size()); }

    // Shared voice sources (read by the voices through pointers).
    float followerOutput() const { return follower_.output(); }
    float extSample() const { return extSample_; }
    float wahFollower() const { return wahFollower_; }
    float modFxLfo() const { return modFxLfo_; }
    float contactValue() const { return contactValue_; }

    // True when any pan setting (or pan modulation) asks for per-voice panning.
    bool needsVoicePanning() const;

private:
    struct BlockFlags {
        bool extToVoices = false;
        bool extToFx = false;
        bool extAny = false;
        bool followSelf = false;
        bool voicePanning = false;
        bool dualBus = false;
        bool dualFx = false;
    };

    template <int Factor>
    void renderKernel(const float* input, float* left, float* right, int32_t n);
    BlockFlags beginBlock(const float* input, bool stereo);
    bool voiceSounding(int32_t index) const;
    void resetResampling();

    uint64_t refreshCursor_ = 0;
    double internalRate_ = 96000.0;
    int32_t factor_ = 2;
    int32_t qualityTier_ = 2;
    std::vector<std::unique_ptr<Voice, void (*)(Voice*)>> voices_;

    DcBlocker dcBlock_[kMixSignals];
    float dcPole_ = 0.0f;
    Fir243 decimators_[kMixSignals];
    // Consecutive zero samples pushed into each decimator: once its whole
    // history is zero its output is exactly 0 and the convolution is skipped.
    int32_t decimatorZeroRun_[kMixSignals] = {0, 0, 0, 0};
    std::vector<VoicePanCache> panCache_;
    float panSmoothing_ = 0.0f;
    float voicePan_ = 0.0f;
    float voiceSpread_ = 0.0f;
    bool spreadOn_ = false;
    float outPan_[2] = {0.0f, 0.0f};
    bool vca2On_ = false;
    int32_t outBusB_[2] = {0, 0};
    bool wasVoicePanning_ = false;

    FxChain fx_;

    double followerRate_ = 48000.0;
    float followAttack_ = 0.01f, followRelease_ = 0.1f, followOptical_ = 1.0f;
    int32_t followInput_ = EnvelopeFollower::kAuto;
    EnvelopeFollower follower_;
    float selfInput_ = 0.0f;

    Fir243 extUpsampler_;
    float extSample_ = 0.0f;
    float extUpsampled_[2] = {0.0f, 0.0f};
    float wahFollower_ = 0.0f;
    float modFxLfo_ = 0.0f;

    ContactHum contact_;
    float contactValue_ = 0.0f;
    float contactSub_[2] = {0.0f, 0.0f};
    bool contactOn_ = false;

    ExtRoute extRoute_ = ExtRoute::Off;
    float extGain_ = 1.0f;
    std::vector<int32_t> activeVoices_;
};

}  // namespace ov
