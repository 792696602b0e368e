// orvane_torture: a seeded torture run of the engine through its C API, as a
// host, an automation lane and a careless user would drive it at once.
//
//   orvane_torture [--seed S] [--rounds N] [--steps M] [--max-block B]
//
// Each round makes an engine at a rate of its own (common rates, odd ones, the
// extremes), with the output clip on or off, and takes M random steps: a
// parameter set to anything (NaN, infinities, huge, negative, in range, on
// indices past either end), routes set and cleared (sources and destinations
// in and out of range), notes on and off, controllers, bend and pressure on
// any channel with any value, tuning texts (scales, keyboard maps, tuning
// files, damaged ones, tables with NaN and zero), tempos, a re-prepare at
// another rate, and blocks of 1 to B samples (mono or stereo, with or without
// an input). After every block the output must be finite and bounded: at
// most 1.0 with the output clip on (its ceiling); with it off, at most
// kUnitSourceBound (+40 dB) times the output gains the round has raised (see
// unclippedBound). Half the unclipped rounds keep those gains at or below
// unity, so +40 dB holds over the whole round there. At the end of a round the pedal goes up and every
// channel gets all-notes-off: within kReleaseSeconds of rendering no voice
// may sound; then all-sound-off must silence the voices within one block.
//
// Beside that sequence, each round draws from a generator of its own (so
// every seed keeps the steps above) whether it also plays three episodes:
// odd rates (a create or re-prepare at a rate a host should never report: 0,
// negative, NaN, infinite, tiny, enormous), a second engine (made, moved
// between rates, played and destroyed between the first engine's blocks:
// process-wide tables are shared between engines and freed when no engine
// holds them), and an editor (a reader thread measuring both filter curves
// and reading the meters, snapshots and peaks while the engine renders, held
// off only while the engine is prepared or destroyed, as the processor's lock
// does).
//
// Round r uses seed S + r, so a failure names the seed that replays it
// alone. Prints one line per failure and a summary; exit status 0 when the
// run is clean, 1 on a failure, 2 on a usage error. The short pass in the
// test suite runs under the sanitizers; a long pass by hand:
//   orvane_torture --seed 1 --rounds 400 --steps 2000
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ov_api.h"

namespace {

constexpr float kClippedBound = 1.0f;
constexpr double kReleaseSeconds = 10.0;

// The bound with the output clip off. Every source the engine has is at most
// unit level (oscillators, noise, the torture's input before the external
// gain); kUnitSourceBound (+40 dB) is what the voices, their filters and
// shapers, a full chord and the effects may make of unit sources while the
// plain output gains below stay at unity (over 109 such rounds of 400 and
// 1500 steps with the clip off the largest sample was 1.98: the bus headroom
// of -14 dB sits in front of the output). Those gains are linear and sit
// after the rest (the external gain before it), so they multiply it: the bound
// is kUnitSourceBound times, for each stage, the largest gain over unity it
// has had in the round (the delay's and the reverb's tails keep a louder
// past). The design allows all of them at once, in series at one frequency
// +48 dB external gain, +14 dB volume, x4 effects output, x2 VCA volume, +24
// dB wah input and level each, +24 dB compressor makeup and band gain, x8 amp
// level, x4 cabinet level, +15 dB EQ, +12 dB stomp output, fat output and
// reverb wet gain: over +200 dB, so no fixed bound both holds and still
// catches a spike. A stage counts as raised from a write (an infinite or NaN
// value counts as its top) or from a route to its modulation destination (a
// route's depth can take it to its top).
struct GainStage {
    const char* id;
    float unity;  // the stage's neutral value: 0 dB, or the default of a linear gain
    float top;    // the top of its range
    bool decibels;
    int destination;  // the modulation destination that moves it, -1 for none
};
constexpr GainStage kGainStages[] = {
    {"ext_gain", 0.0f, 48.0f, true, -1},
    {"volume", 1.0f, 5.011878f, false, -1},
    {"fx_out", 1.0f, 4.0f, false, 57},
    {"outa_level", 1.0f, 2.0f, false, -1},
    {"outb_level", 1.0f, 2.0f, false, 194},
    {"wah_input", 0.0f, 24.0f, true, 209},
    {"wah_level", 0.0f, 24.0f, true, 125},
    {"comp_makeup", 0.0f, 24.0f, true, 100},
    {"comp_mb_low", 0.0f, 24.0f, true, 102},
    {"comp_mb_mid", 0.0f, 24.0f, true, 103},
    {"comp_mb_high", 0.0f, 24.0f, true, 104},
    {"amp_level", 1.0f, 8.0f, false, 45},
    {"cab_level", 1.0f, 4.0f, false, 92},
    {"eq_low_gain", 0.0f, 15.0f, true, 77},
    {"eq_mid_gain", 0.0f, 15.0f, true, 79},
    {"eq_high_gain", 0.0f, 15.0f, true, 82},
    {"stomp_input", 0.0f, 24.0f, true, 83},
    {"stomp_output", 0.0f, 12.0f, true, 86},
    {"fat_out", 0.0f, 12.0f, true, -1},
    {"tape_drive", 1.0f, 6.0f, false, 113},
    {"plate_velm_drive", 0.0f, 24.0f, true, 128},
    {"plate_velm_wet_gain", 0.0f, 12.0f, true, 151},
};
constexpr float kUnitSourceBound = 100.0f;

// The gain over unity a stage set to `value` gives (at least 1).
double gainOverUnity(const GainStage& g, float value) {
    const float v = std::isnan(value) ? g.top : std::min(value, g.top);
    const double gain = g.decibels ? std::pow(10.0, (v - g.unity) / 20.0) : v / g.unity;
    return std::max(1.0, gain);
}

struct Options {
    uint32_t seed = 1;
    int rounds = 20;
    int steps = 400;
    int maxBlock = 8192;
};

class Round {
public:
    // Whether the output gains stay at unity comes from a generator of its own,
    // so every seed keeps the step sequence it has always had.
    Round(uint32_t seed, const Options& o)
        : seed_(seed), options_(o), random_(seed), plainGains_(std::mt19937(seed ^ 0x9e3779b9u)() % 2 == 0),
          episodes_(seed ^ 0x51ed270bu) {
        oddRates_ = episodeCoin(0.5);
        secondEngine_ = episodeCoin(0.5);
        editor_ = episodeCoin(0.5);
    }

    bool oddRates() const { return oddRates_; }
    bool secondEngine() const { return secondEngine_; }
    bool editor() const { return editor_; }

    // False on the first failure, printed.
    bool run() {
        rate_ = pickRate();
        engine_ = ov_create(rate_);
        if (engine_ == nullptr) return fail("ov_create returned null");
        clip_ = coin(0.5);
        ov_set_output_clip(engine_, clip_ ? 1 : 0);
        ids_ = paramIds(ov_params_json(engine_));
        paramCount_ = static_cast<int>(ids_.size());
        if (paramCount_ <= 0) return fail("the registry lists no parameters");
        stageOf_.assign(ids_.size(), -1);
        for (size_t k = 0; k < std::size(kGainStages); ++k) {
            const auto at = std::find(ids_.begin(), ids_.end(), kGainStages[k].id);
            if (at == ids_.end()) return fail(("the registry lacks the output gain " + std::string(kGainStages[k].id)).c_str());
            stageOf_[static_cast<size_t>(at - ids_.begin())] = static_cast<int>(k);
        }
        raised_.fill(1.0);
        input_.assign(static_cast<size_t>(options_.maxBlock), 0.0f);
        left_.assign(static_cast<size_t>(options_.maxBlock), 0.0f);
        right_.assign(static_cast<size_t>(options_.maxBlock), 0.0f);
        // The episodes with other rates start, now and then, from a patch that
        // reads the tables built per rate: a wavetable into a calibrated filter.
        if ((oddRates_ || secondEngine_) && episodeCoin(0.5)) {
            ov_set_param(engine_, indexOf("osc1_model"), 1.0f);
            ov_set_param(engine_, indexOf("filter_model"), static_cast<float>(episodeBetween(0, 13)));
        }
        if (editor_) startEditor();
        bool ok = true;
        for (step_ = 0; step_ < options_.steps && ok; ++step_) ok = randomStep() && otherEngineStep();
        ok = ok && allNotesOff();
        ok = stopEditor() && ok;
        ov_destroy(engine_);
        ov_destroy(other_);
        return ok;
    }

private:
    bool coin(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    bool episodeCoin(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(episodes_) < p; }
    int episodeBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(episodes_); }

    double pickRate() {
        static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0, 44100.5, 88200.0};
        const double rate = kRates[between(0, static_cast<int>(std::size(kRates)) - 1)];
        return oddRates_ && episodeCoin(0.3) ? oddRate() : rate;
    }

    // A rate no host should report; the engine runs at a stand-in and must hold its tables.
    double oddRate() {
        static constexpr double kOdd[] = {0.0,    -1.0,   std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          1e-300, 4000.0, 1e300};
        return kOdd[episodeBetween(0, static_cast<int>(std::size(kOdd)) - 1)];
    }

    // The longest the engine may run per second of host time for any rate it
    // is given: the top of the range it brings rates into.
    static double releaseRate(double rate) {
        constexpr double kTopRate = 768000.0;
        return rate > 0.0 && rate <= kTopRate ? std::max(rate, 8000.0) : kTopRate;
    }

    // The editor is held off while the engine is prepared or destroyed, as the
    // processor's lock does: holdEditor waits for the read in progress to end.
    void holdEditor() {
        std::unique_lock<std::mutex> lock(editorLock_);
        editorHeld_ = true;
        editorIdle_.wait(lock, [this] { return !editorReading_; });
    }

    void releaseEditor() {
        {
            const std::lock_guard<std::mutex> lock(editorLock_);
            editorHeld_ = false;
        }
        editorIdle_.notify_all();
    }

    void prepare(double rate) {
        holdEditor();
        ov_prepare(engine_, rate);
        releaseEditor();
    }

    // The second engine's step, between the first engine's: made at a rate of
    // its own, moved to another, played, destroyed. Tables are process-wide.
    bool otherEngineStep() {
        if (!secondEngine_ || !episodeCoin(0.05)) return true;
        static constexpr double kRates[] = {44100.0, 22050.0, 32000.0, 11025.0, 16000.0, 48000.0, 96000.0};
        auto rate = [&] {
            return oddRates_ && episodeCoin(0.3) ? oddRate()
                                                 : kRates[episodeBetween(0, static_cast<int>(std::size(kRates)) - 1)];
        };
        if (other_ == nullptr) {
            other_ = ov_create(rate());
            if (other_ == nullptr) return fail("ov_create returned null for the second engine");
            ov_set_param(other_, indexOf("osc1_model"), static_cast<float>(episodeBetween(0, 1)));  // VA or WAVETABLE
            ov_note_on(other_, 48 + episodeBetween(0, 24), 0.8f, 0);
            return true;
        }
        switch (episodeBetween(0, 3)) {
            case 0: ov_prepare(other_, rate()); break;
            case 1: {
                ov_note_on(other_, 48 + episodeBetween(0, 24), 0.8f, 0);
                ov_render_io_stereo(other_, nullptr, left_.data(), right_.data(), std::min(512, options_.maxBlock));
                for (int i = 0; i < std::min(512, options_.maxBlock); ++i)
                    if (!std::isfinite(left_[static_cast<size_t>(i)]) || !std::isfinite(right_[static_cast<size_t>(i)]))
                        return fail("a sample of the second engine is not finite", i, left_[static_cast<size_t>(i)]);
                break;
            }
            default:
                ov_destroy(other_);
                other_ = nullptr;
                break;
        }
        return true;
    }

    // The editor: both filter curves, the meters, the snapshots and the peaks,
    // read on a thread of its own while the engine renders and takes settings.
    void startEditor() {
        editorRunning_ = true;
        editorThread_ = std::thread([this] {
            std::vector<float> db(static_cast<size_t>(ov_filter_response_points()));
            std::vector<float> frame(static_cast<size_t>(std::max({ov_fx_meters_size(), ov_mod_snapshot_size(),
                                                                      ov_arp_state_size(), 4})));
            float info[10];
            for (int k = 0;; ++k) {
                {
                    std::unique_lock<std::mutex> lock(editorLock_);
                    editorIdle_.wait(lock, [this] { return !editorHeld_ || !editorRunning_; });
                    if (!editorRunning_) return;
                    editorReading_ = true;
                }
                const int n = ov_filter_response_ex(engine_, k % 2, db.data(), static_cast<int>(db.size()), info, 10);
                bool ok = (n == 0 || n == static_cast<int>(db.size())) && info[0] == 10.0f && info[3] > 0.0f &&
                          std::isfinite(info[3]);
                for (int i = 0; i < n; ++i) ok = ok && std::isfinite(db[static_cast<size_t>(i)]);
                const int meters = ov_fx_meters(engine_, frame.data(), static_cast<int>(frame.size()));
                const int snapshot = ov_mod_snapshot(engine_, frame.data(), static_cast<int>(frame.size()));
                ok = ok && meters == ov_fx_meters_size() && snapshot == ov_mod_snapshot_size();
                ok = ok && ov_arp_state(engine_, frame.data(), static_cast<int>(frame.size())) == ov_arp_state_size();
                ok = ok && ov_output_peaks(engine_, frame.data(), 4) == 4;
                for (int i = 0; i < 4; ++i) ok = ok && std::isfinite(frame[static_cast<size_t>(i)]);
                if (!ok) ++editorFaults_;
                {
                    const std::lock_guard<std::mutex> lock(editorLock_);
                    editorReading_ = false;
                }
                editorIdle_.notify_all();
            }
        });
    }

    bool stopEditor() {
        if (!editorThread_.joinable()) return true;
        {
            const std::lock_guard<std::mutex> lock(editorLock_);
            editorRunning_ = false;
        }
        editorIdle_.notify_all();
        editorThread_.join();
        if (editorFaults_ > 0) return fail("the editor read a bad filter curve, frame or peak", editorFaults_, 0.0f);
        return true;
    }

    float anyValue() {
        switch (between(0, 9)) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return coin(0.5) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            case 2: return static_cast<float>(coin(0.5) ? 1e30 : -1e30);
            case 3: return static_cast<float>(real(-100.0, 100.0));
            case 4: return static_cast<float>(between(-2, 40));
            case 5: return static_cast<float>(real(0.0, 20000.0));
            case 6: return std::numeric_limits<float>::denorm_min();
            default: return static_cast<float>(real(0.0, 1.0));
        }
    }

    // The registry's ids in index order, from its JSON ("id":"..." once per parameter).
    static std::vector<std::string> paramIds(const char* json) {
        std::vector<std::string> ids;
        const std::string text = json;
        for (size_t at = 0; (at = text.find("\"id\":\"", at)) != std::string::npos;) {
            at += 6;
            const size_t end = text.find('"', at);
            if (end == std::string::npos) break;
            ids.push_back(text.substr(at, end - at));
            at = end;
        }
        return ids;
    }

    int indexOf(const char* id) const {
        const auto at = std::find(ids_.begin(), ids_.end(), id);
        return at == ids_.end() ? -1 : static_cast<int>(at - ids_.begin());
    }

    void setById(const char* id, float value) {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] == id) ov_set_param(engine_, static_cast<int32_t>(i), value);
    }

    bool randomStep() {
        const int what = between(0, 99);
        if (what < 30) {
            // Automation: a handful of parameters, now and then past either end.
            for (int k = between(1, 8); k > 0; --k) {
                const int index = coin(0.03) ? (coin(0.5) ? -1 - between(0, 5) : paramCount_ + between(0, 5))
                                             : between(0, paramCount_ - 1);
                setParam(index, anyValue());
            }
        } else if (what < 36) {
            const int slot = between(-2, 70), source = between(-5, 80), destination = between(-5, 300);
            routeTo(destination);
            if (!plainGains_ || !movesAGain(destination)) ov_set_mod_route(engine_, slot, source, destination);
        } else if (what < 38) {
            ov_clear_mod_route(engine_, between(-2, 70));
        } else if (what < 52) {
            const int note = between(-3, 130), channel = between(-1, 17);
            if (coin(0.6)) {
                const float velocity = coin(0.1) ? anyValue() : static_cast<float>(real(0.0, 1.0));
                ov_note_on(engine_, note, velocity, channel);
            } else {
                ov_note_off(engine_, note, channel);
            }
        } else if (what < 60) {
            const int channel = between(-1, 17);
            switch (between(0, 3)) {
                case 0: ov_midi_cc(engine_, channel, between(-1, 130), between(-5, 140)); break;
                case 1: ov_midi_pitch_bend(engine_, channel, between(-100, 17000)); break;
                case 2: ov_midi_channel_pressure(engine_, channel, between(-5, 140)); break;
                default: ov_midi_poly_pressure(engine_, channel, between(-3, 130), between(-5, 140)); break;
            }
        } else if (what < 63) {
            tuning();
        } else if (what < 65) {
            const double tempos[] = {120.0, 0.0, -5.0, 1e9, std::numeric_limits<double>::quiet_NaN(), real(20.0, 300.0)};
            ov_set_tempo(engine_, tempos[between(0, 5)]);
        } else if (what < 66) {
            rate_ = pickRate();
            prepare(rate_);
        } else {
            return render(between(1, coin(0.8) ? std::min(512, options_.maxBlock) : options_.maxBlock));
        }
        return true;
    }

    // A write, and what it does to the output gains: a plain round keeps them at
    // or below unity (the write is brought down to it), any other round
    // remembers the largest gain each has had.
    void setParam(int index, float value) {
        const int stage = index >= 0 && index < paramCount_ ? stageOf_[static_cast<size_t>(index)] : -1;
        if (stage >= 0) {
            const GainStage& g = kGainStages[stage];
            if (plainGains_) value = std::isnan(value) ? g.unity : std::min(value, g.unity);
            raised_[static_cast<size_t>(stage)] = std::max(raised_[static_cast<size_t>(stage)], gainOverUnity(g, value));
        }
        ov_set_param(engine_, index, value);
    }

    static bool moves(const GainStage& g, int destination) { return destination >= 0 && g.destination == destination; }

    static bool movesAGain(int destination) {
        return std::any_of(std::begin(kGainStages), std::end(kGainStages),
                           [destination](const GainStage& g) { return moves(g, destination); });
    }

    void routeTo(int destination) {
        if (plainGains_) return;
        for (size_t k = 0; k < std::size(kGainStages); ++k)
            if (moves(kGainStages[k], destination))
                raised_[k] = std::max(raised_[k], gainOverUnity(kGainStages[k], kGainStages[k].top));
    }

    double unclippedBound() const {
        double bound = kUnitSourceBound;
        for (double gain : raised_) bound *= gain;
        return bound;
    }

    void tuning() {
        static const char* const kScales[] = {
            "! a\n19-TET\n19\n!\n" "63.15789\n126.31579\n189.47368\n252.63158\n315.78947\n378.94737\n"
            "442.10526\n505.26316\n568.42105\n631.57895\n694.73684\n757.89474\n821.05263\n884.21053\n"
            "947.36842\n1010.52632\n1073.68421\n1136.84211\n2/1\n",
            "broken\n3\n100.0\nnot a number\n",
            "x\n1\n0/0\n",
            "x\n2\n-1200.0\n1e308\n",
            "",
        };
        static const char* const kMaps[] = {"! map\n12\n0\n127\n60\n69\n440.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
                                            "1\n0\n127\n60\n69\nnan\n1\n0\n", ""};
        static const char* const kTuns[] = {"[Tuning]\nnote 69=6900\n", "[Exact Tuning]\nnote 0=-99999999\n",
                                            "garbage\n[", ""};
        switch (between(0, 3)) {
            case 0: {
                const char* scale = kScales[between(0, 4)];
                const char* map = kMaps[between(0, 2)];
                ov_load_scl(engine_, scale, static_cast<int32_t>(std::strlen(scale)), map,
                            static_cast<int32_t>(std::strlen(map)));
                break;
            }
            case 1: ov_load_tun(engine_, kTuns[between(0, 3)]); break;
            case 2: {
                double table[128];
                for (double& hz : table)
                    hz = coin(0.05) ? (coin(0.5) ? std::numeric_limits<double>::quiet_NaN() : 0.0) : real(1.0, 30000.0);
                ov_set_tuning_table(engine_, table, between(0, 1) == 0 ? 128 : between(-1, 200));
                break;
            }
            default: ov_clear_tuning(engine_); break;
        }
    }

    bool render(int n) {
        const bool withInput = coin(0.3);
        if (withInput)
            for (int i = 0; i < n; ++i) input_[static_cast<size_t>(i)] = static_cast<float>(real(-1.0, 1.0));
        const float* in = withInput ? input_.data() : nullptr;
        const bool stereo = coin(0.7);
        if (stereo)
            ov_render_io_stereo(engine_, in, left_.data(), right_.data(), n);
        else
            ov_render_io(engine_, in, left_.data(), n);
        const double bound = clip_ ? kClippedBound : unclippedBound();
        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            const std::vector<float>& out = c == 0 ? left_ : right_;
            for (int i = 0; i < n; ++i) {
                const float v = out[static_cast<size_t>(i)];
                if (!std::isfinite(v)) return fail("a sample is not finite", i, v);
                if (std::fabs(v) > bound)
                    return fail(clip_ ? "a sample passes the clip's ceiling"
                                      : ("a sample passes the bound of the round's gains, " + std::to_string(bound)).c_str(),
                                i, v);
            }
        }
        return true;
    }

    // With the round's patch, all-notes-off (pedal up first) on every channel
    // starts no voice; once the envelopes get the shortest release, the ANALOG
    // personality, no hold, no loop and no routes (a patch may legitimately ring
    // for minutes), every voice ends within kReleaseSeconds; all-sound-off then
    // leaves none after one block. A SNAP release keeps the length it took at
    // note-off, while an ANALOG one follows the release time at once; a note
    // keeps the time scale its velocity gave it (up to 4^4 x 3 = 768 with the
    // velocity rate and the starved supply at full), so the slowest release left has
    // a 0.77 s time constant and ends within 7.3 s.
    bool allNotesOff() {
        for (int channel = 0; channel < 16; ++channel) {
            ov_midi_cc(engine_, channel, 64, 0);
            ov_midi_cc(engine_, channel, 123, 0);
        }
        const int block = std::min(4096, options_.maxBlock);
        int sounding = ov_active_voices(engine_);
        for (int b = 0; b < 8; ++b) {
            if (!render(block)) return false;
            const int now = ov_active_voices(engine_);
            if (now > sounding) return fail("a voice starts after all-notes-off", now, 0.0f);
            sounding = now;
        }
        for (const char* id : {"env_r", "env2_r", "env3_r"}) setById(id, 0.001f);
        for (const char* id : {"env_personality", "env2_personality", "env3_personality"}) setById(id, 0.0f);
        for (const char* id : {"env_loop", "env2_loop", "env3_loop", "env_hold", "env2_hold", "env3_hold"}) setById(id, 0.0f);
        for (int slot = 0; slot < 64; ++slot) ov_clear_mod_route(engine_, slot);
        const auto blocks = static_cast<int>(kReleaseSeconds * releaseRate(rate_) / block) + 1;
        for (int b = 0; b < blocks && ov_active_voices(engine_) > 0; ++b)
            if (!render(block)) return false;
        if (ov_active_voices(engine_) > 0)
            return fail("voices still sound after all-notes-off and short releases", ov_active_voices(engine_), 0.0f);
        for (int channel = 0; channel < 16; ++channel) ov_midi_cc(engine_, channel, 120, 0);
        return render(block) && (ov_active_voices(engine_) == 0 || fail("voices sound after all-sound-off"));
    }

    bool fail(const char* what, int at = -1, float value = 0.0f) {
        std::printf("FAILED seed %u step %d (rate %g, clip %s): %s", seed_, step_, rate_, clip_ ? "on" : "off", what);
        if (at >= 0) std::printf(" (at %d: %g)", at, static_cast<double>(value));
        std::printf("\n");
        return false;
    }

    uint32_t seed_;
    Options options_;
    std::mt19937 random_;
    bool plainGains_;
    std::mt19937 episodes_;  // the episodes' draws, apart from the step sequence
    bool oddRates_ = false;
    bool secondEngine_ = false;
    bool editor_ = false;
    OvEngine* other_ = nullptr;
    std::thread editorThread_;
    std::mutex editorLock_;  // guards the three flags below
    std::condition_variable editorIdle_;
    bool editorRunning_ = false;
    bool editorHeld_ = false;     // a prepare waits or runs
    bool editorReading_ = false;  // the editor is reading
    int editorFaults_ = 0;        // the editor's thread only, read after it is joined
    std::vector<int> stageOf_;  // parameter index -> output gain stage, -1 for none
    std::array<double, std::size(kGainStages)> raised_{};
    OvEngine* engine_ = nullptr;
    double rate_ = 48000.0;
    bool clip_ = false;
    std::vector<std::string> ids_;
    int paramCount_ = 0;
    int step_ = 0;
    std::vector<float> input_, left_, right_;
};

int usage(const char* why) {
    std::fprintf(stderr, "orvane_torture: %s\nusage: orvane_torture [--seed S] [--rounds N] [--steps M] [--max-block B]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc) return usage("an option needs a value");
        const std::string a = argv[i];
        const long v = std::strtol(argv[++i], nullptr, 10);
        if (a == "--seed") o.seed = static_cast<uint32_t>(v);
        else if (a == "--rounds") o.rounds = static_cast<int>(std::clamp(v, 0L, 1000000L));
        else if (a == "--steps") o.steps = static_cast<int>(std::clamp(v, 0L, 100000000L));
        else if (a == "--max-block") o.maxBlock = static_cast<int>(std::clamp(v, 1L, 8192L));
        else return usage("unknown option");
    }
    int failed = 0, oddRates = 0, secondEngine = 0, editor = 0;
    for (int r = 0; r < o.rounds; ++r) {
        Round round(o.seed + static_cast<uint32_t>(r), o);
        oddRates += round.oddRates() ? 1 : 0;
        secondEngine += round.secondEngine() ? 1 : 0;
        editor += round.editor() ? 1 : 0;
        if (!round.run()) ++failed;
    }
    std::printf("%d rounds of %d steps from seed %u (odd rates in %d, a second engine in %d, an editor in %d): "
                "%d failed\n",
                o.rounds, o.steps, o.seed, oddRates, secondEngine, editor, failed);
    return failed == 0 ? 0 : 1;
}
