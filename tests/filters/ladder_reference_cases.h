#pragma once
// Reference renders of the ladder: a table of settings and stimuli, the stimuli themselves and
// the render, shared by the generator tool (tools/ladder_reference) and the test that compares
// the current ladder against the stored renders. The stimuli use integer and plain float
// arithmetic only (no libm), so they are the same wherever the test runs.
//
// Stored file (little-endian): "OVLADREF", u32 version, u32 case count, u32 samples per case,
// then case count x samples float32 outputs in table order.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filters/ladder_filter.h"

namespace ladder_reference {

inline constexpr char kMagic[8] = {'O', 'V', 'L', 'A', 'D', 'R', 'E', 'F'};
inline constexpr uint32_t kVersion = 1;
inline constexpr int kSamples = 3000;
inline constexpr const char* kFileName = "ladder_reference.f32";

enum class Input {
    kSaws,     // two naive saws a fifth apart, peak 0.8
    kNoise,    // uniform white noise, peak 0.5
    kHot,      // the saws at 3x (deep into the tanh)
    kImpulse,  // one sample of 1, then silence (ring-out, self-oscillation build-up)
};

enum class Offset {
    kFixed,     // no offset
    kEnvelope,  // a filter envelope: fast attack to +3 octaves, decay to +1, moving every sample
    kSweep,     // triangle, +-2 octaves, period 2400 samples
    kJitter,    // random walk of 2e-5-octave steps (under the quality-1 hysteresis)
};

struct Case {
    const char* name;
    double rate;
    int32_t quality;
    double cutoffHz;
    float resonance;
    float drive;
    float thickness;
    int32_t poles;
    bool highpass;
    bool bandpass;
    Input input;
    Offset offset;
};

// clang-format off
inline const Case kCases[] = {
    // name                      rate   q  cutoff  res   drive thick poles hp     bp     input           offset
    {"default_patch_q2",        96000, 2,   800, 0.6f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"default_patch_q0",        96000, 0,   800, 0.6f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"default_patch_q1",        96000, 1,   800, 0.6f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"default_patch_q3",        96000, 3,   800, 0.6f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"default_patch_q4",        96000, 4,   800, 0.6f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"jitter_q1",               96000, 1,  1500, 2.0f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kJitter},
    {"jitter_q2",               96000, 2,  1500, 2.0f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kJitter},
    {"grid_drive4_sweep",       96000, 2,  1200, 3.0f,  4.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kSweep},
    {"soft_drive_noise",        96000, 2,  2500, 2.0f,  0.5f, 0.0f, 4, false, false, Input::kNoise,   Offset::kSweep},
    {"self_osc_q2",             96000, 2,  1000, 4.2f,  1.0f, 0.0f, 4, false, false, Input::kImpulse, Offset::kFixed},
    {"self_osc_q0",             96000, 0,  1000, 4.2f,  1.0f, 0.0f, 4, false, false, Input::kImpulse, Offset::kFixed},
    {"edge_48k_envelope",       48000, 2,   600, 4.0f,  1.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"self_osc_48k_q3",         48000, 3,  3000, 4.2f,  1.0f, 0.0f, 4, false, false, Input::kImpulse, Offset::kFixed},
    {"q4_44k_drive2_sweep",     44100, 4,  2000, 3.5f,  2.0f, 0.0f, 4, false, false, Input::kSaws,    Offset::kSweep},
    {"thick_envelope",          96000, 2,   700, 3.0f,  1.0f, 0.8f, 4, false, false, Input::kSaws,    Offset::kEnvelope},
    {"thick_self_osc_q3_noise", 96000, 3,   900, 4.2f,  1.0f, 1.0f, 4, false, false, Input::kNoise,   Offset::kSweep},
    {"thick_grid_q1",           96000, 1,   400, 2.5f,  3.0f, 0.5f, 4, false, false, Input::kSaws,    Offset::kJitter},
    {"lp1",                     96000, 2,  1000, 1.5f,  1.0f, 0.0f, 1, false, false, Input::kNoise,   Offset::kSweep},
    {"lp2",                     96000, 2,  1000, 1.5f,  1.0f, 0.0f, 2, false, false, Input::kSaws,    Offset::kEnvelope},
    {"lp3",                     96000, 2,  1000, 1.5f,  1.0f, 0.0f, 3, false, false, Input::kSaws,    Offset::kSweep},
    {"hp1",                     96000, 2,   500, 1.0f,  1.0f, 0.0f, 1, true,  false, Input::kSaws,    Offset::kEnvelope},
    {"hp2",                     96000, 2,   500, 2.0f,  1.0f, 0.0f, 2, true,  false, Input::kNoise,   Offset::kSweep},
    {"hp3",                     96000, 2,   500, 3.0f,  1.0f, 0.0f, 3, true,  false, Input::kSaws,    Offset::kSweep},
    {"hp4",                     96000, 2,   500, 3.5f,  1.0f, 0.0f, 4, true,  false, Input::kSaws,    Offset::kEnvelope},
    {"bp2",                     96000, 2,  1500, 2.5f,  1.0f, 0.0f, 2, false, true,  Input::kSaws,    Offset::kSweep},
    {"bp4_over_hp",             96000, 2,  1500, 3.5f,  1.0f, 0.0f, 4, true,  true,  Input::kNoise,   Offset::kEnvelope},
    {"hot_drive10",             96000, 2,  1200, 2.0f, 10.0f, 0.0f, 4, false, false, Input::kHot,     Offset::kEnvelope},
    {"hot_q0_drive4",           96000, 0,  1200, 3.0f,  4.0f, 0.0f, 4, false, false, Input::kHot,     Offset::kSweep},
    {"top_clamp",               96000, 2, 20000, 2.0f,  1.0f, 0.0f, 4, false, false, Input::kNoise,   Offset::kSweep},
    {"bottom_clamp",            48000, 2,    20, 1.0f,  1.0f, 0.0f, 4, false, false, Input::kHot,     Offset::kSweep},
};
// clang-format on

inline constexpr int kCaseCount = static_cast<int>(sizeof(kCases) / sizeof(kCases[0]));

inline float inputSample(const Case& c, int n, uint32_t& noise, double& phaseA, double& phaseB) {
    switch (c.input) {
        case Input::kImpulse: return n == 0 ? 1.0f : 0.0f;
        case Input::kNoise: {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return static_cast<float>(static_cast<double>(noise) / 4294967296.0 - 0.5);
        }
        case Input::kSaws:
        case Input::kHot: {
            phaseA += 110.0 / c.rate;
            phaseB += 165.0 / c.rate;
            if (phaseA >= 1.0) phaseA -= 1.0;
            if (phaseB >= 1.0) phaseB -= 1.0;
            const double saws = 0.8 * (phaseA + phaseB - 1.0);
            return static_cast<float>(c.input == Input::kHot ? 3.0 * saws : saws);
        }
    }
    return 0.0f;
}

inline float offsetSample(const Case& c, int n, uint32_t& noise, double& env, double& walk) {
    switch (c.offset) {
        case Offset::kFixed: return 0.0f;
        case Offset::kEnvelope: {
            // Attack for the first 200 samples, then decay toward +1 octave.
            const double target = n < 200 ? 3.2 : 1.0;
            env += (target - env) * (n < 200 ? 0.02 : 0.003);
            return static_cast<float>(env);
        }
        case Offset::kSweep: {
            const int p = n % 2400;
            const double tri = p < 1200 ? p / 600.0 - 1.0 : 3.0 - p / 600.0;
            return static_cast<float>(2.0 * tri);
        }
        case Offset::kJitter: {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            walk += (noise & 1u) != 0 ? 2e-5 : -2e-5;
            return static_cast<float>(walk);
        }
    }
    return 0.0f;
}

// The ladder's output for one case, one value per input sample.
inline std::vector<float> render(const Case& c) {
    ov::Ladder ladder;
    ladder.setQuality(c.quality);
    ladder.prepare(c.rate);
    ladder.setCutoff(c.cutoffHz);
    ladder.setResonance(c.resonance);
    ladder.setDrive(c.drive);
    ladder.setThickness(c.thickness);
    ladder.setPoles(c.poles);
    ladder.setHighpass(c.highpass);
    ladder.setBandpass(c.bandpass);
    uint32_t inputNoise = 0x1234567u, offsetNoise = 0x89abcdefu;
    double phaseA = 0.0, phaseB = 0.25, env = 0.0, walk = 0.0;
    std::vector<float> y(kSamples);
    for (int n = 0; n < kSamples; ++n) {
        const float in[2] = {inputSample(c, n, inputNoise, phaseA, phaseB), offsetSample(c, n, offsetNoise, env, walk)};
        ladder.process(in, &y[static_cast<std::size_t>(n)]);
    }
    return y;
}

// Reads the stored renders; empty when the file is missing or does not match the table.
inline std::vector<float> readReference(const std::string& path) {
    std::vector<float> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    char magic[8];
    uint32_t header[3];
    const bool ok = std::fread(magic, 1, 8, f) == 8 && std::fread(header, 4, 3, f) == 3 &&
                    std::string(magic, 8) == std::string(kMagic, 8) && header[0] == kVersion &&
                    header[1] == static_cast<uint32_t>(kCaseCount) && header[2] == static_cast<uint32_t>(kSamples);
    if (ok) {
        data.resize(static_cast<std::size_t>(kCaseCount) * kSamples);
        if (std::fread(data.data(), sizeof(float), data.size(), f) != data.size()) data.clear();
    }
    std::fclose(f);
    return data;
}

}  // namespace ladder_reference
