// The tables built per sample rate stay bounded however many host rates a
// process meets: an engine holds its rates' tables while it lives, and the
// tables of rates no engine holds any more are freed (but for the last
// engine's), on the message thread, never under a live engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "filters/filter_calibration.h"
#include "modules/wavetable_set.h"
#include "ov_api.h"
#include "support/engine_rig.h"

namespace rate_tables_test {

namespace {

// Peak of a note rendered for 2048 samples, or NaN when a sample was not finite.
float playNote(OvEngine* e) {
    ov_note_on(e, 60, 0.9f, 0);
    std::vector<float> left(512), right(512);
    float peak = 0.0f;
    for (int b = 0; b < 4; ++b) {
        ov_render_io_stereo(e, nullptr, left.data(), right.data(), 512);
        for (int i = 0; i < 512; ++i) {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return NAN;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    ov_note_off(e, 60, 0);
    return peak;
}

TEST(RateTables, ManyHostRatesKeepOnlyTheLiveEnginesTables) {
    OvEngine* live = ov_create(44100.0);
    ASSERT_NE(live, nullptr);
    const ov::wt::TableSet* liveSet = ov::wt::tableSetFor(44100.0);
    const int32_t sets = ov::wt::cachedTableSetCount();
    const int32_t calibrations = ov::cachedCalibrationTableCount();

    // Six host rates, one engine each, made, played and destroyed in turn
    // (a host probing rates; before, every one stayed resident for good).
    for (int k = 0; k < 6; ++k) {
        OvEngine* e = ov_create(30011.0 + 1733.0 * k);
        ASSERT_NE(e, nullptr);
        EXPECT_GT(playNote(e), 0.0f) << k;
        ov_destroy(e);
    }
    // At most the last engine's tables stay beside the live one's: two
    // wavetable sets, five calibration tables of each of the eight kinds.
    EXPECT_LE(ov::wt::cachedTableSetCount(), sets + 2);
    EXPECT_LE(ov::cachedCalibrationTableCount(), calibrations + 8 * 5);
    // The live engine's tables were neither freed nor rebuilt, and it plays.
    EXPECT_EQ(ov::wt::tableSetFor(44100.0), liveSet);
    EXPECT_GT(playNote(live), 0.0f);
    ov_destroy(live);
    // The last engine's tables stay for the next engine at its rate; an engine at another rate
    // lets them go before it builds its own.
    OvEngine* again = ov_create(44100.0);
    EXPECT_EQ(ov::wt::tableSetFor(44100.0), liveSet);
    ov_destroy(again);
    OvEngine* other = ov_create(32000.0);
    EXPECT_EQ(ov::wt::cachedTableSetCount(), sets);
    ov_destroy(other);
}

// A bad host rate (not positive, not finite, beyond any audio rate) runs the
// engine at a stand-in rate, and that is the rate whose tables it holds. Engine
// A plays a wavetable note through a filter that reads a calibration table and
// is re-prepared at the bad rate while engine B holds another rate, so the
// tables of every rate nothing holds are freed: A must read only tables it
// holds (the memory checker sees a stray read) and keep sounding.
TEST(RateTables, BadHostRateHoldsTheTablesTheEnginePlaysWith) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double bad[] = {0.0, -1.0, kNaN, kInf, -kInf, 1e-300, 1e300};
    ovtest::Rig a(48000.0);
    a.set("osc1_model", 1.0f).set("filter_model", 13.0f);  // WAVETABLE into PRO 2
    OvEngine* b = ov_create(44100.0);
    ASSERT_NE(b, nullptr);
    ov_prepare(b, 22050.0);
    for (const double rate : bad) {
        ov_prepare(a.api(), 48000.0);
        ov_note_on(a.api(), 60, 0.9f, 0);
        a.render(512);
        ov_prepare(a.api(), rate);
        EXPECT_GT(playNote(a.api()), 0.0f) << "bad rate " << rate;
    }
    ov_destroy(b);
}

// Rates a hair apart share tables, built for the rate rounded to 0.01 Hz.
TEST(RateTables, NearlyEqualRatesShareOneTable) {
    const struct {
        double a, b;
        bool shared;
    } cases[] = {
        {48000.0, 48000.0 + 1e-7, true},
        {48000.0, 47999.996, true},
        {48000.0, 48000.02, false},
        {44100.0, 44100.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ov::wt::tableSetFor(c.a) == ov::wt::tableSetFor(c.b), c.shared) << c.a << " " << c.b;
        EXPECT_EQ(ov::svfGainTable(c.a) == ov::svfGainTable(c.b), c.shared) << c.a << " " << c.b;
    }
    EXPECT_EQ(ov::wt::tableSetFor(48000.0 + 1e-7)->rate, 48000.0);
}

}  // namespace

}  // namespace rate_tables_test
