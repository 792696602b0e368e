// ov::VoiceLane: one voice's share of a render chunk. The thread that renders
// the voice writes what the voice adds to each mix signal per internal sample
// and its feedback-return levels per host sample; the audio thread adds the
// lanes of all sounding voices in the pool's order after every voice of the
// chunk is done, so the sums are the same whichever thread rendered a voice.
// The voice reads the side-chain signals it shares with the others (input
// follower, external sample, contact hum) from its own lane's cells, which
// its renderer fills sample by sample from the chunk's buffers.
//
// About 10 KB per voice, aligned so that two lanes never share a cache line.
#pragma once

#include <cstdint>

namespace ov {

struct alignas(64) VoiceLane {
    static constexpr int32_t kChunk = 256;                 // host samples per chunk
    static constexpr int32_t kMaxFactor = 2;               // internal samples per host sample
    static constexpr int32_t kSubSamples = kChunk * kMaxFactor;

    // The voice's terms, per internal sample: output A to its bus (or its left
    // side), output A's right side, output B to its bus (or left), B's right.
    float mix[4][kSubSamples];
    float feedbackIn[kChunk];   // the feedback saturation's input, per host sample
    float feedbackOut[kChunk];  // and its output
    int32_t length = 0;         // host samples the voice sounded in the chunk
    int64_t renderNs = 0;       // how long rendering the voice's chunk took
    uint64_t runSamples = 0;    // host samples the voice rendered in runs

    // Cells behind the voice's shared-input pointers.
    float follower = 0.0f;
    float ext = 0.0f;
    float hum = 0.0f;
};

}  // namespace ov
