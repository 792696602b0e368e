/*
 * Plays one held note through the engine and turns the result into two texts, the analysis payload
 * and the effect meters. Audio passes block by block through a ring, whose latest window feeds the
 * spectrum. Peaks, voices and meters are read after the last block, with the note still held.
 */
#include "display_payloads.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "editor/AnalysisScript.h"
#include "editor/AnalysisSpectrum.h"
#include "editor/FxMeterScript.h"
#include "live_frames.h"
#include "ov_api.h"
#include "processor/ScopeRings.h"

namespace ui_fixture {

namespace {

constexpr int kWindow = OutputScopeRing::kWindow;

}  // namespace

bool engineDisplayPayloads(OvEngine* engine, double rate, DisplayPayloads& out) {
    ov_prepare(engine, rate);
    ov_note_on(engine, kHeldNote, kHeldVelocity, 0);
    // The ring is large (two channels of atomics): on the heap.
    auto ring = std::make_unique<OutputScopeRing>();
    std::array<float, kRenderBlock> left{};
    std::array<float, kRenderBlock> right{};
    const int total = static_cast<int>(rate * kHoldSeconds);
    // The last block is cut to what remains, so exactly total frames are rendered.
    for (int done = 0; done < total; done += kRenderBlock) {
        const int n = std::min(kRenderBlock, total - done);
        ov_render_io_stereo(engine, nullptr, left.data(), right.data(), n);
        ring->write(left.data(), right.data(), n);
    }

    // Both channels share one buffer, the second starting at kWindow. The frame keeps bare
    // pointers into this buffer, the spectrum and the peaks, so all three must outlive
    // appendPayload.
    std::vector<float> window(2 * kWindow);
    analysisscript::Frame frame;
    frame.channels[0] = window.data();
    frame.channels[1] = window.data() + kWindow;
    frame.channelCount = ring->copyLatest(window.data(), window.data() + kWindow, kWindow);
    frame.samples = kWindow;
    auto spectrum = std::make_unique<AnalysisSpectrum>();
    spectrum->clear();
    for (int c = 0; c < frame.channelCount; ++c) spectrum->addChannel(frame.channels[c]);
    frame.spectrum = spectrum->bands().data();
    frame.bands = AnalysisSpectrum::kBands;
    float peaks[4] = {};
    if (ov_output_peaks(engine, peaks, 4) == 4) frame.prePeak = peaks;
    frame.voices = ov_active_voices(engine);
    frame.lastNote = kHeldNote;
    frame.audioPatchRejected = ov_audio_patch_rejected(engine);
    frame.sampleRate = rate;
    out.analysis.clear();
    analysisscript::appendPayload(out.analysis, frame);

    // A failure from here on returns false with out.analysis already filled and out.fxMeters
    // unchanged.
    const int size = ov_fx_meters_size();
    if (size < 1) return false;
    std::vector<float> meters(static_cast<size_t>(size));
    if (ov_fx_meters(engine, meters.data(), size) != size) return false;
    out.fxMeters = fxmeters::shapeJson(meters.data(), size).toStdString();
    return true;
}

}  // namespace ui_fixture
