#pragma once
// ov::CabAirRoom: `cab_air`, the cabinet's pair of room microphones, per sample. One instance is
// one receiver of the pair (0 the left or mono cabinet, 1 the right one). The cabinet's dry leg
// is written into the room line; the room's image taps (air_room.h) read it back, each group
// displaced by a slow drift modulator (first-order taps by one, higher-order taps by the other;
// +-32 samples at 48 kHz, moving every 32 samples), all delays scaled by the smoothed
// `cab_room_size`. The tap sum passes a 4500 Hz one-pole low-pass, a Schroeder all-pass (gain
// 0.55, delay K x room size, K = 226 at 48 kHz) and a 140 Hz one-pole high-pass, and leaves
// times the send min(air, 1) x 10^(-0.3). Above air 1 the dry leg fades out, cos(pi/2 (air - 1)),
// ramped over 32 samples on the drift ticks: air 2 is the room alone.
//
// `cab_room_shape` morphs the room through the five rooms: shape 0 reads the shipped taps
// exactly; any other shape reads the morph taps of one of the four segments between
// neighbouring rooms, retargeted every 32 samples and ramped linearly. Crossing into another
// segment keeps every image both segments share where it was and fades the others out over one
// ramp (up to 54 taps for that ramp).
//
// The room starts when air rises above 0 (lines cleared, size and shape jumping to their
// targets) and stops once air is back at 0 and its glide has fallen below 1e-6. prepare() and
// setReceiver() build the taps and the four segments and size the lines: the only calls that
// allocate. Everything else runs on the audio thread.
#include <cstdint>
#include <vector>

#include "fx/cabinet/air_room.h"
#include "fx/cabinet/air_tap_sums.h"

namespace ov {

class CabAirRoom {
public:
    static constexpr int32_t kMaxMorphTaps = 54;
    static constexpr int32_t kTick = 32;
    static constexpr float kDiffuserGain = 0.55f;

    void prepare(double rate, int32_t receiver);
    // Makes this room the given receiver: taps, drift and segments rebuilt; the lines are
    // cleared only when the room runs. Nothing happens before prepare or for the same receiver.
    void setReceiver(int32_t receiver);

    // Settings (already clamped by the cabinet). The amount starts the room; size and shape
    // glide while the room runs and jump while it does not.
    void setAir(float air);
    void setRoomSize(float size);
    void setRoomShape(float shape);
    // A moved `airChanges`: the room reports itself unsettled until its glides end again.
    void clearQuietMarks() { airQuiet_ = directQuiet_ = false; }

    // One sample of the room's wet signal for one sample of the dry leg.
    float process(float direct);
    // The drift's 32-sample clock; true on the sample that starts a block. The idle chain runs
    // it so the drift keeps its phase.
    bool advanceDrift();
    // Clears the room and diffuser lines and the filters.
    void resetLines();

    bool runs() const { return running_; }
    float directLevel() const { return running_ ? directGain_ : 1.0f; }
    // True while the room runs and anything of it still glides or ramps.
    bool moving() const;
    // The idle detector's minimum hold while the room runs: ceil(3 (4 K + longest tap + D)) + 4.
    int32_t tailLength() const;
    // The air branch's filter pair |LP 4500 Hz x HP 140 Hz| at w.
    static double filterMagnitude(double rate, double w);

    // --- Inspection ------------------------------------------------------------------------
    int32_t receiver() const { return receiver_; }
    int32_t lineLength() const { return static_cast<int32_t>(line_.size()); }
    int32_t diffuserDelay() const { return diffK_; }
    int32_t tapCount() const { return tapCount_; }
    int32_t firstOrderCount() const { return firstOrder_; }
    const int32_t* tapDelays() const { return tapDelay_; }
    const float* tapGains() const { return tapGain_; }
    // The morph taps in use: the segment's, then the fading ones.
    int32_t morphTapCount() const { return segTaps_ + fadingFirst_ + fadingHigher_; }
    int32_t segment() const { return segment_; }
    const float* morphDelays() const { return delay_; }
    const float* morphGains() const { return gain_; }
    const float* morphTargetGains() const { return targetGain_; }
    float driftOffset(int32_t modulator) const { return drift_[modulator].offset; }
    double driftHz(int32_t modulator) const { return drift_[modulator].hz; }
    float airTarget() const { return airTarget_; }
    float smoothedAir() const { return air_; }
    float roomSize() const { return size_; }
    float roomShape() const { return shape_; }
    float send() const { return send_; }

private:
    struct Drift {
        double hz = 0.0;
        double re = 1.0, im = 0.0;    // phasor
        double cos = 1.0, sin = 0.0;  // rotation per tick
        float offset = 0.0f, step = 0.0f;
    };

    void buildTaps();
    void initDrift();
    void start();
    void stop();
    void applyShape(float shape);
    void updateMorph();
    void finishRamp();
    void changeSegment(int32_t segment, double u);

    double rate_ = 0.0;
    float smoothCoef_ = 0.0f;
    int32_t receiver_ = 0;

    std::vector<float> line_;
    int32_t write_ = 0;
    std::vector<float> diffLine_;
    int32_t diffWrite_ = 0;
    int32_t diffK_ = 2;
    float driftGuard_ = 0.0f;

    // The shipped room's taps.
    int32_t tapCount_ = 0, firstOrder_ = 0;
    int32_t tapDelay_[kAirMaxTaps] = {};
    float tapGain_[kAirMaxTaps] = {};

    // The four segments between the five rooms.
    RoomShapeSlot segments_[kRoomShapeSegments][kRoomShapeSlots] = {};
    int32_t segCount_[kRoomShapeSegments] = {};
    int32_t segFirst_[kRoomShapeSegments] = {};
    int32_t longestSlotDelay_ = 0;

    // Morph taps: the segment's first-order, its higher-order, fading first-order, fading
    // higher-order.
    float delay_[kMaxMorphTaps] = {}, gain_[kMaxMorphTaps] = {};
    float delayStep_[kMaxMorphTaps] = {}, gainStep_[kMaxMorphTaps] = {};
    float targetDelay_[kMaxMorphTaps] = {}, targetGain_[kMaxMorphTaps] = {};
    int32_t key_[kMaxMorphTaps] = {};
    int32_t segment_ = 0, segTaps_ = 0, segFirstTaps_ = 0, fadingFirst_ = 0, fadingHigher_ = 0;
    int32_t morphRamp_ = 0;
    float appliedShape_ = 0.0f;

    Drift drift_[2];
    int32_t tickCountdown_ = 0;

    float lowpassCoef_ = 0.0f, lowpass_ = 0.0f;
    float highpassCoef_ = 0.0f, highpass_ = 0.0f;

    float airTarget_ = 0.0f, air_ = 0.0f;
    float send_ = 0.0f;
    float directGain_ = 1.0f, directTarget_ = 1.0f, directStep_ = 0.0f;
    int32_t directRamp_ = 0;
    bool directFinal_ = true;  // the running ramp heads for the settled air's level
    bool airQuiet_ = true, directQuiet_ = true;
    float sizeTarget_ = 1.0f, size_ = 1.0f;
    float shapeTarget_ = 0.0f, shape_ = 0.0f;
    bool running_ = false;
};

}  // namespace ov
