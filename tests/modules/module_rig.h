// Small drivers for the module tests: one sample through a module with a list of inputs, and
// whole runs recorded into a vector. Inputs beyond the list read 0.
#pragma once
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

#include "modules/module.h"

namespace modtest {

inline constexpr double kRate = 48000.0;

inline float step(ov::Module& m, std::initializer_list<float> inputs = {}) {
    float in[16] = {};
    int k = 0;
    for (float x : inputs) in[k++] = x;
    float out[2] = {-99.0f, -99.0f};
    m.process(in, out);
    return out[0];
}

// n samples; input(i, port) gives input `port` of sample i.
inline std::vector<float> render(ov::Module& m, std::size_t n,
                                 const std::function<float(std::size_t, int)>& input = nullptr) {
    std::vector<float> y(n);
    float in[16] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (int p = 0; p < m.numInputs(); ++p) in[p] = input ? input(i, p) : 0.0f;
        float out[2] = {};
        m.process(in, out);
        y[i] = out[0];
    }
    return y;
}

inline bool allFinite(const std::vector<float>& y) {
    for (float v : y)
        if (!std::isfinite(v)) return false;
    return true;
}

inline float maxAbs(const std::vector<float>& y, std::size_t first = 0) {
    float m = 0.0f;
    for (std::size_t i = first; i < y.size(); ++i) m = std::fmax(m, std::fabs(y[i]));
    return m;
}

}  // namespace modtest
