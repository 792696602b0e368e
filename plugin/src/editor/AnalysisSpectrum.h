// AnalysisSpectrum: the output spectrum the editor's analysis display shows,
// 128 linearly spaced bands in dB (floor -120) over one 2048-sample window per
// channel.
//
// Each channel's window is multiplied by a Hann window, transformed with the
// framework's 2048-point FFT, and bins 0..1024 are grouped into the bands:
// band k takes bins lo..hi-1, lo = floor(1025 k / 128), hi = max(lo + 1,
// floor(1025 (k + 1) / 128)). A band's value is its largest bin magnitude
// divided by 1024, as 20 log10(max(1e-6, value)); with two channels each band
// keeps the louder one.
//
// Message thread. Cost per channel: one 2048-point real transform and a scan
// of 1025 magnitudes; the buffers are sized once, at construction.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

class AnalysisSpectrum {
public:
    static constexpr int kOrder = 11;
    static constexpr int kWindow = 1 << kOrder;  // 2048 samples
    static constexpr int kBins = kWindow / 2 + 1;  // 0 Hz .. Nyquist
    static constexpr int kBands = 128;
    static constexpr float kFloorDb = -120.0f;

    // 0.5 - 0.5 cos(2 pi i / 2047): the Hann window, symmetric over the
    // 2048 samples, built once and shared.
    static const std::array<float, kWindow>& analysisWindow() {
        static const std::array<float, kWindow> window = [] {
            std::array<float, kWindow> w{};
            for (int i = 0; i < kWindow; ++i)
                w[static_cast<size_t>(i)] =
                    0.5f - 0.5f * std::cos(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) /
                                           static_cast<float>(kWindow - 1));
            return w;
        }();
        return window;
    }

    // Every band back at the floor, before the first channel.
    void clear() { bands_.fill(kFloorDb); }

    // Folds one channel's 2048 samples (oldest first) into the bands.
    void addChannel(const float* samples) {
        const auto& window = analysisWindow();
        for (int i = 0; i < kWindow; ++i)
            buffer_[static_cast<size_t>(i)] = samples[i] * window[static_cast<size_t>(i)];
        std::fill(buffer_.begin() + kWindow, buffer_.end(), 0.0f);
        fft_.performFrequencyOnlyForwardTransform(buffer_.data(), true);
        for (int k = 0; k < kBands; ++k) {
            const int lo = kBins * k / kBands;
            const int hi = std::min(kBins, std::max(lo + 1, kBins * (k + 1) / kBands));
            float peak = 0.0f;
            for (int bin = lo; bin < hi; ++bin) peak = std::max(peak, buffer_[static_cast<size_t>(bin)]);
            const float db = 20.0f * std::log10(std::max(1e-6f, peak / static_cast<float>(kWindow / 2)));
            bands_[static_cast<size_t>(k)] = std::max(bands_[static_cast<size_t>(k)], db);
        }
    }

    const std::array<float, kBands>& bands() const noexcept { return bands_; }

private:
    juce::dsp::FFT fft_{kOrder};
    // The transform works in place and needs twice the window.
    std::array<float, 2 * kWindow> buffer_{};
    std::array<float, kBands> bands_{};
};
