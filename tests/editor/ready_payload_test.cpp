// The ready payload: its keys, its parameter entries as the registry gives
// them with the host's current values, and what it records as already sent.
#include "editor_fixture.h"

namespace ready_payload_test {

using editortest::EditorTest;
using editortest::readyArgument;

namespace {

// Plays the page's side of the ready handshake: a test finishes a page load, ticks the editor's
// timer so that it offers its payload as a script, and parses the argument out of the first
// evaluation recorded. Resolving that script with true confirms the offer, while false makes the
// next tick offer again. Empty lists of change calls then show that values carried by the payload
// are not sent a second time. Property names are gathered in the order they were set, so comparing
// them pins the order of the keys as well as their presence; a value that is not an object yields
// an empty list.
juce::StringArray keysOf(const juce::var& object) {
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties()) keys.add(p.name.toString());
    return keys;
}

}  // namespace

TEST_F(EditorTest, ThePayloadCarriesParamsRoutesHostAndPatchInThatOrder) {
    // Slot 63 is set before slot 2, so the order 2, 63 expected below shows that routes are listed
    // by slot and not by when they were made.
    event(R"({"type":"setModRoute","slot":63,"source":3,"destination":4})");
    event(R"({"type":"setModRoute","slot":2,"source":1,"destination":0})");
    processor->restorePatchIdentity({"f-01", "Glass Keys", true});
    page.finishPageLoad();
    editor->timerCallback();
    // Must be fatal, because the next line takes the front of the evaluations.
    ASSERT_EQ(readyOffers(), 1);
    const juce::var payload = readyArgument(page.evaluations().front().script);
    ASSERT_TRUE(payload.isObject()) << "the payload is valid JSON";
    EXPECT_EQ(keysOf(payload), juce::StringArray({"params", "routes", "host", "patch"}));

    const juce::var& params = payload["params"];
    ASSERT_EQ(params.size(), OrvaneAudioProcessor::kParamCount);
    EXPECT_EQ(keysOf(params[0]), juce::StringArray({"id", "name", "min", "max", "def", "unit", "choices", "value"}));
    int withMarks = 0;
    for (int i = 0; i < params.size(); ++i) {
        const juce::var& p = params[i];
        // Registry order, the same ids as the host parameters.
        EXPECT_EQ(p["id"].toString(),
                  dynamic_cast<juce::RangedAudioParameter*>(processor->getParameters()[i])->getParameterID());
        // Entries may differ in their middle keys, as with the marks below, so only the first and
        // last are held for each one.
        const juce::StringArray keys = keysOf(p);
        EXPECT_EQ(keys[0], "id");
        EXPECT_EQ(keys[keys.size() - 1], "value");
        if (p.hasProperty("marks")) {
            ++withMarks;
            EXPECT_EQ(p["id"].toString(), "cab_mic_pos");
            EXPECT_EQ(p["marks"].size(), 5);
        }
    }
    // Without this count the checks on marks would pass even if no entry had them.
    EXPECT_EQ(withMarks, 1);

    const juce::var& routes = payload["routes"];
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(keysOf(routes[0]), juce::StringArray({"slot", "source", "destination"}));
    EXPECT_EQ(static_cast<int>(routes[0]["slot"]), 2);
    EXPECT_EQ(static_cast<int>(routes[1]["slot"]), 63);
    EXPECT_EQ(static_cast<int>(routes[1]["destination"]), 4);

    EXPECT_EQ(keysOf(payload["host"]), juce::StringArray({"version", "format", "outputClip"}));
    EXPECT_EQ(payload["host"]["version"].toString(), "0.5.0");
    // The processor here was made without a wrapper type, which the framework describes as
    // "Undefined".
    EXPECT_EQ(payload["host"]["format"].toString(), "Undefined plug-in");
    EXPECT_EQ(keysOf(payload["patch"]), juce::StringArray({"id", "name", "edited"}));
    EXPECT_EQ(payload["patch"]["name"].toString(), "Glass Keys");
    EXPECT_TRUE(static_cast<bool>(payload["patch"]["edited"]));

    // What the payload carried is not sent again after the confirmation.
    page.resolveNext(true);
    // Drops the offer itself, so the empty lists below speak only of what the next tick sends.
    page.clearEvaluations();
    editor->timerCallback();
    EXPECT_TRUE(calls("routesChanged").empty());
    EXPECT_TRUE(calls("patchIdentity").empty());
    EXPECT_TRUE(calls("paramsChanged").empty());
}

TEST_F(EditorTest, ThePayloadCarriesHostValuesAndNoEchoFollows) {
    auto& pw = param("osc1_pw");
    // The host's setter takes a value from 0 to 1, so the plain 0.3 is converted first.
    pw.setValueNotifyingHost(pw.convertTo0to1(0.3f));
    page.finishPageLoad();
    editor->timerCallback();
    const juce::var payload = readyArgument(page.evaluations().front().script);
    const juce::var& params = payload["params"];
    bool found = false;
    for (int i = 0; i < params.size(); ++i) {
        if (params[i]["id"].toString() != "osc1_pw") continue;
        found = true;
        // The host's 32-bit value, read back exactly; "def" stays the registry's.
        EXPECT_EQ(static_cast<float>(static_cast<double>(params[i]["value"])), plain("osc1_pw"));
        EXPECT_DOUBLE_EQ(static_cast<double>(params[i]["def"]), 0.5);
    }
    // Guards against the loop passing because no entry had the id.
    EXPECT_TRUE(found);
    // The offer is still unanswered here, so the values count as sent from the moment the payload
    // is built.
    EXPECT_TRUE(calls("paramsChanged").empty()) << "the payload recorded the values as sent";
}

TEST_F(EditorTest, EachRetryRebuildsThePayloadFromCurrentValues) {
    page.finishPageLoad();
    editor->timerCallback();
    // The page turns the first offer down. The value is changed before the next tick, so a payload
    // kept from the first offer would be caught.
    page.resolveNext(false);
    auto& wave = param("osc1_wave");
    wave.setValueNotifyingHost(wave.convertTo0to1(0.0f));
    page.clearEvaluations();
    editor->timerCallback();
    ASSERT_EQ(readyOffers(), 1);
    const juce::var payload = readyArgument(page.evaluations().front().script);
    // Entry 0 is osc1_wave, the parameter just changed.
    EXPECT_EQ(static_cast<double>(payload["params"][0]["value"]), 0.0);
    EXPECT_TRUE(calls("paramsChanged").empty());
}

// The format the About screen names is the one running: a plug-in wrapper's name with
// " plug-in", and the Standalone program as itself (it read "Standalone plug-in").
TEST(ReadyPayloadHost, NamesTheFormatThatIsRunning) {
    struct Row {
        juce::AudioProcessor::WrapperType wrapper;
        const char* format;
        // Expected true only for the Standalone row.
        bool outputClip;
    };
    const Row rows[] = {
        {juce::AudioProcessor::wrapperType_VST3, "VST3 plug-in", false},
        {juce::AudioProcessor::wrapperType_Standalone, "Standalone", true},
        {juce::AudioProcessor::wrapperType_LV2, "LV2 plug-in", false},
    };
    for (const Row& row : rows) {
        // The framework's processor constructor reads this setting, so it has to be in place
        // before the processor is made. It is put back right after, so that processors made later
        // do not inherit the row's type.
        juce::AudioProcessor::setTypeOfNextNewPlugin(row.wrapper);
        OrvaneAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        // Declared before the editor, so the double already exists when the editor is constructed
        // and outlives it when the row's scope ends.
        orvane::WebViewTestDouble page;
        OrvaneAudioProcessorEditor editor(processor);
        page.finishPageLoad();
        editor.timerCallback();
        ASSERT_FALSE(page.evaluations().empty());
        const juce::var payload = readyArgument(page.evaluations().front().script);
        EXPECT_EQ(payload["host"]["format"].toString(), row.format);
        EXPECT_EQ(static_cast<bool>(payload["host"]["outputClip"]), row.outputClip) << row.format;
    }
}

}  // namespace ready_payload_test
