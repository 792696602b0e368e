// The page fixture's feedback saturation curve, air room and reverb room sections: the engine's own values,
// written so that they read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "air_rooms.h"
#include "dsp/feedback_saturation.h"
#include "fb_sat_curve.h"
#include "fx/cabinet/air_room.h"
#include "fx/reverb/image_source_taps.h"
#include "fx/reverb/room_shape.h"
#include "patches/PatchJson.h"
#include "reverb_rooms.h"

namespace engine_curves_test {

// Checks the curve twice: the rows against the engine's function bit for bit, then the written
// JSON parsed again. The second pass proves that the printed digits lose nothing.
TEST(FbSatCurve, FiveRowsOf25PointsFromMinus3To3ReadBackAsTheEnginesFloats) {
    const std::vector<std::vector<float>> rows = ui_fixture::engineFbSatCurve();
    ASSERT_EQ(rows.size(), 5u);
    std::string section;
    ui_fixture::appendFbSatCurve(section, rows, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    ASSERT_EQ(parsed.size(), 5);
    for (int mode = 0; mode < 5; ++mode) {
        // An ASSERT rather than an EXPECT, because the loop below indexes 25 points of this row.
        ASSERT_EQ(parsed[mode].size(), 25) << mode;
        for (int i = 0; i < 25; ++i) {
            // Steps of 0.25 are exact in binary, so x carries no rounding error: i = 0 gives -3, i
            // = 12 gives 0 and i = 24 gives 3.
            const float x = -3.0f + 0.25f * static_cast<float>(i);
            const float engine = ov::feedbackSaturation(mode, x);
            EXPECT_EQ(rows[static_cast<size_t>(mode)][static_cast<size_t>(i)], engine);
            // The parser yields a wider number, so it is narrowed to float before the comparison.
            // Equality then means the written digits still pick out the same 32-bit value.
            EXPECT_EQ(static_cast<float>(static_cast<double>(parsed[mode][i])), engine) << mode << " at " << x;
        }
    }
    EXPECT_EQ(parsed[0][0], juce::var(-3)) << "MIXER is the identity";
    // Point 24 is x = 3, the far end of the grid and well past the flat region's start.
    EXPECT_EQ(parsed[3][24], juce::var(1)) << "DIODE is flat beyond 1.3";
}

// JSON has no literal for NaN, so the writer must put null there to keep the section parseable.
// The expected text also pins the closing bracket two spaces shallower than the rows.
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
        // Row k must be table entry k. The numbers are compared with the engine's own table, while
        // the names are compared with the literals above.
        const ov::AirRoom& room = ov::cab_detail::kAirRooms[k];
        const juce::var& row = parsed[k];
        EXPECT_EQ(row["name"].toString().toStdString(), names[k]);
        for (int a = 0; a < 3; ++a) {
            // No narrowing to float here: the parsed double must equal the stored value, so a
            // value printed with too few digits fails.
            EXPECT_EQ(static_cast<double>(row["dims"][a]), room.dims[a]) << k;
            EXPECT_EQ(static_cast<double>(row["cab"][a]), room.cab[a]) << k;
            EXPECT_EQ(static_cast<double>(row["mic"][a]), room.mic[a]) << k;
        }
        EXPECT_EQ(static_cast<double>(row["reflect"]), room.reflect) << k;
    }
    // Parsing hides key order and number spelling, so the first room is also matched as raw text.
    // A reordered key or a longer spelling of 2.55 fails here even though the values would still
    // agree.
    EXPECT_NE(section.find(R"({"name":"TRACKING","dims":[4.7,3.6,2.55],"cab":[1.15,0.9,0.55],"mic":[1.05,1.95,1.15],"reflect":0.7})"),
              std::string::npos)
        << section;
}

TEST(VelmRooms, TheReverbsFourStoredRoomsAndItsTapsReadBackExactly) {
    const std::vector<ui_fixture::VelmRoomRow> rows = ui_fixture::engineVelmRooms();
    ASSERT_EQ(rows.size(), 4u);
    std::string section;
    ui_fixture::appendVelmRooms(section, rows, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk()) << section;
    ASSERT_EQ(parsed.size(), 4);
    for (int k = 0; k < 4; ++k) {
        // A stored room is one flat run of numbers: dims at 0 to 2, source at 3 to 5, listener at
        // 6 to 8, reflectivity at 9, then three objects of three coordinates from 10 to 18.
        const double* v = ov::kStoredRooms[k];
        const juce::var& row = parsed[k];
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(static_cast<double>(row["dims"][a]), v[a]) << k;
            EXPECT_EQ(static_cast<double>(row["source"][a]), v[3 + a]) << k;
            EXPECT_EQ(static_cast<double>(row["listener"][a]), v[6 + a]) << k;
        }
        EXPECT_EQ(static_cast<double>(row["reflectivity"]), v[9]) << k;
        // Object o, axis a sits at 10 + 3 * o + a, so object 2, axis 1 is element 17 and the last
        // one read is element 18.
        for (int o = 0; o < 3; ++o)
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(static_cast<double>(row["objects"][o][a]), v[10 + 3 * o + a]) << k << " object " << o;
    }
    // Raw text again, for key order and number form. The three objects of this room share one
    // point, half of 7.4 and half of 5.8 at height 0, and each is still written out.
    EXPECT_NE(section.find(R"({"dims":[7.4,5.8,3.2],"source":[2.15,1.55,1.35],"listener":[5.15,4.05,1.28],)"
                           R"("reflectivity":0.73,"objects":[[3.7,2.9,0],[3.7,2.9,0],[3.7,2.9,0]]})"),
              std::string::npos)
        << section;

    const std::vector<ui_fixture::VelmShapeTaps> banks = ui_fixture::engineVelmShapeTaps();
    ASSERT_EQ(banks.size(), ui_fixture::kVelmTapShapes.size());
    std::string taps;
    ui_fixture::appendVelmShapeTaps(taps, banks, "    ");
    ASSERT_TRUE(parseJsonBytes(taps.data(), taps.size(), parsed).wasOk()) << taps;
    for (size_t b = 0; b < banks.size(); ++b) {
        // The expected taps are computed afresh from the bank's own shape, so a bank stored with
        // taps of another shape fails even if its text reads back well.
        const auto engine = ov::imageSourceTaps(ov::roomShapeAt(banks[b].shape));
        const juce::var& bank = parsed[static_cast<int>(b)];
        EXPECT_EQ(static_cast<double>(bank["shape"]), ui_fixture::kVelmTapShapes[b]);
        ASSERT_EQ(bank["taps"].size(), ov::kShapeTapCount);
        for (int t = 0; t < ov::kShapeTapCount; ++t) {
            const ov::EarlyTap& e = engine[static_cast<size_t>(t)];
            // This is the column order of a written tap: both times, then the four gains named
            // from and to a side, then the filter mix. Swapping two columns in the writer breaks
            // the comparison below.
            const double want[7] = {e.timeLeftMs,    e.timeRightMs,    e.leftFromLeft, e.leftFromRight,
                                    e.rightFromLeft, e.rightFromRight, e.filterMix};
            for (int f = 0; f < 7; ++f) EXPECT_EQ(static_cast<double>(bank["taps"][t][f]), want[f]) << b << ":" << t;
        }
    }
}

}  // namespace engine_curves_test
