// The effect meter push (its shape form until the page confirms one, then the
// frame form with decimals by region, under the repeat rule) and the answer
// to the page's filter curve request.
#include "editor/FilterResponseAnswer.h"
#include "editor/FixedDecimal.h"
#include "editor/FxMeterScript.h"
#include "editor_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace editor_display_pushes_test {

using editortest::EditorTest;
using editortest::isFxMeters;
using editortest::kFxFrameHead;
using editortest::kFxShapeHead;
using editortest::kFxShapeTail;

namespace {

constexpr int kFrameSize = 1198;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The frame form as the frame's documented layout places its regions: header
// and 11 slot records of 20 at 4 decimals, 12 x 64 packed scope columns at 0,
// 32 spectrum and 32 cabinet dB at 1, 2 x 64 packed feedback columns at 0.
juce::String expectedFrameScript(const std::vector<float>& frame) {
    std::string text = kFxFrameHead.toStdString();
    for (int i = 0; i < kFrameSize; ++i) {
        if (i > 0) text += ',';
        const int decimals = i < 238 ? 4 : i < 1006 ? 0 : i < 1070 ? 1 : 0;
        orvane::appendFixed(text, frame[static_cast<size_t>(i)], decimals);
    }
    return juce::String(text + "]});");
}

// The argument of a shape-form script; void when the script is not one.
juce::var shapeArgument(const juce::String& script) {
    if (!script.startsWith(kFxShapeHead) || !script.endsWith(kFxShapeTail)) return {};
    return juce::JSON::parse(script.substring(kFxShapeHead.length(), script.length() - kFxShapeTail.length()));
}

}  // namespace

TEST(FxMeterRegions, FollowTheFramesOwnHeaderClampedIntoTheFrame) {
    struct Row {
        const char* what;
        int n;
        float header, stride, records, boundaries, columns, signals;  // [0], [1], [2], [10], [11], [17]
        int slotsEnd, scopeEnd, dbEnd;
    };
    const Row rows[] = {
        {"the engine's layout", kFrameSize, 18, 20, 11, 12, 64, 2, 238, 1006, 1070},
        {"a header below 18: no feedback block", kFrameSize, 16, 20, 11, 12, 64, 2, 236, 1004, kFrameSize},
        {"a header below 12: no scope columns", kFrameSize, 11, 20, 11, 12, 64, 2, 231, 231, kFrameSize},
        {"NaN and negative fields read 0", kFrameSize, kNaN, -20, 11, 12, 64, 2, 0, 0, kFrameSize},
        {"counts past the frame stop at its end", kFrameSize, 18, 1e30f, 11, 12, 64, 2, kFrameSize, kFrameSize,
         kFrameSize},
        {"a feedback block larger than what is left", kFrameSize, 18, 20, 11, 12, 64, 100, 238, 1006, 1006},
    };
    for (const Row& row : rows) {
        std::vector<float> frame(static_cast<size_t>(row.n), 0.0f);
        frame[0] = row.header;
        frame[1] = row.stride;
        frame[2] = row.records;
        frame[10] = row.boundaries;
        frame[11] = row.columns;
        frame[17] = row.signals;
        const fxmeters::Regions r = fxmeters::regionsOf(frame.data(), row.n);
        EXPECT_EQ(r.slotsEnd, row.slotsEnd) << row.what;
        EXPECT_EQ(r.scopeEnd, row.scopeEnd) << row.what;
        EXPECT_EQ(r.dbEnd, row.dbEnd) << row.what;
    }
    // A frame shorter than its header's fields: the missing fields read 0.
    const float shortFrame[3] = {18, 1, 1};
    const fxmeters::Regions r = fxmeters::regionsOf(shortFrame, 3);
    EXPECT_EQ(r.slotsEnd, 3);
    EXPECT_EQ(r.dbEnd, 3);
}

TEST_F(EditorTest, MeterShapeGoesUntilThePageConfirmsItThenTheFrameFormByRegion) {
    prepare();
    event(R"({"type":"noteOn","note":57,"vel":0.9})");
    for (int i = 0; i < 8; ++i) block();
    deliverReady();  // tick 0
    auto meterTick = [&] {
        // From an even tick: the mod frame, then the meters and the arp frame.
        page.clearEvaluations();
        editor->timerCallback();
        editor->timerCallback();
        std::vector<orvane::WebViewTestDouble::Evaluation> fx;
        for (const auto& e : page.evaluations())
            if (isFxMeters(e.script)) fx.push_back(e);
        return fx;
    };

    auto fx = meterTick();  // ticks 1, 2
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_TRUE(fx[0].wantsResult);
    const juce::var shape = shapeArgument(fx[0].script);
    ASSERT_TRUE(shape.isObject()) << fx[0].script.substring(0, 200);

    const auto& keys = shape.getDynamicObject()->getProperties();
    const char* order[] = {"frame",    "ids",      "names",    "posParams",   "floorDb", "overDb",
                           "auxLabels", "auxKinds", "specLoHz", "specHiHz", "specFloorDb", "cabSpecs"};
    ASSERT_EQ(keys.size(), 12);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(keys.getName(k).toString(), order[k]);

    // The frame, every value as the engine wrote it.
    std::vector<float> frame(kFrameSize);
    ASSERT_EQ(processor->fxMeters(frame.data(), kFrameSize), kFrameSize);
    ASSERT_EQ(shape["frame"].size(), kFrameSize);
    int differing = 0;
    for (int i = 0; i < kFrameSize; ++i)
        differing += static_cast<float>(static_cast<double>(shape["frame"][i])) != frame[static_cast<size_t>(i)];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(frame[0], 18.0f) << "the engine's header";

    // The vocabulary, as the engine names it.
    const int slots = OrvaneAudioProcessor::fxSlotCount();
    ASSERT_EQ(slots, 11);
    for (const char* key : {"ids", "names", "posParams", "auxLabels", "auxKinds"})
        ASSERT_EQ(shape[key].size(), slots) << key;
    for (int s = 0; s < slots; ++s) {
        EXPECT_EQ(shape["ids"][s].toString(), OrvaneAudioProcessor::fxSlotId(s));
        EXPECT_EQ(shape["names"][s].toString(), OrvaneAudioProcessor::fxSlotName(s));
        EXPECT_EQ(shape["posParams"][s].toString(), OrvaneAudioProcessor::fxSlotPosParam(s));
        ASSERT_EQ(shape["auxLabels"][s].size(), 3);
        ASSERT_EQ(shape["auxKinds"][s].size(), 3);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(shape["auxLabels"][s][a].toString(), OrvaneAudioProcessor::fxAuxLabel(s, a));
            EXPECT_EQ(static_cast<int>(shape["auxKinds"][s][a]), OrvaneAudioProcessor::fxAuxKind(s, a));
        }
    }
    EXPECT_EQ(shape["ids"][2].toString(), "cab");
    EXPECT_EQ(static_cast<double>(shape["floorDb"]), -120.0);
    EXPECT_EQ(static_cast<double>(shape["overDb"]), 0.0);
    EXPECT_EQ(static_cast<double>(shape["specLoHz"]), 20.0);
    EXPECT_EQ(static_cast<double>(shape["specHiHz"]), 20000.0);
    EXPECT_EQ(static_cast<double>(shape["specFloorDb"]), -100.0);
    const int models = OrvaneAudioProcessor::cabIrCount();
    ASSERT_EQ(models, 10);
    ASSERT_EQ(shape["cabSpecs"].size(), models);
    for (int m = 0; m < models; ++m) {
        float spec[12] = {};
        ASSERT_EQ(OrvaneAudioProcessor::cabIrSpec(m, spec, 12), 12);
        ASSERT_EQ(shape["cabSpecs"][m].size(), 12);
        for (int v = 0; v < 12; ++v)
            EXPECT_EQ(static_cast<float>(static_cast<double>(shape["cabSpecs"][m][v])), spec[v]) << m << " " << v;
    }

    // Refused and failed evaluations leave the shape unconfirmed; a true result confirms it.
    ASSERT_TRUE(page.resolveNext(false));  // no bridge object on the page yet
    fx = meterTick();                      // ticks 3, 4
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_TRUE(fx[0].script.startsWith(kFxShapeHead));
    ASSERT_TRUE(page.failNext("ReferenceError"));
    fx = meterTick();  // ticks 5, 6
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_TRUE(fx[0].script.startsWith(kFxShapeHead));
    EXPECT_FALSE(editor->isShapeConfirmed());
    ASSERT_TRUE(page.resolveNext(true));
    EXPECT_TRUE(editor->isShapeConfirmed());

    // The sound moves on; the next meter tick sends the frame form of the new frame.
    for (int i = 0; i < 4; ++i) block();
    fx = meterTick();  // ticks 7, 8
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_FALSE(fx[0].wantsResult);
    ASSERT_EQ(processor->fxMeters(frame.data(), kFrameSize), kFrameSize);
    EXPECT_EQ(fx[0].script, expectedFrameScript(frame));
    // What it carries is live: a scope column of the first boundary that is not silence.
    bool moving = false;
    for (int c = 0; c < 64; ++c) moving = moving || frame[static_cast<size_t>(238 + c)] != 128.0f * 256.0f + 128.0f;
    EXPECT_TRUE(moving) << "the note reaches the chain's first boundary";
}

// The host renders silence between the ticks, as hosts do: the chain's period
// count moves on, and nothing else in the frame.
TEST_F(EditorTest, AnUnchangedMeterFrameGoes26TimesThenWaitsForAChangeAShapeRequestOrAReload) {
    prepare();
    for (int i = 0; i < 40; ++i) block();  // past the first periods' settling
    deliverReady();
    int fxCount = 0, shapes = 0;
    auto ticks = [&](int count) {
        fxCount = shapes = 0;
        for (int i = 0; i < count; ++i) {
            block();
            page.clearEvaluations();
            editor->timerCallback();
            for (const auto& e : page.evaluations()) {
                fxCount += isFxMeters(e.script) ? 1 : 0;
                shapes += e.script.startsWith(kFxShapeHead) ? 1 : 0;
            }
            // The page confirms every shape at once.
            while (page.resolveNext(true)) {
            }
        }
    };
    // Silence: one shape, then 25 frame forms, then nothing.
    float frame[kFrameSize];
    ASSERT_EQ(processor->fxMeters(frame, kFrameSize), kFrameSize);
    const float firstGeneration = frame[5];
    ticks(150);
    EXPECT_EQ(fxCount, 26);
    EXPECT_EQ(shapes, 1);
    ticks(30);
    EXPECT_EQ(fxCount, 0) << "held back";
    ASSERT_EQ(processor->fxMeters(frame, kFrameSize), kFrameSize);
    EXPECT_GT(frame[5], firstGeneration + 40.0f) << "the chain's periods went on";

    // The page asks for the shape: it goes on the next meter tick although nothing changed,
    // and the unchanged frame then counts afresh.
    event(R"({"type":"fxShape"})");
    EXPECT_FALSE(editor->isShapeConfirmed());
    ticks(2);
    EXPECT_EQ(shapes, 1);
    ticks(150);
    EXPECT_EQ(fxCount, 25);
    EXPECT_EQ(shapes, 0);

    // A change goes at once, in the frame form (four blocks close a meter period).
    event(R"({"type":"noteOn","note":60})");
    for (int i = 0; i < 4; ++i) block();
    event(R"({"type":"noteOff","note":60})");
    ticks(2);
    EXPECT_EQ(fxCount, 1);
    EXPECT_EQ(shapes, 0);

    // A reload forgets the last frame and asks for the shape again (after the note has
    // died away and its frames have stopped).
    for (int i = 0; i < 2000; ++i) block();  // ten seconds: the held peaks have fallen
    ticks(150);
    ticks(2);
    ASSERT_EQ(fxCount, 0);
    page.finishPageLoad();
    EXPECT_FALSE(editor->isShapeConfirmed());
    ticks(150);
    ASSERT_TRUE(editor->isReadyDelivered());
    EXPECT_EQ(fxCount, 26);
    EXPECT_EQ(shapes, 1);
}

TEST_F(EditorTest, AShapeResultCountsOnlyForThePageAndRequestItWasSentFor) {
    prepare();
    block();
    deliverReady();
    editor->timerCallback();
    editor->timerCallback();  // tick 2: the shape waits for its result
    ASSERT_EQ(page.pendingResultCount(), 1);
    // The page asks for the shape again before the result is back: the old result confirms nothing.
    event(R"({"type":"fxShape"})");
    ASSERT_TRUE(page.resolveNext(true));
    EXPECT_FALSE(editor->isShapeConfirmed());

    // A result that comes back after the editor is gone does nothing (no use of the editor).
    editor->timerCallback();
    editor->timerCallback();
    ASSERT_EQ(page.pendingResultCount(), 1);
    editor.reset();
    EXPECT_TRUE(page.resolveNext(true));
}

TEST(FilterResponseAnswer, CarriesTheCurveOnlyWhenWholeAndTheStatusOnlyWhenValid) {
    std::vector<float> db(128);
    for (int i = 0; i < 128; ++i) db[static_cast<size_t>(i)] = -0.25f * static_cast<float>(i);
    struct Row {
        const char* what;
        int measured;
        float status0;
        const char* keys;
    };
    const Row rows[] = {
        {"measured, valid status", 128, 10.0f, "slot db loHz hiHz status"},
        {"not measured, valid status", 0, 10.0f, "slot status"},
        {"measured in part", 64, 10.0f, "slot status"},
        {"no status record", 128, 0.0f, "slot db loHz hiHz"},
        {"a record of another length", 128, 9.0f, "slot db loHz hiHz"},
        {"a record whose length is not whole", 128, 10.5f, "slot db loHz hiHz"},
        {"a record whose length is NaN", 0, kNaN, "slot"},
    };
    for (const Row& row : rows) {
        float status[10] = {row.status0, 1, 3, 96000, 512, 2.5f, 1000, 900, 1100, 0.001f};
        const juce::var answer = filterResponseAnswer(2, db.data(), 128, row.measured, status, 10);
        juce::StringArray keys;
        for (const auto& p : answer.getDynamicObject()->getProperties()) keys.add(p.name.toString());
        EXPECT_EQ(keys.joinIntoString(" "), row.keys) << row.what;
        EXPECT_EQ(static_cast<int>(answer["slot"]), 2) << row.what;
        if (answer.hasProperty("db")) {
            ASSERT_EQ(answer["db"].size(), 128) << row.what;
            EXPECT_EQ(static_cast<double>(answer["db"][127]), -31.75) << row.what;
            EXPECT_NEAR(static_cast<double>(answer["loHz"]), 20.0, 1e-9) << row.what;
            EXPECT_NEAR(static_cast<double>(answer["hiHz"]), 20000.0, 1e-9) << row.what;
        }
        if (answer.hasProperty("status")) {
            ASSERT_EQ(answer["status"].size(), 10) << row.what;
            EXPECT_EQ(static_cast<double>(answer["status"][3]), 96000.0) << row.what;
        }
    }
}

TEST_F(EditorTest, FilterResponseAnswersSlots1And2WithTheMeasuredCurve) {
    // Without an engine the answer names the slot only.
    event(R"({"type":"filterResponse","slot":1})");
    ASSERT_EQ(page.evaluations().size(), 1u);
    EXPECT_EQ(page.evaluations()[0].script,
              "window.orvaneFromHost && window.orvaneFromHost.filterResponse({\"slot\": 1});");
    EXPECT_FALSE(page.evaluations()[0].wantsResult);

    prepare();
    page.clearEvaluations();
    // Slots as the page may send them; only 1 and 2 are answered ("slot" reads as a whole number).
    for (const char* json : {R"({"type":"filterResponse","slot":1})", R"({"type":"filterResponse","slot":3})",
                             R"({"type":"filterResponse","slot":0})", R"({"type":"filterResponse"})",
                             R"({"type":"filterResponse","slot":-1})", R"({"type":"filterResponse","slot":"2"})",
                             R"({"type":"filterResponse","slot":"two"})", R"({"type":"filterResponse","slot":{}})",
                             R"({"type":"filterResponse","slot":[1]})", R"({"type":"filterResponse","slot":1.5})",
                             R"({"type":"filterResponse","slot":4294967297})"})
        event(json);
    const auto answers = calls("filterResponse");
    juce::StringArray slots;
    for (const auto& a : answers) slots.add(a["slot"].toString());
    EXPECT_EQ(slots.joinIntoString(","), "1,2,1");
    ASSERT_EQ(page.evaluations().size(), answers.size()) << "nothing else was sent";

    const juce::var& first = answers.front();
    const auto& keys = first.getDynamicObject()->getProperties();
    ASSERT_EQ(keys.size(), 5);
    const char* order[] = {"slot", "db", "loHz", "hiHz", "status"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(keys.getName(k).toString(), order[k]);
    EXPECT_NEAR(static_cast<double>(first["loHz"]), 20.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(first["hiHz"]), 20000.0, 1e-9);

    // The engine's own measurement of slot 1, value for value.
    float db[128] = {}, status[10] = {};
    ASSERT_EQ(processor->filterResponse(0, db, 128, status, 10), 128);
    ASSERT_EQ(first["db"].size(), 128);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(static_cast<float>(static_cast<double>(first["db"][i])), db[i]) << i;
    ASSERT_EQ(first["status"].size(), 10);
    EXPECT_EQ(static_cast<double>(first["status"][0]), 10.0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<float>(static_cast<double>(first["status"][i])), status[i]) << i;
    // The default slot is a low-pass: the top of the range lies far below the bottom.
    EXPECT_GT(db[0] - db[127], 20.0f);
}

}  // namespace editor_display_pushes_test
