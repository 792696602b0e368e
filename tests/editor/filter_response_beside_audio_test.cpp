// The page's filter-response request, answered by the editor on the message
// thread, while the host's audio thread renders: the page moves the filters'
// parameters (models, cutoffs, resonances, slopes, solvers and the quality
// choices that pick a filter's tier and the engine's rate) round
// after round and asks for both curves, and the audio thread hands each move
// to the engine while the editor measures. The measurement reads the
// registry the audio thread writes (values, and the set stamps that decide
// the filter's quality tier); under the race detector (the test command's
// ThreadSanitizer stage runs this program) an unordered access between the
// two fails the run.
#include "editor_fixture.h"
#include "support/wait_limits.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace filter_response_beside_audio_test {

namespace {

using editortest::EditorTest;

#if defined(__SANITIZE_THREAD__)
constexpr int kRounds = 24;  // each measurement runs some forty times slower there
#else
constexpr int kRounds = 96;
#endif

TEST_F(EditorTest, FilterResponseRequestsWhileTheAudioThreadRendersWithFilterParametersMoving) {
    prepare();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, rounds{0};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        int seen = 0;
        for (int b = 0; !stop.load(); ++b) {
            // A block as each round's moves arrive, so that their hand-over
            // to the engine falls while the editor measures.
            while (b > 0 && rounds.load() == seen && !stop.load()) std::this_thread::yield();
            seen = rounds.load();
            midi.clear();
            if (b % 8 == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 48 + b % 24, juce::uint8{100}), 0);
            if (b % 8 == 4) midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
            buffer.clear();
            processor->processBlock(buffer, midi);
            blocks.fetch_add(1);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ovtest::kEventWaitMs);
    while (blocks.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();

    // The page, meanwhile: each round moves both filters and asks for both
    // curves, without waiting for the audio thread.
    const struct {
        const char* id;
        int steps;
        float first, step;
    } moves[] = {
        {"filter_model", 14, 0.0f, 1.0f},  {"cutoff", 9, 80.0f, 900.0f},     {"reso", 5, 0.0f, 0.5f},
        {"drive", 4, 0.0f, 1.0f},          {"filter_slope", 4, 0.0f, 1.0f},  {"filter1_quality", 6, 0.0f, 1.0f},
        {"filter2_model", 14, 0.0f, 1.0f}, {"cutoff2", 7, 120.0f, 1300.0f}, {"reso2", 5, 0.0f, 0.5f},
        {"filter2_quality", 6, 0.0f, 1.0f}, {"solver", 3, 0.0f, 1.0f},       {"solver2", 3, 0.0f, 1.0f},
        {"render_quality", 5, 0.0f, 1.0f}, {"engine_quality", 2, 0.0f, 1.0f},
    };
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& m : moves)
            event(juce::String(R"({"type":"setParam","id":")") + m.id + R"(","value":)" +
                  juce::String(m.first + m.step * static_cast<float>((round * 5 + 3) % m.steps)) + "}");
        rounds.fetch_add(1);
        event(R"({"type":"filterResponse","slot":1})");
        event(R"({"type":"filterResponse","slot":2})");
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 1) << "the audio thread rendered beside the requests";

    // Every request answered for its slot, with a whole curve of finite
    // values, or (a setting that rings on, which the moves reach now and
    // then) with the measurement's status alone.
    const auto answers = calls("filterResponse");
    ASSERT_EQ(answers.size(), static_cast<size_t>(2 * kRounds));
    int curves = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(static_cast<int>(answers[i]["slot"]), 1 + static_cast<int>(i % 2));
        EXPECT_EQ(answers[i]["status"].size(), 10) << "answer " << i;
        const juce::Array<juce::var>* db = answers[i]["db"].getArray();
        if (db == nullptr) continue;
        ++curves;
        ASSERT_EQ(db->size(), OrvaneAudioProcessor::filterResponsePoints());
        for (const juce::var& v : *db) ASSERT_TRUE(std::isfinite(static_cast<double>(v))) << "answer " << i;
    }
    EXPECT_GT(curves, kRounds / 2);
}

}  // namespace

}  // namespace filter_response_beside_audio_test
