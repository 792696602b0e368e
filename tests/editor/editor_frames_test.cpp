// The periodic display frames: which tick carries which frame, their exact
// script texts, and the repeat rule that stops an unchanged frame.
#include "editor/FixedDecimal.h"
#include "editor_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace editor_frames_test {

using editortest::EditorTest;
using editortest::kAnalysisHead;
using editortest::kArpHead;
using editortest::kModHead;

namespace {

// head + the values at 4 decimals joined by "," + "]);".
juce::String frameScript(const juce::String& head, const float* values, int count) {
    std::string text = head.toStdString();
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        orvane::appendFixed(text, values[i], 4);
    }
    return juce::String(text + "]);");
}

juce::String repeated(const juce::String& item, int count) {
    juce::StringArray items;
    for (int i = 0; i < count; ++i) items.add(item);
    return items.joinIntoString(",");
}

}  // namespace

TEST(AppendFixed, WritesExactlyTheDecimalsRoundedHalfUp) {
    struct Case {
        double x;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0.12346, 4, "0.1235"},
        {2.5, 0, "3"},
        {-1.005, 1, "-1.0"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
        {-std::numeric_limits<double>::infinity(), 3, "0"},
        {5e13, 0, "1000000000000"},  // capped at 1e12
        {0.5, 4, "0.5000"},          // trailing zeros stay
        {-0.00001, 4, "-0.0000"},    // the sign survives rounding to zero
        {0.03125, 4, "0.0313"},      // an exact tie goes up
        {0.0, 4, "0.0000"},
        {-7.0, 0, "-7"},
        {123.456, 5, "123.45600"},
        {1.0 / 3.0, 2, "0.33"},
        {-119.995, 2, "-120.00"},
    };
    for (const Case& c : cases) {
        std::string text = "x";
        orvane::appendFixed(text, c.x, c.decimals);
        EXPECT_EQ(text, std::string("x") + c.text) << c.x << " at " << c.decimals;
    }
}

// Which frames each tick sends, in evaluation order ("fx": the effect meters
// in either form; here always the shape, which the page never confirms).
TEST_F(EditorTest, FramesFollowTheTickCountOnlyOnceTheReadyPayloadIsConfirmed) {
    prepare();
    block();
    auto tickFrames = [&] {
        page.clearEvaluations();
        editor->timerCallback();
        juce::StringArray sent;
        for (const auto& e : page.evaluations()) {
            if (e.script.startsWith(kAnalysisHead)) sent.add("analysis");
            if (e.script.startsWith(kModHead)) sent.add("mod");
            if (e.script.startsWith(kArpHead)) sent.add("arp");
            if (editortest::isFxMeters(e.script)) sent.add("fx");
        }
        return sent.joinIntoString(" ");
    };

    // Ticks 0..3 before the confirmation: no page, then a page whose offer
    // is still unanswered. The tick count advances all the same.
    EXPECT_EQ(tickFrames(), "");
    EXPECT_EQ(tickFrames(), "");
    page.finishPageLoad();
    EXPECT_EQ(tickFrames(), "");
    EXPECT_EQ(tickFrames(), "");
    ASSERT_EQ(page.pendingResultCount(), 1);
    page.resolveNext(true);
    ASSERT_TRUE(editor->isReadyDelivered());

    // Tick n: analysis when n is a multiple of 3; the mod frame when n + 1 is
    // even, else the effect meters and then the arp frame.
    const char* expected[] = {
        "fx arp",           // 4
        "mod",              // 5
        "analysis fx arp",  // 6
        "mod",              // 7
        "fx arp",           // 8
        "analysis mod",     // 9
        "fx arp",           // 10
        "mod",              // 11
        "analysis fx arp",  // 12
        "mod",              // 13
        "fx arp",           // 14
        "analysis mod",     // 15
    };
    for (const char* frames : expected) EXPECT_EQ(tickFrames(), frames);
}

TEST_F(EditorTest, WithoutAnEngineOnlyTheAnalysisGoesOutWithAnEmptyScope) {
    page.finishPageLoad();
    editor->timerCallback();  // tick 0: the ready offer
    page.resolveNext(true);
    page.clearEvaluations();
    for (int i = 0; i < 3; ++i) editor->timerCallback();  // ticks 1..3
    ASSERT_EQ(page.evaluations().size(), 2u);  // the held notes, then tick 3's analysis
    EXPECT_EQ(page.evaluations()[1].script,
              kAnalysisHead + "\"scope\":[],\"spectrum\":[" + repeated("-120.00", 128) +
                  "],\"voices\":0,\"lastNote\":-1,\"audioPatchRejected\":0,\"sampleRate\":0});");
    EXPECT_FALSE(page.evaluations()[1].wantsResult);
}

TEST_F(EditorTest, IdleEngineFramesAreExact) {
    prepare();
    block();
    deliverReady();  // tick 0
    for (int i = 0; i < 3; ++i) editor->timerCallback();  // ticks 1..3
    juce::StringArray mod, arp, analysis;
    for (const auto& e : page.evaluations()) {
        // Only the meter shape's result is read (its own tests follow).
        EXPECT_EQ(e.wantsResult, e.script.startsWith(editortest::kFxShapeHead)) << e.script.substring(0, 80);
        if (e.script.startsWith(kModHead)) mod.add(e.script);
        if (e.script.startsWith(kArpHead)) arp.add(e.script);
        if (e.script.startsWith(kAnalysisHead)) analysis.add(e.script);
    }
    // No display voice, nothing routed, every envelope idle.
    ASSERT_EQ(mod.size(), 2);
    EXPECT_EQ(mod[0], kModHead + "-1.0000," + repeated("0.0000", 492) + "]);");
    // Nothing held: the arpeggiator stands with its default settings and
    // both note lists unused.
    const juce::String idleHeader = "20.0000,32.0000,"                   // header size, steps reported
                                    "0.0000,0.0000,0.0000,0.0000,"       // not running, gate shut, no steps or candidates
                                    "-1.0000,0.0000,0.0000,"             // no step, nothing held, nothing fired
                                    "1.0000,0.0000,0.0000,0.0000,"       // one ratchet, the first; pedal up; no rest
                                    "0.8000,0.0000,0.0000,"              // default gate and swing; no phase
                                    "0.0000,16.0000,-1.0000,0.0000,";    // sequencer off, 16 steps, no step, no CV
    ASSERT_EQ(arp.size(), 1);
    EXPECT_EQ(arp[0], kArpHead + idleHeader + repeated("-1.0000", 64) + "]);");
    // Silence after one block: the peaks were read (zero) and the window
    // holds zeros on both channels.
    ASSERT_EQ(analysis.size(), 1);
    EXPECT_EQ(analysis[0], kAnalysisHead + "\"scope\":[[" + repeated("0.0000", 2048) + "],[" +
                               repeated("0.0000", 2048) + "]],\"spectrum\":[" + repeated("-120.00", 128) +
                               "],\"prePeak\":[0.000,0.000],\"voices\":0,\"lastNote\":-1,\"audioPatchRejected\":0,"
                               "\"sampleRate\":48000});");
}

TEST_F(EditorTest, ModFrameOfAHeldNoteWithARouteIsTheEngineFrameAtFourDecimals) {
    prepare();
    event(R"({"type":"setModRoute","slot":0,"source":3,"destination":0})");  // velocity to cutoff
    auto& depth = param("mod1_depth");
    depth.setValueNotifyingHost(depth.convertTo0to1(2.0f));
    event(R"({"type":"noteOn","note":60,"vel":1.0})");
    for (int i = 0; i < 4; ++i) block();
    deliverReady();           // tick 0
    editor->timerCallback();  // tick 1: the mod frame
    juce::StringArray mod;
    for (const auto& e : page.evaluations())
        if (e.script.startsWith(kModHead)) mod.add(e.script);
    ASSERT_EQ(mod.size(), 1);

    constexpr int kSize = 493, kSources = 2, kAmounts = 52, kRouted = 268;
    float frame[kSize];
    ASSERT_EQ(processor->modSnapshot(frame, kSize), kSize);  // the same published record
    EXPECT_EQ(mod[0], frameScript(kModHead, frame, kSize));
    // What it shows: a sounding display voice played at full velocity, whose
    // route moves the cutoff; an oscillator's pitch and the tape delay's mix
    // are reached by nothing.
    EXPECT_GE(frame[0], 0.0f);
    EXPECT_EQ(frame[1], 1.0f);
    EXPECT_EQ(frame[kSources + 3], 1.0f);
    EXPECT_NE(frame[kAmounts + 0], 0.0f);
    EXPECT_EQ(frame[kRouted + 0], 1.0f);
    EXPECT_EQ(frame[kRouted + 12], 0.0f);
    EXPECT_EQ(frame[kRouted + 53], 0.0f);
    EXPECT_TRUE(mod[0].contains(",1.0000,")) << "the velocity, written with its four decimals";
}

TEST_F(EditorTest, ArpFrameOfAHeldChordIsTheEngineFrameAtFourDecimals) {
    prepare();
    param("arp_on").setValueNotifyingHost(1.0f);
    for (const char* note : {"64", "60", "67"}) event(juce::String(R"({"type":"noteOn","note":)") + note + "}");
    for (int i = 0; i < 4; ++i) block();
    deliverReady();                                       // tick 0
    for (int i = 0; i < 2; ++i) editor->timerCallback();  // ticks 1 (mod) and 2 (arp)
    juce::StringArray arp;
    for (const auto& e : page.evaluations())
        if (e.script.startsWith(kArpHead)) arp.add(e.script);
    ASSERT_EQ(arp.size(), 1);

    constexpr int kSize = 84;
    float frame[kSize];
    ASSERT_EQ(processor->arpState(frame, kSize), kSize);
    EXPECT_EQ(arp[0], frameScript(kArpHead, frame, kSize));
    // Header 20 and 32 steps; UP over one octave: three steps of three
    // candidates, the pattern and the held notes both C E G in order.
    EXPECT_TRUE(arp[0].startsWith(kArpHead + "20.0000,32.0000,1.0000,"));
    EXPECT_EQ(frame[4], 3.0f);
    EXPECT_EQ(frame[5], 3.0f);
    EXPECT_EQ(frame[7], 3.0f);
    const juce::String chord = "60.0000,64.0000,67.0000," + repeated("-1.0000", 29);
    EXPECT_TRUE(arp[0].endsWith("," + chord + "," + chord + "]);")) << arp[0];
}

TEST_F(EditorTest, AnUnchangedFrameGoesOut26TimesThenWaitsForAChangeAReloadOrAViewSwitch) {
    prepare();
    block();
    deliverReady();
    auto count = [&](const juce::String& head) {
        int n = 0;
        for (const auto& e : page.evaluations()) n += e.script.startsWith(head) ? 1 : 0;
        return n;
    };
    auto expectEach26 = [&](const char* when) {
        EXPECT_EQ(count(kModHead), 26) << when;
        EXPECT_EQ(count(kArpHead), 26) << when;
        EXPECT_EQ(count(kAnalysisHead), 26) << when;
    };
    // 150 ticks: 75 mod and arp pushes, 50 analysis pushes; nothing renders.
    for (int i = 0; i < 150; ++i) editor->timerCallback();
    expectEach26("idle");
    page.clearEvaluations();
    for (int i = 0; i < 30; ++i) editor->timerCallback();
    EXPECT_EQ(count(kModHead) + count(kArpHead) + count(kAnalysisHead), 0) << "held back";

    // A changed frame goes at once and counts afresh; an unchanged one stays back.
    event(R"({"type":"noteOn","note":60})");
    block();
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ(count(kModHead), 1);
    for (int i = 0; i < 150; ++i) editor->timerCallback();
    EXPECT_EQ(count(kModHead), 26) << "the new mod frame";
    EXPECT_EQ(count(kAnalysisHead), 26) << "the new scope window and counters";

    // Switching the view sends the analysis at once, without the spectrum.
    page.clearEvaluations();
    event(R"({"type":"analysisView","view":"scope"})");
    for (int i = 0; i < 3; ++i) editor->timerCallback();
    ASSERT_EQ(count(kAnalysisHead), 1);
    for (const auto& e : page.evaluations()) {
        if (e.script.startsWith(kAnalysisHead)) {
            EXPECT_FALSE(e.script.contains("spectrum"));
        }
    }

    // A reload: every frame goes out afresh. (The meter shapes sent before it
    // wait for their results too; they no longer count.)
    page.clearEvaluations();
    page.finishPageLoad();
    editor->timerCallback();
    while (page.resolveNext(true)) {
    }
    ASSERT_TRUE(editor->isReadyDelivered());
    EXPECT_FALSE(editor->isShapeConfirmed());
    for (int i = 0; i < 150; ++i) editor->timerCallback();
    expectEach26("after a reload");
}

// The spectrum as an independent double-precision DFT of the same windows.
TEST_F(EditorTest, AnalysisCarriesTheScopeWindowItsSpectrumThePeaksAndTheCounters) {
    prepare();
    event(R"({"type":"noteOn","note":69,"vel":0.8})");
    for (int i = 0; i < 12; ++i) block();  // more than one 2048-sample window
    deliverReady();                        // tick 0
    auto nextAnalysis = [&] {
        page.clearEvaluations();
        for (int i = 0; i < 3; ++i) editor->timerCallback();
        const std::vector<juce::var> found = calls("analysis");
        return found.empty() ? juce::var() : found.back();
    };
    const juce::var first = nextAnalysis();  // tick 3
    ASSERT_TRUE(first.isObject());
    const auto& keys = first.getDynamicObject()->getProperties();
    ASSERT_EQ(keys.size(), 7);
    const char* order[] = {"scope", "spectrum", "prePeak", "voices", "lastNote", "audioPatchRejected", "sampleRate"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(keys.getName(i).toString(), order[i]);

    constexpr int kWindow = 2048;
    std::vector<float> samples(2 * kWindow);
    ASSERT_EQ(processor->outputScope().copyLatest(samples.data(), samples.data() + kWindow), 2);
    ASSERT_EQ(first["scope"].size(), 2);
    double worst = 0.0;
    float loudest = 0.0f;
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(first["scope"][c].size(), kWindow);
        for (int j = 0; j < kWindow; ++j) {
            const float s = samples[static_cast<size_t>(c * kWindow + j)];
            worst = std::max(worst, std::abs(static_cast<double>(first["scope"][c][j]) - s));
            loudest = std::max(loudest, std::abs(s));
        }
    }
    EXPECT_LE(worst, 0.00005 + 1e-9) << "each sample, oldest first, at four decimals";
    ASSERT_GT(loudest, 0.01f) << "the note sounds";

    std::vector<double> expected(128, -120.0);
    std::vector<double> cosTable(kWindow), sinTable(kWindow);
    for (int i = 0; i < kWindow; ++i) {
        cosTable[static_cast<size_t>(i)] = std::cos(2.0 * juce::MathConstants<double>::pi * i / kWindow);
        sinTable[static_cast<size_t>(i)] = std::sin(2.0 * juce::MathConstants<double>::pi * i / kWindow);
    }
    for (int c = 0; c < 2; ++c) {
        std::vector<double> windowed(kWindow);
        for (int i = 0; i < kWindow; ++i)
            windowed[static_cast<size_t>(i)] = samples[static_cast<size_t>(c * kWindow + i)] *
                                               (0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (kWindow - 1)));
        std::vector<double> magnitude(1025);
        for (int k = 0; k < 1025; ++k) {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < kWindow; ++i) {
                const size_t phase = static_cast<size_t>((k * i) % kWindow);
                re += windowed[static_cast<size_t>(i)] * cosTable[phase];
                im -= windowed[static_cast<size_t>(i)] * sinTable[phase];
            }
            magnitude[static_cast<size_t>(k)] = std::hypot(re, im);
        }
        for (int band = 0; band < 128; ++band) {
            const int lo = 1025 * band / 128, hi = std::max(lo + 1, 1025 * (band + 1) / 128);
            double peak = 0.0;
            for (int k = lo; k < hi && k < 1025; ++k) peak = std::max(peak, magnitude[static_cast<size_t>(k)]);
            expected[static_cast<size_t>(band)] =
                std::max(expected[static_cast<size_t>(band)], 20.0 * std::log10(std::max(1e-6, peak / 1024.0)));
        }
    }
    ASSERT_EQ(first["spectrum"].size(), 128);
    int loudBands = 0;
    for (int band = 0; band < 128; ++band) {
        const double got = first["spectrum"][band];
        const double want = expected[static_cast<size_t>(band)];
        if (want > -80.0) {
            ++loudBands;
            EXPECT_NEAR(got, want, 0.02) << "band " << band;
        } else {
            EXPECT_NEAR(got, want, 3.0) << "band " << band;
        }
    }
    EXPECT_GE(loudBands, 3) << "the note's partials stand above the floor";

    EXPECT_GT(static_cast<double>(first["prePeak"][0]), 0.001);
    EXPECT_GT(static_cast<double>(first["prePeak"][1]), 0.001);
    EXPECT_GE(static_cast<int>(first["voices"]), 1);
    EXPECT_EQ(static_cast<int>(first["lastNote"]), 69);
    EXPECT_EQ(static_cast<int>(first["audioPatchRejected"]), 0);

    // Nothing rendered since: the same window goes again (a repeat), and the
    // peaks read back as cleared by the first read.
    const juce::var second = nextAnalysis();  // tick 6
    ASSERT_TRUE(second.isObject());
    EXPECT_EQ(juce::JSON::toString(second["scope"]), juce::JSON::toString(first["scope"]));
    EXPECT_EQ(static_cast<double>(second["prePeak"][0]), 0.0);
    EXPECT_EQ(static_cast<double>(second["prePeak"][1]), 0.0);
}

// The page draws the time base and the frequency axis from the rate the
// samples were rendered at; a host that changes its rate changes the push.
TEST_F(EditorTest, AnalysisNamesTheRateTheOutputWasRenderedAt) {
    for (const double rate : {96000.0, 44100.0}) {
        processor->setRateAndBufferSizeDetails(rate, 256);
        processor->prepareToPlay(rate, 256);
        block();
        if (!editor->isReadyDelivered()) deliverReady();
        page.clearEvaluations();
        for (int i = 0; i < 3; ++i) editor->timerCallback();
        const std::vector<juce::var> found = calls("analysis");
        ASSERT_EQ(found.size(), 1u) << rate;
        EXPECT_EQ(static_cast<double>(found[0]["sampleRate"]), rate);
    }
}

}  // namespace editor_frames_test
