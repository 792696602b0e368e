// orvane_phrases: renders a fixed set of short phrases through the engine (each a patch, a
// quality tier and a run of notes at 48 kHz, stereo) and writes them as one raw float32 file,
// or compares a fresh render against such a file. A change that should not alter the sound
// must compare identical; one that changes the arithmetic is judged by the largest sample
// difference relative to the phrase's peak, in dB.
//
//   orvane_phrases --write FILE      render and store
//   orvane_phrases --compare FILE    render and print, per phrase, "identical" or the
//                                    largest difference in dB below the phrase's peak
//                                    (exit 1 when a phrase is missing or lengths differ)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/mod_routing.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 300;  // 1.6 s

struct Setting {
    const char* id;
    float value;
};

struct Route {
    int32_t source;
    int32_t destination;
    float depth;
};

enum class Notes { kChords, kPad32, kLowNote };

struct Phrase {
    const char* name;
    int32_t quality;  // render tier 0..4
    Notes notes;
    std::vector<Setting> settings;
    std::vector<Route> routes;
};

const std::vector<Phrase>& phrases() {
    static const std::vector<Phrase> list = {
        {"default_eco", 0, Notes::kChords, {}, {}},
        {"default_studio", 2, Notes::kChords, {}, {}},
        {"default_master", 4, Notes::kChords, {}, {}},
        {"drift_studio", 2, Notes::kChords, {{"slop", 25.0f}, {"filter_drift", 0.8f}, {"lfo_drift", 1.0f}}, {}},
        {"hot_ladder_studio", 2, Notes::kLowNote, {{"reso", 4.1f}, {"drive", 8.0f}, {"cutoff", 300.0f}}, {}},
        {"thick_ladder_studio", 2, Notes::kChords, {{"reso", 3.0f}, {"drive", 2.0f}, {"filter_thickness", 0.6f}}, {}},
        {"routes_studio",
         2,
         Notes::kChords,
         {{"lfo_rate", 5.0f}},
         {{ov::kSrcLfo1, ov::kDestCutoff, 1.5f},
          {ov::kSrcEnv2, ov::kDestResonance, 2.0f},
          {ov::kSrcLfo1, ov::kDestOsc1Pitch, 0.3f},
          {ov::kSrcVelocity, ov::kDestAmpLevel, -0.5f}}},
        {"pad32_studio", 2, Notes::kPad32, {{"poly", 32.0f}}, {}},
        {"pad32_eco", 0, Notes::kPad32, {{"poly", 32.0f}}, {}},
        {"svf_studio", 2, Notes::kChords, {{"filter_model", 3.0f}, {"reso", 2.0f}}, {}},
        // The feedback loop through each of its four saturation curves, driven into the curve.
        {"feedback_tape_studio", 2, Notes::kChords, {{"feedback", 0.9f}, {"feedback_sat", 1.0f}}, {}},
        {"feedback_tube_studio", 2, Notes::kChords, {{"feedback", 0.9f}, {"feedback_sat", 2.0f}}, {}},
        {"feedback_diode_studio", 2, Notes::kChords, {{"feedback", 0.9f}, {"feedback_sat", 3.0f}}, {}},
        {"feedback_fold_studio", 2, Notes::kLowNote, {{"feedback", 1.0f}, {"feedback_sat", 4.0f}}, {}},
    };
    return list;
}

std::vector<float> render(const Phrase& p) {
    OvEngine* e = ov_create(kRate);
    ov_set_render_threads(e, 0);
    auto& engine = *reinterpret_cast<ov::Engine*>(e);
    auto set = [&](const char* id, float value) {
        const int32_t index = engine.findParam(id);
        if (index < 0) {
            std::fprintf(stderr, "orvane_phrases: no parameter \"%s\"\n", id);
            std::exit(2);
        }
        ov_set_param(e, index, value);
    };
    set("render_quality", static_cast<float>(p.quality));
    for (const Setting& s : p.settings) set(s.id, s.value);
    for (size_t k = 0; k < p.routes.size(); ++k) {
        const std::string depth = "mod" + std::to_string(k + 1) + "_depth";
        ov_set_mod_route(e, static_cast<int32_t>(k), p.routes[k].source, p.routes[k].destination);
        set(depth.c_str(), p.routes[k].depth);
    }
    std::vector<float> out(static_cast<size_t>(2 * kBlocks * kBlock));
    std::vector<float> l(kBlock), r(kBlock);
    for (int32_t b = 0; b < kBlocks; ++b) {
        // Notes at block starts: chords of four every 0.4 s (each held 0.3 s), a pad of 32 keys
        // struck one per block, or one low note held.
        if (p.notes == Notes::kChords) {
            const int32_t period = 75, held = 56;
            const int32_t k = b / period, phase = b % period;
            const int32_t chord[4] = {48, 55, 60, 64};
            if (phase == 0)
                for (int32_t n : chord) ov_note_on(e, n + 2 * (k % 4), 0.6f + 0.1f * static_cast<float>(k % 3), 0);
            if (phase == held)
                for (int32_t n : chord) ov_note_off(e, n + 2 * (k % 4), 0);
        } else if (p.notes == Notes::kPad32) {
            if (b < 32) ov_note_on(e, 40 + b, 0.8f, 0);
            if (b == 250)
                for (int32_t n = 0; n < 32; ++n) ov_note_off(e, 40 + n, 0);
        } else if (b == 0) {
            ov_note_on(e, 36, 1.0f, 0);
        } else if (b == 250) {
            ov_note_off(e, 36, 0);
        }
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        for (int32_t i = 0; i < kBlock; ++i) {
            out[static_cast<size_t>(2 * (b * kBlock + i))] = l[static_cast<size_t>(i)];
            out[static_cast<size_t>(2 * (b * kBlock + i) + 1)] = r[static_cast<size_t>(i)];
        }
    }
    ov_destroy(e);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--compare") != 0)) {
        std::fprintf(stderr, "usage: %s --write FILE | --compare FILE\n", argv[0]);
        return 2;
    }
    const bool write = std::strcmp(argv[1], "--write") == 0;
    const size_t length = static_cast<size_t>(2 * kBlocks * kBlock);
    std::vector<float> stored;
    if (!write) {
        FILE* f = std::fopen(argv[2], "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "orvane_phrases: cannot read %s\n", argv[2]);
            return 1;
        }
        stored.resize(length * phrases().size());
        const size_t got = std::fread(stored.data(), sizeof(float), stored.size(), f);
        std::fclose(f);
        if (got != stored.size()) {
            std::fprintf(stderr, "orvane_phrases: %s holds %zu samples, expected %zu\n", argv[2], got, stored.size());
            return 1;
        }
    }
    std::vector<float> all;
    double worstDb = -1000.0;
    for (size_t k = 0; k < phrases().size(); ++k) {
        const Phrase& p = phrases()[k];
        const std::vector<float> y = render(p);
        if (write) {
            all.insert(all.end(), y.begin(), y.end());
            continue;
        }
        const float* ref = stored.data() + k * length;
        double peak = 0.0, diff = 0.0;
        bool identical = true;
        for (size_t i = 0; i < length; ++i) {
            peak = std::max(peak, std::fabs(static_cast<double>(ref[i])));
            diff = std::max(diff, std::fabs(static_cast<double>(y[i]) - ref[i]));
            if (std::memcmp(&y[i], &ref[i], sizeof(float)) != 0) identical = false;
        }
        if (identical) {
            std::printf("%-22s identical (peak %.4f)\n", p.name, peak);
        } else {
            const double db = 20.0 * std::log10(std::max(diff, 1e-30) / std::max(peak, 1e-30));
            worstDb = std::max(worstDb, db);
            std::printf("%-22s largest difference %.1f dB below peak (peak %.4f, difference %.3g)\n", p.name, -db,
                        peak, diff);
        }
    }
    if (write) {
        FILE* f = std::fopen(argv[2], "wb");
        if (f == nullptr || std::fwrite(all.data(), sizeof(float), all.size(), f) != all.size()) {
            std::fprintf(stderr, "orvane_phrases: cannot write %s\n", argv[2]);
            return 1;
        }
        std::fclose(f);
        std::printf("wrote %zu phrases to %s\n", phrases().size(), argv[2]);
    } else if (worstDb > -1000.0) {
        std::printf("worst: %.1f dB below peak\n", -worstDb);
    }
    return 0;
}
