// The render entries: per-block preparation, the synth section (cut at the
// arpeggiators' event times while one runs), the output stage and the clock.
#include <cmath>

#include "engine/engine.h"
#include "engine/output_stage.h"
#include "engine_arp_host.h"

namespace ov {

void Engine::renderBlock(const float* input, float* left, float* right, int32_t n) {
    applyPendingChanges();  // migrations, pulls and the render-mode step
    runGlobalModulation();  // only while a route targets an effect setting
    bool zeroIn = false;
    if (arps_.anyOn()) {
        ArpHost host{*this, input, left, right};
        arps_.renderSplit(n, host);
    } else {
        synth_.render(input, left, right, n);
        zeroIn = synth_.positiveZeroSpan() >= n;
    }
    runOutputStage(left, right, n, zeroIn);
    sampleClock_ += static_cast<uint64_t>(n);
    seconds_ = static_cast<double>(sampleClock_) / clockRate_;
}

void Engine::renderMono(const float* input, float* output, int32_t n) { renderBlock(input, output, nullptr, n); }

void Engine::renderStereo(const float* input, float* left, float* right, int32_t n) {
    renderBlock(input, left, right, n);
}

// Warmth, volume over the bus headroom, soft clip, meters. The warmth is the
// bus-A character stage's saturation run once more on the chain's output,
// each channel through its own saturator; at warmth 0 it is skipped, so the
// output carries no added latency or colour. A NaN amount counts as set.
void Engine::runOutputStage(float* left, float* right, int32_t n, bool zeroIn) {
    CharacterStage& character = synth_.fx().characterStage(0);
    if (character.warmth() != 0.0f) {
        zeroIn = false;
        OversamplingSaturator& satL = character.outputSaturator(0);
        if (right != nullptr) {
            // The two channels sample by sample as one pair: their stages' long dependent chains
            // overlap (each channel's own steps keep their order, so the same bits).
            OversamplingSaturator& satR = character.outputSaturator(1);
            for (int32_t i = 0; i < n; ++i) OversamplingSaturator::processPair(satL, satR, left[i], right[i]);
        } else {
            for (int32_t i = 0; i < n; ++i) left[i] = satL.process(left[i]);
        }
    }
    const float gain = param(pVolume_) * output_stage::kBusHeadroom;
    using output_stage::finishChannel;
    const output_stage::ChannelPeaks l = finishChannel(left, n, gain, outputClip_, zeroIn);
    const output_stage::ChannelPeaks r = right != nullptr ? finishChannel(right, n, gain, outputClip_, zeroIn) : l;
    output_stage::raisePeaks(outputPeaks_, l.pre, r.pre, l.post, r.post);
    lastBlockSilent_ = l.positiveZero && r.positiveZero;
}

}  // namespace ov
