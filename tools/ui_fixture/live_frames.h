// The live frames the page's fixture records: one mod frame and one arp frame, read from an
// engine that rendered its default patch with one held note, and written with 4 decimals
// exactly as the editor's pushes write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct OvEngine;

namespace ui_fixture {

// What every recorded frame is taken after: middle C held at velocity 0.8 for 0.25 s,
// rendered in blocks of 256 samples.
constexpr int kRenderBlock = 256;
constexpr int kHeldNote = 60;
constexpr float kHeldVelocity = 0.8f;
constexpr double kHoldSeconds = 0.25;

struct LiveFrames {
    int modSize = 0;  // ov_mod_snapshot_size
    int arpSize = 0;  // ov_arp_state_size
    std::vector<float> mod;
    std::vector<float> arp;
};

// Holds middle C (velocity 0.8) on the given fresh engine, renders 0.25 s in blocks of 256
// and reads both frames. False when the engine hands back another length than it reports.
bool engineLiveFrames(OvEngine* engine, LiveFrames& out);

// Appends the values as one JSON array line, each with 4 decimals (the editor's writer).
void appendFrame(std::string& out, const std::vector<float>& values);

}  // namespace ui_fixture
