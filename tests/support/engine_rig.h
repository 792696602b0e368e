#pragma once
// A prepared engine behind the ov_ API, with helpers to set parameters by identifier, render
// blocks and look at the voices and the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/voice.h"

namespace ovtest {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 64;

class Rig {
public:
    explicit Rig(double rate = kRate) : handle_(ov_create(rate), &ov_destroy) {}

    OvEngine* api() { return handle_.get(); }
    ov::Engine& engine() { return *reinterpret_cast<ov::Engine*>(handle_.get()); }
    ::Params& params() { return engine().params(); }

    int32_t index(const char* id) {
        const int32_t i = engine().findParam(id);
        EXPECT_GE(i, 0) << id;
        return i;
    }
    float get(const char* id) { return params().get(index(id)); }
    Rig& set(const char* id, float value) {
        ov_set_param(api(), index(id), value);
        return *this;
    }
    float def(const char* id) { return params().spec(index(id)).def; }

    // Renders one block (mono), which runs the block preparation: migrations and pulls.
    std::vector<float> render(int32_t n = kBlock) {
        std::vector<float> out(static_cast<size_t>(n));
        ov_render_io(api(), nullptr, out.data(), n);
        return out;
    }
    std::vector<float> renderSeconds(double seconds) {
        return render(static_cast<int32_t>(seconds * kRate));
    }

    int32_t voiceCount() { return engine().synth().voiceCount(); }
    ov::Voice& voice(int32_t i) { return engine().synth().voice(i); }

private:
    std::unique_ptr<OvEngine, void (*)(OvEngine*)> handle_;
};

// Zero-crossing frequency estimate over the second half of a signal (upward crossings with
// linear interpolation).
inline double measureHz(const std::vector<float>& x, double rate, size_t from = 0) {
    double first = -1.0, last = -1.0;
    int32_t crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i) {
        if (x[i - 1] <= 0.0f && x[i] > 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * rate / (last - first);
}

inline double rmsDb(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

}  // namespace ovtest
