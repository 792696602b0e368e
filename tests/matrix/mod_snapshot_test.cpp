// The live modulation snapshot: the 493-float frame layout, the global part built from the
// synth section's accumulator and routes, the display voice's part, and the three-slot
// publication while the editor's thread holds a slot.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "engine/triple_buffer.h"
#include "voice/mod_matrix.h"
#include "voice/mod_route_slots.h"
#include "voice/mod_snapshot.h"
#include "voice/voice.h"

namespace mod_snapshot_test {

namespace {

using Frame = std::array<float, 500>;

Frame flatten(const ov::ModSnapshot& s) {
    Frame f;
    f.fill(-777.0f);
    EXPECT_EQ(ov::flattenModSnapshot(s, f.data()), 493);
    return f;
}

TEST(ModFrame, LayoutIs493FloatsInFieldOrder) {
    ov::ModSnapshot s;
    s.voiceIndex = 17;
    s.voiceSounding = 7;  // any non-zero byte reads as 1
    for (int i = 0; i < 50; ++i) s.sources[i] = 0.5f + static_cast<float>(i);
    for (int d = 0; d < 216; ++d) {
        s.destinations[d] = -1.0f - static_cast<float>(d);
        s.routed[d] = static_cast<uint8_t>(d % 3 == 0 ? 0 : d % 3 == 1 ? 1 : 200);
    }
    for (int i = 0; i < 3; ++i) {
        s.envStage[i] = static_cast<float>(i + 3);
        s.envProgress[i] = 0.25f * static_cast<float>(i);
        s.lfoPhase[i] = 0.1f + 0.3f * static_cast<float>(i);
    }
    const Frame f = flatten(s);
    EXPECT_EQ(f[0], 17.0f);
    EXPECT_EQ(f[1], 1.0f);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(f[2 + i], s.sources[i]) << i;
    for (int d = 0; d < 216; ++d) {
        EXPECT_EQ(f[52 + d], s.destinations[d]) << d;
        EXPECT_EQ(f[268 + d], d % 3 == 0 ? 0.0f : 1.0f) << d;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[484 + i], s.envStage[i]);
        EXPECT_EQ(f[487 + i], s.envProgress[i]);
        EXPECT_EQ(f[490 + i], s.lfoPhase[i]);
    }
    for (size_t i = 493; i < f.size(); ++i) EXPECT_EQ(f[i], -777.0f) << "wrote past the frame at " << i;

    ov::ModSnapshot empty;
    const Frame e = flatten(empty);
    EXPECT_EQ(e[0], -1.0f);
    EXPECT_EQ(e[1], 0.0f);
}

TEST(ModSnapshot, WithoutAVoiceOnlyGlobalDestinationsAreFilled) {
    ov::ModMatrix m;
    ov::ModRouteSlots slots;
    slots.set(m, 0, ov::kSrcLfo1, ov::kDestTapeMix, 3.0f);  // global
    slots.set(m, 1, ov::kSrcLfo1, ov::kDestCutoff, 3.0f);   // per voice
    float global[216];
    for (int d = 0; d < 216; ++d) global[d] = 0.001f * static_cast<float>(d + 1);

    ov::ModSnapshot s;
    s.sources[3] = 9.0f;  // build must start from a cleared record
    ov::buildModSnapshot(s, m, global, nullptr, -1, false);
    EXPECT_EQ(s.voiceIndex, -1);
    EXPECT_EQ(s.voiceSounding, 0);
    EXPECT_EQ(s.sources[3], 0.0f);
    for (int d = 0; d < 216; ++d) {
        const bool g = ov::isGlobalDestination(d);
        EXPECT_EQ(s.destinations[d], g ? global[d] : 0.0f) << d;
        EXPECT_EQ(s.routed[d], d == ov::kDestTapeMix ? 1 : 0) << d;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.envStage[i], 0.0f);
        EXPECT_EQ(s.lfoPhase[i], 0.0f);
    }
}

TEST(ModSnapshot, DisplayVoiceShowsLiveSourcesRoutedDestinationsAndEnvelopes) {
    ov::ModMatrix m;
    ov::ModRouteSlots slots;
    auto voice = std::make_unique<ov::Voice>();
    voice->prepare(48000.0);
    voice->setRouteTable(&m);
    slots.set(m, 0, ov::kSrcModWheel, ov::kDestResonance, 15.0f);
    slots.set(m, 1, ov::kSrcOsc1, ov::kDestShape1Mix, 15.0f);  // an audio-rate source
    voice->onRoutesChanged();
    voice->performance().modWheel = 0.5f;
    voice->performance().aftertouch = 0.25f;  // no route reads it
    voice->noteOn(60, 1.0f, 0.0, 1);
    for (int i = 0; i < 480; ++i) voice->tick();

    ov::ModSnapshot s;
    ov::buildModSnapshot(s, m, nullptr, voice.get(), 5, true);
    EXPECT_EQ(s.voiceIndex, 5);
    EXPECT_EQ(s.voiceSounding, 1);
    EXPECT_EQ(s.sources[ov::kSrcModWheel], 0.5f);
    EXPECT_EQ(s.sources[ov::kSrcAftertouch], 0.25f);
    EXPECT_GT(s.sources[ov::kSrcEnv2], 0.0f);  // unrouted, still live during the note
    EXPECT_EQ(s.sources[ov::kSrcRamp2], 0.0f);
    for (int a = ov::kSrcOsc1; a <= ov::kSrcExt; ++a) EXPECT_EQ(s.sources[a], 0.0f) << a;
    EXPECT_FLOAT_EQ(s.destinations[ov::kDestResonance], 0.5f * 15.0f * ov::kModDestScale[ov::kDestResonance]);
    EXPECT_EQ(s.routed[ov::kDestResonance], 1);
    EXPECT_EQ(s.routed[ov::kDestShape1Mix], 1);
    EXPECT_EQ(s.routed[ov::kDestResonance2], 0);
    EXPECT_EQ(s.routed[ov::kDestAmpLevel], 1);  // always live
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.envStage[i], static_cast<float>(static_cast<int>(s.envStage[i])));
        EXPECT_GE(s.envStage[i], 0.0f);
        EXPECT_LE(s.envStage[i], 5.0f);
        EXPECT_GE(s.envProgress[i], 0.0f);
        EXPECT_LE(s.envProgress[i], 1.0f);
        EXPECT_GE(s.lfoPhase[i], 0.0f);
        EXPECT_LT(s.lfoPhase[i], 1.0f);
    }
    EXPECT_NE(s.envStage[0], 0.0f);  // Env 1 runs during the note

    // An ANALOG decay only approaches its sustain level; once within 0.001 it shows as sustain.
    for (int i = 0; i < 96000; ++i) voice->tick();
    ASSERT_EQ(voice->envelope(0).stage(), ov::Adsr::kDecay);
    ov::buildModSnapshot(s, m, nullptr, voice.get(), 5, true);
    EXPECT_EQ(s.envStage[0], 4.0f);
    EXPECT_EQ(s.envProgress[0], 1.0f);
}

// A snapshot whose copy can be interrupted, so publications can happen while the editor's
// thread holds a slot.
struct HeldSnapshot {
    ov::ModSnapshot record;
    std::function<void()>* midCopy = nullptr;  // belongs to the destination, not copied

    HeldSnapshot() = default;
    HeldSnapshot(const HeldSnapshot& o) : record(o.record) {}
    HeldSnapshot& operator=(const HeldSnapshot& o) {
        record.voiceIndex = o.record.voiceIndex;
        if (midCopy != nullptr) (*midCopy)();
        record = o.record;
        return *this;
    }
};

TEST(ModSnapshot, PublicationsAvoidTheSlotTheReaderHolds) {
    ov::TripleBuffer<HeldSnapshot> buffer;
    ov::ModMatrix m;
    auto publish = [&](int32_t index) {
        HeldSnapshot h;
        ov::buildModSnapshot(h.record, m, nullptr, nullptr, -1, false);
        h.record.voiceIndex = index;  // a tag to follow the record
        buffer.write(h);
    };
    publish(100);  // into slot 1: slot 0 holds the initial record
    ASSERT_EQ(buffer.publishedIndex(), 1);

    std::vector<int32_t> slotsUsed;
    std::function<void()> threeWrites = [&] {
        EXPECT_EQ(buffer.readingIndex(), 1);
        for (int32_t k = 0; k < 3; ++k) {
            publish(101 + k);
            slotsUsed.push_back(buffer.publishedIndex());
        }
    };
    HeldSnapshot out;
    out.midCopy = &threeWrites;
    buffer.read(out);
    EXPECT_EQ(slotsUsed, (std::vector<int32_t>{0, 2, 0}));
    EXPECT_EQ(out.record.voiceIndex, 100);  // the held record was never overwritten
    out.midCopy = nullptr;
    buffer.read(out);
    EXPECT_EQ(out.record.voiceIndex, 103);
}

}  // namespace

}  // namespace mod_snapshot_test
