// Real-time behaviour: after prepare nothing on the arpeggiators' audio path
// allocates (global operator new is counted for this program), and a render
// cut at arpeggiator events puts notes at the right samples of the output.
#include <gtest/gtest.h>

#include <vector>

#include "arp_test_host.h"
#include "params/param_indices.h"
#include "params/params.h"
#include "support/allocation_counter.h"

namespace arp_realtime_test {

namespace {

using arptest::Host;

// Everything that may allocate, such as the registry, the pair and the host's lists, is built
// before the counting scope opens. Inside it come switching on, keys, pedal, setting changes,
// rendering, state frames and switching off.
TEST(ArpRealtime, AudioPathDoesNotAllocate) {
    Params params;
    ov::ParamIndices ix;
    ix.declareParams(params);
    auto pair = std::make_unique<ov::ArpPair>();
    auto host = std::make_unique<Host>();  // its event lists are reserved up front
    pair->prepare(48000.0);
    // Keys held before the start make the first switch-on feed them, so that path is counted too.
    host->keys = {{48, 1, 1.0f, 0}, {72, 1, 1.0f, 0}};
    params.set(ix.pArpRate_, 5.0f);
    params.set(ix.pArpRatchet_, 4.0f);  // RANDOM
    params.set(ix.pArpOctaves_, 3.0f);
    params.set(ix.pArpSeqMode_, 1.0f);
    params.set(ix.pArpStepAction_[1], 3.0f);
    params.set(ix.pArpDualMode_, 3.0f);
    params.set(ix.pArpBMode_, 11.0f);
    float frame[ov::kArpStateFrameSize];

    const ovtest::AllocationScope scope;
    params.set(ix.pArpOn_, 1.0f);
    params.set(ix.pArpBOn_, 1.0f);
    pair->switchRunState(pair->pullSettings(params, ix), false, *host);
    for (int32_t block = 0; block < 400; ++block) {
        if (block % 50 == 10)
            for (int32_t k = 0; k < 6; ++k) pair->noteOn(50 + 3 * k + block % 7, 0.9f, k);
        // Releases the chord pressed 20 blocks earlier. The offset must use that earlier block
        // number: block 60 presses from 54 (60 % 7 = 4), and block 80 computes (80 - 20) % 7 = 4
        // and releases the same keys.
        if (block % 50 == 30)
            for (int32_t k = 0; k < 6; ++k) pair->noteOff(50 + 3 * k + (block - 20) % 7);
        if (block == 200) pair->pedal(true);
        if (block == 250) pair->pedal(false);
        if (block % 40 == 0) {
            params.set(ix.pTempo_, 100.0f + static_cast<float>(block));
            // Each pull changes tempo and mode while notes are running; block 120, for instance,
            // asks for 220 bpm and mode 3.
            params.set(ix.pArpMode_, static_cast<float>(block / 40 % 13));
            pair->switchRunState(pair->pullSettings(params, ix), false, *host);
        }
        pair->renderSplit(256, *host);
        // The host is driven directly here, so the test moves its block start on by hand to keep
        // event times counting from the start of the run.
        host->blockStart += 256;
        pair->writeStateFrame(false, frame);
    }
    params.set(ix.pArpOn_, 0.0f);
    params.set(ix.pArpBOn_, 0.0f);
    pair->switchRunState(pair->pullSettings(params, ix), false, *host);
    pair->allNotesOff();
    // Read before the checks below, because the test macros may allocate themselves.
    const std::size_t allocations = scope.count();

    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(host->events.size(), 50u);  // the run did play
    EXPECT_EQ(host->soundingNotes(), 0);  // and switching off released everything
}

// A minimal synth: each sounding note adds 1 to the output, so note starts
// and ends show as steps in the rendered signal.
struct LevelSynth {
    // renderSplit calls these functions on whatever synth it is given. Dispatch positions and
    // sources do not affect the level, so those two do nothing.
    void arpDispatchAt(int32_t) {}
    void arpNoteOn(int32_t, float, int32_t) { ++voices; }
    void arpNoteOff(int32_t, int32_t) { --voices; }
    void arpSources(float, float, float) {}
    // The position counts from the start of the current block, so block must point at that block's
    // output before each renderSplit. The voice count carries over between blocks.
    void arpRender(int32_t position, int32_t count) {
        for (int32_t i = 0; i < count; ++i) block[position + i] = static_cast<float>(voices);
    }
    int32_t voices = 0;
    float* block = nullptr;
};

TEST(ArpRealtime, NoteEdgesLandOnTheirSamplesInTheOutput) {
    struct Row {
        int32_t rateIndex;
        float gate;
        int32_t ratchet;
        std::vector<int64_t> rises;
        std::vector<int64_t> falls;
    };
    // In the first row each note lasts 0.8 * 6000 = 4800 samples; the fourth would end at 22800,
    // past the 20000 rendered, so it has no fall. In the second, notes come every 2000 samples and
    // a gate of 0.5 ends each after 1000.
    const Row rows[] = {
        {3, 0.8f, 0, {0, 6000, 12000, 18000}, {4800, 10800, 16800}},
        {4, 0.5f, 1, {0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000},
         {1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000, 19000}},
    };
    for (const Row& r : rows) {
        ov::ArpPair pair;
        LevelSynth synth;
        pair.prepare(48000.0);
        pair.a().setMode(ov::kArpUp);
        pair.a().setRateIndex(r.rateIndex);
        pair.a().setGate(r.gate);
        pair.a().setRatchetMode(r.ratchet);
        for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 1.0f, 0);
        std::vector<float> out(20000);
        // 256 does not divide the step, so edges fall inside blocks: sample 6000 is offset 112 of
        // block 23. The last block is only 32 samples long.
        for (size_t start = 0; start < out.size(); start += 256) {
            synth.block = out.data() + start;
            pair.renderSplit(static_cast<int32_t>(std::min<size_t>(256, out.size() - start)), synth);
        }
        std::vector<int64_t> rises, falls;
        // Starting from silence makes the note at sample 0 count as a rise. Gates below 1 leave a
        // gap between notes; an end and a start on one sample would cancel out and show no edge.
        float previous = 0.0f;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] > previous) rises.push_back(static_cast<int64_t>(i));
            if (out[i] < previous) falls.push_back(static_cast<int64_t>(i));
            previous = out[i];
        }
        EXPECT_EQ(rises, r.rises) << "rate " << r.rateIndex;
        EXPECT_EQ(falls, r.falls) << "rate " << r.rateIndex;
    }
}

}  // namespace

}  // namespace arp_realtime_test
