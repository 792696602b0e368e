// The host parameters built from the registry: order, classes, attributes and
// texts, the checks that stop a mismatched registry, and ParamSlot::read.
#include <gtest/gtest.h>

#include <cmath>

#include "processor/HostParameterLayout.h"
#include "processor/ParamSlot.h"
#include "processor_fixture.h"

namespace host_parameter_layout_test {

namespace {

using hostparams::makeParameter;

// Adds nothing to ProcessorTest; it only gives the tests that need a whole processor a suite name
// of their own. The plain TESTs further down call the functions directly.
class HostParameterLayoutTest : public ProcessorTest {};

TEST_F(HostParameterLayoutTest, HostIndexIsRegistryIndexWithUnitLabelAndVersionHint) {
    OvEngine* engine = ov_create(48000.0);
    // The JSON is parsed into a var of its own before ov_destroy, so nothing below reads text that
    // belongs to the engine.
    const juce::var registry = juce::JSON::parse(juce::String::fromUTF8(ov_params_json(engine)));
    ov_destroy(engine);
    // Both counts are asserted, not just expected, because the loop below indexes by them. The
    // literal makes a registry that grows or shrinks fail here until it is changed too.
    ASSERT_EQ(registry.size(), 897);
    ASSERT_EQ(proc->getParameters().size(), OrvaneAudioProcessor::kParamCount);
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i) {
        const auto& p = *proc->paramSlot(i).parameter;
        SCOPED_TRACE(p.getParameterID());
        // One index serves the slot, the host's list and the registry, so an entry inserted or
        // moved on one side only shows up as a wrong id from that place on.
        EXPECT_EQ(p.getParameterIndex(), i);
        EXPECT_EQ(p.getParameterID(), registry[i]["id"].toString());
        EXPECT_EQ(p.getName(100), registry[i]["name"].toString());
        EXPECT_EQ(p.getLabel(), registry[i]["unit"].toString());
        EXPECT_EQ(p.getVersionHint(), 1);
        EXPECT_TRUE(p.isAutomatable());
        EXPECT_FALSE(p.isMetaParameter());
        EXPECT_FALSE(p.isOrientationInverted());
        EXPECT_EQ(p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Defaults reach the engine as the registry declares them.
        EXPECT_FLOAT_EQ(proc->paramSlot(i).read(), static_cast<float>(static_cast<double>(registry[i]["def"])));
    }
}

TEST_F(HostParameterLayoutTest, ClassesFollowTheRegistryAndTheClassifiers) {
    struct Row {
        const char* id;
        ParamSlot::Kind kind;
        bool boolean;
    };
    // Kind and boolean are checked apart because they differ for two-state parameters: "divide" is
    // read as a Float, yet tells the host it is boolean.
    const Row rows[] = {
        {"osc1_oct", ParamSlot::Int, false},     {"osc4_semi", ParamSlot::Int, false},
        {"poly", ParamSlot::Int, false},         {"release_poly", ParamSlot::Int, false},
        {"divide", ParamSlot::Float, true},      {"repedal", ParamSlot::Float, true},
        {"osc1_fine", ParamSlot::Float, false},  {"stack_tune_1", ParamSlot::Float, false},
        {"osc1_wave", ParamSlot::Choice, false}, {"fat_mode", ParamSlot::Choice, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const ParamSlot& slot = proc->paramSlot(indexOf(row.id));
        EXPECT_EQ(slot.kind, row.kind);
        EXPECT_EQ(slot.parameter->isBoolean(), row.boolean);
    }
    // The two-state parameters are the value-tree state's float class, in
    // whole steps over 0..1.
    auto* divide = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*>(&param("divide"));
    ASSERT_NE(divide, nullptr);
    EXPECT_EQ(divide->getNormalisableRange().interval, 1.0f);
    // getText is called through the base class, where it is public, and takes a normalised value.
    const juce::AudioProcessorParameter& asHostSeesIt = *divide;
    EXPECT_EQ(asHostSeesIt.getText(1.0f, 0), "On");
    EXPECT_EQ(asHostSeesIt.getText(0.0f, 0), "Off");
    EXPECT_EQ(param("repedal").getCurrentValueAsText(), "On");  // registry default 1
}

TEST(HostParameterTexts, TwoStateTextToValue) {
    struct Row {
        const char* text;
        float value;
    };
    // A whole-text keyword in any case wins; other text is read as an integer, and any value but 0
    // means on. That reading skips leading spaces and stops at the first non-digit, so "  3x"
    // gives 3 and so 1, while "abc" gives 0.
    const Row rows[] = {
        {"on", 1}, {"ON", 1}, {"yes", 1}, {"YES", 1}, {"True", 1}, {"off", 0}, {"No", 0}, {"false", 0},
        {" on", 0},  // not trimmed, so not the keyword: read as the integer 0
        {"2", 1},   {"-1", 1}, {"+7", 1},  {"  3x", 1}, {"0", 0},  {"-0", 0},   {"abc", 0}, {"", 0},
        {"00001", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(juce::String("text \"") + row.text + "\"");
        EXPECT_EQ(hostparams::boolTextToValue(row.text), row.value);
    }
    EXPECT_EQ(hostparams::boolValueToText(0.5f), "On");
    EXPECT_EQ(hostparams::boolValueToText(0.49f), "Off");

    // The same functions behind the host parameter.
    auto p = makeParameter("divide", "Jupiter Divide", 0, 1, 0, "", {});
    // The result is 1 because -1 is not zero; clamping the number to the range 0..1 would have
    // given 0.
    EXPECT_EQ(p->getValueForText("-1"), 1.0f);
    EXPECT_EQ(p->getValueForText(" on"), 0.0f);
}

TEST(HostParameterMaking, ChoiceRangesWithinRoundingAreAccepted) {
    const juce::StringArray four{"A", "B", "C", "D"};
    // The upper end is rounded before states are counted: 3.4 and 2.6 both become 3, which makes
    // the four states 0 to 3 that four choices need.
    for (float max : {3.0f, 3.4f, 2.6f}) {
        SCOPED_TRACE(max);
        auto p = makeParameter("mode", "Mode", 0.0f, max, 2.0f, "", four);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p.get());
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->choices, four);
        EXPECT_EQ(choice->getIndex(), 2);
    }
}

TEST(HostParameterMakingDeathTest, MismatchedRegistryEntriesStopTheProcess) {
    // In this style the child process starts the test binary afresh instead of going on from a
    // fork, which could hang on a lock held by another thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const juce::StringArray four{"A", "B", "C", "D"};
    // 3.6 rounds to 4, so the range has five states, 0 to 4, against four choices.
    EXPECT_DEATH(makeParameter("mode", "Mode", 0.0f, 3.6f, 0.0f, "", four),
                 R"(^OrvaneAudioProcessor::makeParameter: "mode" declares 4 choices but a registry range of \[0, 3\.6\] \(5 states\)\. An AudioParameterChoice stores a 0-based index)");
    // The number of states fits here, but the range starts at 1 while choice indices start at 0,
    // so the count alone is not enough.
    EXPECT_DEATH(makeParameter("mode", "Mode", 1.0f, 4.0f, 1.0f, "", four),
                 R"(declares 4 choices but a registry range of \[1, 4\] \(4 states\))");
    // A default has to be a whole index: 1.5 lies between two choices, and the 4 in the next case
    // is one past the last index, 3.
    EXPECT_DEATH(makeParameter("mode", "Mode", 0.0f, 3.0f, 1.5f, "", four),
                 R"(^OrvaneAudioProcessor::makeParameter: "mode" defaults to 1\.5, which is not one of its 4 choice indices)");
    EXPECT_DEATH(makeParameter("mode", "Mode", 0.0f, 3.0f, 4.0f, "", four), R"(defaults to 4, which is not one)");
    EXPECT_DEATH(makeParameter("osc2_oct", "Osc 2 Oct", 0.0f, 3.0f, 0.0f, "", four),
                 R"(^OrvaneAudioProcessor::makeParameter: "osc2_oct" matches a hand-maintained bool/int id classifier AND declares 4 registry choices)");
    // Two choices over 0..1 would fit by count; the entry is stopped because its id already claims
    // another class.
    EXPECT_DEATH(makeParameter("divide", "Divide", 0.0f, 1.0f, 0.0f, "", {"A", "B"}), R"("divide" matches a hand-maintained)");
}

TEST(HostParameterMaking, IntegerBoundsAndDefaultsRoundHalfToEven) {
    struct Row {
        float min, max, def;
        int expectMin, expectMax, expectDef;
    };
    // Ties go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4, and the bounds -2.5 and 4.5
    // become -2 and 4. The last row, 1.4, is no tie and goes to the nearest integer.
    const Row rows[] = {
        {0, 10, 2.5f, 0, 10, 2},
        {0, 10, 3.5f, 0, 10, 4},
        {-2.5f, 4.5f, -0.5f, -2, 4, 0},
        {-3, 3, 1.4f, -3, 3, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.def);
        auto p = makeParameter("osc9_semi", "Osc 9 Semi", r.min, r.max, r.def, "st", {});
        auto* ip = dynamic_cast<juce::AudioParameterInt*>(p.get());
        ASSERT_NE(ip, nullptr);
        EXPECT_EQ(ip->getRange().getStart(), r.expectMin);
        EXPECT_EQ(ip->getRange().getEnd(), r.expectMax);
        EXPECT_EQ(ip->get(), r.expectDef);
        EXPECT_EQ(ip->getLabel(), "st");
    }
}

// Values come back plain, not normalised: the choice reads as index 2 rather than 2/3, and the
// integer as -2 rather than 1/6.
TEST(ParamSlotRead, ReadsEachKindAsTheEngineWantsIt) {
    juce::AudioParameterFloat f(juce::ParameterID{"f", 1}, "F", 0.0f, 1.0f, 0.25f);
    juce::AudioParameterBool b(juce::ParameterID{"b", 1}, "B", false);
    juce::AudioParameterChoice c(juce::ParameterID{"c", 1}, "C", {"x", "y", "z", "w"}, 2);
    juce::AudioParameterInt i(juce::ParameterID{"i", 1}, "I", -3, 3, -2);
    static_cast<juce::AudioProcessorParameter&>(b).setValue(0.5f);  // exactly half way counts as on

    // One slot serves all four parameters, so pointer and kind are renewed together before each
    // read; the asserts stop the test before a read with a kind left from the previous parameter.
    ParamSlot slot;
    slot.parameter = &f;
    ASSERT_TRUE(ParamSlot::kindOf(f, slot.kind));
    EXPECT_EQ(slot.read(), 0.25f);
    slot.parameter = &b;
    ASSERT_TRUE(ParamSlot::kindOf(b, slot.kind));
    // A real AudioParameterBool has a kind of its own, unlike the registry's two-state parameters,
    // which are Float.
    EXPECT_EQ(slot.kind, ParamSlot::Bool);
    EXPECT_EQ(slot.read(), 1.0f);
    slot.parameter = &c;
    ASSERT_TRUE(ParamSlot::kindOf(c, slot.kind));
    EXPECT_EQ(slot.kind, ParamSlot::Choice);
    EXPECT_EQ(slot.read(), 2.0f);
    slot.parameter = &i;
    ASSERT_TRUE(ParamSlot::kindOf(i, slot.kind));
    EXPECT_EQ(slot.kind, ParamSlot::Int);
    EXPECT_EQ(slot.read(), -2.0f);
    // The kind is still Int here, so the 0 comes from the missing parameter alone.
    slot.parameter = nullptr;
    EXPECT_EQ(slot.read(), 0.0f);
}

TEST(HostParameterMaking, RoundHalfEvenIsExact) {
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor
    // would wrongly give 1. 1e15 + 0.5 is still exact in a double, so it is a true tie and goes to
    // the even 1e15.
    const double rows[][2] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49999999999999994, 0},
                              {1.5000000000000002, 2}, {-0.5, 0}, {7.0, 7}, {1e15 + 0.5, 1e15}};
    for (const auto& r : rows) EXPECT_EQ(hostparams::roundHalfEven(r[0]), r[1]) << r[0];
}

}  // namespace

}  // namespace host_parameter_layout_test
