// The page fixture's feedback saturation curve and air room sections: the engine's own values,
// written so that they read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "air_rooms.h"
#include "dsp/feedback_saturation.h"
#include "fb_sat_curve.h"
#include "fx/cabinet/air_room.h"
#include "patches/PatchJson.h"

TEST(FbSatCurve, FiveRowsOf25PointsFromMinus3To3ReadBackAsTheEnginesFloats) {
    const std::vector<std::vector<float>> rows = ui_fixture::engineFbSatCurve();
    ASSERT_EQ(rows.size(), 5u);
    std::string section;
    ui_fixture::appendFbSatCurve(section, rows, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    ASSERT_EQ(parsed.size(), 5);
    for (int mode = 0; mode < 5; ++mode) {
        ASSERT_EQ(parsed[mode].size(), 25) << mode;
        for (int i = 0; i < 25; ++i) {
            const float x = -3.0f + 0.25f * static_cast<float>(i);
            const float engine = ov::feedbackSaturation(mode, x);
            EXPECT_EQ(rows[static_cast<size_t>(mode)][static_cast<size_t>(i)], engine);
            EXPECT_EQ(static_cast<float>(static_cast<double>(parsed[mode][i])), engine) << mode << " at " << x;
        }
    }
    EXPECT_EQ(parsed[0][0], juce::var(-3)) << "MIXER is the identity";
    EXPECT_EQ(parsed[3][24], juce::var(1)) << "DIODE is flat beyond 1.3";
}

TEST(FbSatCurve, OneRowPerLineAndNullForWhatJsonCannotHold) {
    std::string out;
    ui_fixture::appendFbSatCurve(out, {{1.0f, -0.5f}, {std::nanf("")}}, "    ");
    EXPECT_EQ(out, "[\n    [1,-0.5],\n    [null]\n  ]");
}

TEST(AirRooms, TheEnginesFiveRoomsRowForRowWithTheirNames) {
    const std::vector<ui_fixture::AirRoomRow> rows = ui_fixture::engineAirRooms();
    ASSERT_EQ(rows.size(), 5u);
    std::string section;
    ui_fixture::appendAirRooms(section, rows, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    ASSERT_EQ(parsed.size(), 5);
    const char* names[] = {"TRACKING", "TILED BATH", "CISTERN", "WAREHOUSE", "TUNNEL"};
    for (int k = 0; k < 5; ++k) {
        const ov::AirRoom& room = ov::cab_detail::kAirRooms[k];
        const juce::var& row = parsed[k];
        EXPECT_EQ(row["name"].toString().toStdString(), names[k]);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(static_cast<double>(row["dims"][a]), room.dims[a]) << k;
            EXPECT_EQ(static_cast<double>(row["cab"][a]), room.cab[a]) << k;
            EXPECT_EQ(static_cast<double>(row["mic"][a]), room.mic[a]) << k;
        }
        EXPECT_EQ(static_cast<double>(row["reflect"]), room.reflect) << k;
    }
    EXPECT_NE(section.find(R"({"name":"TRACKING","dims":[4.7,3.6,2.55],"cab":[1.15,0.9,0.55],"mic":[1.05,1.95,1.15],"reflect":0.7})"),
              std::string::npos)
        << section;
}
