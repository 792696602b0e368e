// The registry document: byte-exact heads, number format, label escaping and
// the rule that a head too long to format drops its whole parameter.
#include <gtest/gtest.h>

#include <string>

#include "params/params.h"

namespace params_json_test {

namespace {

// Builds small registries by hand and checks the text toJson produces for them. One test compares
// a whole document byte for byte, so key order, number format and escaping are all fixed by it;
// the others search the output for the one detail they are about.
const char* const kTwo[] = {"A\"B", "C\\D\nE\tF\rG\x7f\xc3\xa9"};
const char* const kMarks[] = {"Low", "High"};

TEST(ParamsJson, WritesHeadsChoicesAndMarksExactly) {
    Params params;
    ParamDef plain;
    plain.id = "cutoff";
    plain.name = "Cutoff";
    plain.min = 20.0f;
    plain.max = 20000.0f;
    // Lies below min, so the two outputs differ: def is printed as given, with nine significant
    // digits, while value is held at 20.
    plain.def = 0.6f;
    plain.unit = "Hz";
    params.add(plain);
    params.addChoice("mode", "Mode", 1.0f, kTwo);
    params.addMarked("pos", "Pos", 0.0f, 1.0f, 4.2f, "", kMarks);
    params.set(0, -0.0f);  // clamps to 20
    EXPECT_EQ(params.toJson(),
              "[{\"id\":\"cutoff\",\"name\":\"Cutoff\",\"min\":20,\"max\":20000,\"def\":0.600000024,"
              "\"value\":20,\"unit\":\"Hz\"},"
              "{\"id\":\"mode\",\"name\":\"Mode\",\"min\":0,\"max\":1,\"def\":1,\"value\":1,\"unit\":\"\","
              "\"choices\":[\"A\\\"B\",\"C\\\\D\\nE\\tF\\u000dG\x7f\xc3\xa9\"]},"
              "{\"id\":\"pos\",\"name\":\"Pos\",\"min\":0,\"max\":1,\"def\":4.19999981,\"value\":1,\"unit\":\"\","
              "\"marks\":[\"Low\",\"High\"]}]");
}

TEST(ParamsJson, NegativeZeroAndEmptyRegistry) {
    Params empty;
    EXPECT_EQ(empty.toJson(), "[]");
    Params params;
    ParamDef d;
    d.id = "z";
    d.name = "Z";
    d.min = -1.0f;
    d.max = 1.0f;
    params.add(d);
    // Zero lies inside -1..1, so clamping leaves the sign bit alone and it reaches the output.
    params.set(0, -0.0f);
    EXPECT_NE(params.toJson().find("\"value\":-0,"), std::string::npos);
}

TEST(ParamsJson, DropsAParameterWhoseHeadDoesNotFit) {
    const std::string longId(600, 'x');
    // Each position risks a different stray comma: "[," for the first, ",," for the middle, ",]"
    // for the last.
    for (int dropped : {0, 1, 2}) {
        Params params;
        for (int i = 0; i < 3; ++i) {
            ParamDef d;
            d.id = i == dropped ? longId.c_str() : (i == 0 ? "a" : i == 1 ? "b" : "c");
            d.name = "N";
            params.add(d);
        }
        const std::string json = params.toJson();
        EXPECT_EQ(json.find(longId), std::string::npos);
        EXPECT_EQ(json.find(",,"), std::string::npos) << json;
        EXPECT_EQ(json.find("[,"), std::string::npos) << json;
        EXPECT_EQ(json.find(",]"), std::string::npos) << json;
        EXPECT_EQ(json.front(), '[');
        EXPECT_EQ(json.back(), ']');
    }
}

TEST(ParamsJson, NullLabelIsAnEmptyString) {
    static const char* const withNull[] = {"X", nullptr};
    Params params;
    params.addChoice("s", "S", 0.0f, withNull);
    // The null label still takes up its place, so label positions keep matching choice values.
    EXPECT_NE(params.toJson().find("\"choices\":[\"X\",\"\"]"), std::string::npos);
}

}  // namespace

}  // namespace params_json_test
