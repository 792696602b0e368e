// What every circuit model owes the bank, checked on each: setters clamp to the model's ranges
// and ignore NaN, and a render from reset repeats bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "filter_bench.h"
#include "filters/cem3320.h"
#include "filters/comb_filter.h"
#include "filters/diode_ladder.h"
#include "filters/one_pole_filter.h"
#include "filters/roland_ota.h"
#include "filters/sallen_key.h"
#include "filters/ssm2040.h"
#include "filters/steiner_parker.h"
#include "filters/svf_ota.h"
#include "filters/formant_filter.h"
#include "filters/wasp_filter.h"
#include "filters/xpander.h"

namespace filter_models_test {

namespace {

// The top of each model's own resonance range (0: the model has no resonance).
template <class Model>
constexpr float kTopResonance = 0.0f;
template <>
constexpr float kTopResonance<ov::DiodeLadder> = 60.0f;
template <>
constexpr float kTopResonance<ov::SvfOta> = 4.0f;
template <>
constexpr float kTopResonance<ov::Comb> = 1.0f;
template <>
constexpr float kTopResonance<ov::SallenKey> = 4.0f;
template <>
constexpr float kTopResonance<ov::RolandOta> = 4.5f;
template <>
constexpr float kTopResonance<ov::Cem3320> = 4.3f;
template <>
constexpr float kTopResonance<ov::Ssm2040> = 4.76f;
template <>
constexpr float kTopResonance<ov::Xpander> = 4.2f;
template <>
constexpr float kTopResonance<ov::SteinerParker> = 4.0f;
template <>
constexpr float kTopResonance<ov::WaspFilter> = 4.0f;
template <>
constexpr float kTopResonance<ov::Formant> = 4.0f;

template <class Model>
class FilterModels : public ::testing::Test {};

using Models = ::testing::Types<ov::OnePole, ov::DiodeLadder, ov::SvfOta, ov::Comb, ov::SallenKey, ov::RolandOta,
                                    ov::Cem3320, ov::Ssm2040, ov::Xpander, ov::SteinerParker, ov::WaspFilter,
                                    ov::Formant>;
TYPED_TEST_SUITE(FilterModels, Models);

TYPED_TEST(FilterModels, SettersClampAndIgnoreNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TypeParam m;
    m.setCutoff(5.0);
    EXPECT_EQ(m.cutoff(), 20.0);
    m.setCutoff(1e6);
    EXPECT_EQ(m.cutoff(), 20000.0);
    m.setCutoff(nan);
    EXPECT_EQ(m.cutoff(), 20000.0);
    m.setDrive(0.0f);
    EXPECT_EQ(m.drive(), 0.1f);
    m.setDrive(1000.0f);
    EXPECT_EQ(m.drive(), 100.0f);
    m.setDrive(nan);
    EXPECT_EQ(m.drive(), 100.0f);
    constexpr float top = kTopResonance<TypeParam>;
    if constexpr (top > 0.0f) {
        m.setResonance(top);
        EXPECT_EQ(m.resonance(), top) << "the top of the range is accepted";
        m.setResonance(top + 1.0f);
        EXPECT_EQ(m.resonance(), top);
        m.setResonance(nan);
        EXPECT_EQ(m.resonance(), top);
        m.setResonance(-1.0f);
        EXPECT_EQ(m.resonance(), 0.0f);
    }
}

TYPED_TEST(FilterModels, RendersFromResetAreBitIdentical) {
    // A loud sawtooth under a cutoff sweep, so every path (saturation, table lookups, the
    // solvers' warm starts) carries state from sample to sample. The render starts and ends at
    // the set cutoff: a reset must not leave a coefficient behind for an unchanged cutoff.
    constexpr double rate = 48000.0;
    TypeParam m;
    m.prepare(rate);
    m.setCutoff(900.0);
    m.setResonance(0.6f * kTopResonance<TypeParam>);
    m.setDrive(3.0f);
    auto render = [&m] {
        std::vector<float> y(6000);
        for (std::size_t i = 0; i < y.size(); ++i) {
            const float saw = static_cast<float>(2.0 * std::fmod(i * 110.0 / rate, 1.0) - 1.0);
            const bool sweeping = i >= 1000 && i < 5000;
            const float octaves = sweeping ? static_cast<float>(2.0 * std::sin((i - 1000) * 0.002)) : 0.0f;
            y[i] = bench::step(m, saw, octaves);
        }
        return y;
    };
    const std::vector<float> first = render();
    m.reset();
    const std::vector<float> second = render();
    EXPECT_EQ(first, second);
    EXPECT_GT(bench::peak(first), 0.05f);
    EXPECT_TRUE(bench::allFinite(first));
}

}  // namespace

}  // namespace filter_models_test
