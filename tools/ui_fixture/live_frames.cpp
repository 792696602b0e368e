/*
 * Brings an engine to a repeatable state by preparing it, starting a note and rendering, then
 * reads two state frames from it. The reads must follow the rendering.
 */
#include "live_frames.h"

#include <algorithm>
#include <array>

#include "FixedDecimal.h"
#include "ov_api.h"

namespace ui_fixture {

namespace {

// Sizes the buffer before the engine writes to it, and fails on a size below 1 or a differing
// returned length.
bool readFrame(OvEngine* engine, int size, int32_t (*read)(OvEngine*, float*, int32_t), std::vector<float>& out) {
    if (size < 1) return false;
    out.assign(static_cast<size_t>(size), 0.0f);
    return read(engine, out.data(), size) == size;
}

}  // namespace

bool engineLiveFrames(OvEngine* engine, LiveFrames& out) {
    ov_prepare(engine, 44100.0);
    ov_note_on(engine, kHeldNote, kHeldVelocity, 0);
    std::array<float, kRenderBlock> block{};
    const int total = static_cast<int>(44100.0 * kHoldSeconds);
    // 44100 * 0.25 is 11025 samples: 43 full blocks and a last one of 17. The audio itself is
    // discarded.
    for (int done = 0; done < total; done += kRenderBlock) ov_render_io(engine, nullptr, block.data(), std::min(kRenderBlock, total - done));
    out.modSize = ov_mod_snapshot_size();
    out.arpSize = ov_arp_state_size();
    return readFrame(engine, out.modSize, ov_mod_snapshot, out.mod) && readFrame(engine, out.arpSize, ov_arp_state, out.arp);
}

void appendFrame(std::string& out, const std::vector<float>& values) {
    orvane::appendFixedList(out, values.data(), static_cast<int>(values.size()), 4);
}

}  // namespace ui_fixture
