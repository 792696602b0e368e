// The OTA filters' kernels alone: each curve's limits and knees, its antiderivative and slope
// against central differences, the residual form of the knee clips, the residual anti-aliased
// step that leaves the linear part unaveraged and holds its value, and the cascade's Newton
// solve against a dense elimination.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "filters/cascade_newton.h"
#include "filters/ota_curves.h"
#include "filters/ota_curves_lanes.h"

namespace ota_curves_test {

namespace {

using Curve = std::function<ov::CurvePoint(double)>;

const ov::LogCoshGrid& grid() { return ov::LogCoshGrid::get(); }

struct NamedCurve {
    const char* name;
    Curve curve;
};

const NamedCurve kCurves[] = {
    {"tanh", [](double x) { return ov::tanhTriple(x, grid()); }},
    {"3 tanh(x/3)", [](double x) { return ov::scaledTanhTriple(x, 3.0, grid()); }},
    {"0.68796 tanh(x/0.68796)", [](double x) { return ov::scaledTanhTriple(x, 0.68796, grid()); }},
    {"knee 1.2/0.12", [](double x) { return ov::quadraticKneeClip(x, {1.2, 0.12}, {1.2, 0.12}); }},
    {"PRO 3 stage", ov::cemStageClip},
    {"knee residual 3/0.75", [](double x) { return ov::quadraticKneeResidual(x, {3.0, 0.75}, {3.0, 0.75}); }},
    {"PRO 2 stage residual", ov::ssmStageClip},
};

TEST(OtaCurves, AntiderivativeAndSlopeAreConsistentWithTheCurve) {
    // F' = f and f' = slope by central differences, at points inside and on both sides of every
    // knee (none straddles a knee edge, where the slope has a corner); f(0) = F(0) = 0.
    constexpr double h = 1e-6;
    const double points[] = {-40.0, -3.2, -1.1, -0.9, -0.21, -0.19, -0.05, 0.03, 0.15, 0.35, 0.62,
                             0.95, 1.02, 1.15, 1.26, 1.5, 2.5, 3.3, 7.0};
    for (const NamedCurve& c : kCurves) {
        EXPECT_EQ(c.curve(0.0).f, 0.0) << c.name;
        EXPECT_EQ(c.curve(0.0).F, 0.0) << c.name;
        for (double x : points) {
            const ov::CurvePoint p = c.curve(x);
            EXPECT_NEAR((c.curve(x + h).F - c.curve(x - h).F) / (2.0 * h), p.f, 2e-8 * std::fmax(1.0, std::fabs(x)))
                << c.name << " at " << x;
            EXPECT_NEAR((c.curve(x + h).f - c.curve(x - h).f) / (2.0 * h), p.slope, 2e-7) << c.name << " at " << x;
        }
    }
}

TEST(OtaCurves, LimitsAndKnees) {
    struct Case {
        const char* name;
        Curve curve;
        double x, f, slope;
    };
    const Case cases[] = {
        {"3 tanh(x/3) far out", [](double x) { return ov::scaledTanhTriple(x, 3.0, grid()); }, -90.0, -3.0, 0.0},
        {"1.25 tanh(x/1.25) slope at 0", [](double x) { return ov::scaledTanhTriple(x, 1.25, grid()); }, 0.0, 0.0, 1.0},
        // Knee 1.2 / 0.12: the identity up to 1.08, L - k/4 at the limit, flat from 1.32.
        {"knee below", [](double x) { return ov::quadraticKneeClip(x, {1.2, 0.12}, {1.2, 0.12}); }, -1.08, -1.08, 1.0},
        {"knee at L", [](double x) { return ov::quadraticKneeClip(x, {1.2, 0.12}, {1.2, 0.12}); }, 1.2, 1.17, 0.5},
        {"knee flat", [](double x) { return ov::quadraticKneeClip(x, {1.2, 0.12}, {1.2, 0.12}); }, 1.32, 1.2, 0.0},
        {"knee far", [](double x) { return ov::quadraticKneeClip(x, {1.2, 0.12}, {1.2, 0.12}); }, -50.0, -1.2, 0.0},
        // PRO 2's feedback clip never passes +-0.6.
        {"knee 0.6/0.15 far", [](double x) { return ov::quadraticKneeClip(x, {0.6, 0.15}, {0.6, 0.15}); }, -7.0, -0.6, 0.0},
        // PRO 3's stage clip limits at 1.0476190580952383 above and at 1 below.
        {"PRO 3 stage positive", ov::cemStageClip, 9.0, 1.0476190580952383, 0.0},
        {"PRO 3 stage negative", ov::cemStageClip, -9.0, -1.0, 0.0},
        {"PRO 3 stage linear", ov::cemStageClip, -0.85, -0.85, 1.0},
        // PRO 2's stage clip (residual: f(x) - x) settles at 0.3 above and -0.2 below.
        {"PRO 2 stage positive", [](double x) { return ov::ssmStageClip(x); }, 4.0, 0.30000000000000004 - 4.0, -1.0},
        {"PRO 2 stage negative", [](double x) { return ov::ssmStageClip(x); }, -4.0, -0.20000000000000004 + 4.0, -1.0},
        {"PRO 2 stage linear", [](double x) { return ov::ssmStageClip(x); }, -0.17, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const ov::CurvePoint p = c.curve(c.x);
        EXPECT_DOUBLE_EQ(p.f, c.f) << c.name;
        EXPECT_DOUBLE_EQ(p.slope, c.slope) << c.name;
    }
}

TEST(OtaCurves, TheResidualIsTheClipLessTheIdentity) {
    const ov::KneeShape up{0.3, 0.2}, down{0.2, 0.02};
    for (double x : {-5.0, -0.21, -0.19, -0.1, 0.05, 0.2, 0.45, 0.6, 8.0}) {
        const ov::CurvePoint plain = ov::quadraticKneeClip(x, up, down);
        const ov::CurvePoint residual = ov::quadraticKneeResidual(x, up, down);
        EXPECT_NEAR(residual.f, plain.f - x, 1e-15) << x;
        EXPECT_NEAR(residual.F, plain.F - 0.5 * x * x, 1e-13) << x;
        EXPECT_DOUBLE_EQ(residual.slope, plain.slope - 1.0) << x;
    }
}

TEST(OtaCurves, ResidualStepPassesTheLinearPartAndHoldsItsRange) {
    const auto clipA = [](double x) { return ov::quadraticKneeResidual(x, {1.2, 0.12}, {1.2, 0.12}); };
    auto step = [&](double a, double p) { return ov::adaaResidualStep(clipA, a, p, clipA(p).F, -1.2, 1.2); };
    // Inside the linear range the value is the new argument itself, not the average a plain
    // step would give, with slope 1.
    const ov::AdaaStep linear = step(0.7, -0.4);
    EXPECT_EQ(linear.value, 0.7);
    EXPECT_EQ(linear.slope, 1.0);
    // Into the knee: the clip's mean departure over the step is added to the argument.
    const ov::AdaaStep knee = step(1.15, 1.0);
    const double meanDeparture = (clipA(1.15).F - clipA(1.0).F) / 0.15;
    EXPECT_NEAR(knee.value, 1.15 + meanDeparture, 1e-15);
    EXPECT_GT(knee.slope, 0.5);
    EXPECT_LT(knee.slope, 1.0);
    // A long step far past the limit overshoots and is held, with slope 0.
    const ov::AdaaStep held = step(9.0, 0.0);
    EXPECT_EQ(held.value, 1.2);
    EXPECT_EQ(held.slope, 0.0);
    EXPECT_EQ(step(-9.0, 0.0).value, -1.2);
    // A barely moving argument takes the midpoint form with half the curve's slope.
    const ov::AdaaStep still = step(1.25 + 4e-7, 1.25);
    EXPECT_NEAR(still.value, 1.25 + 4e-7 + clipA(1.25 + 2e-7).f, 1e-15);
    EXPECT_NEAR(still.slope, 1.0 + 0.5 * clipA(1.25 + 2e-7).slope, 1e-12);
}

TEST(OtaCurves, CascadeNewtonStepSolvesTheBidiagonalSystemWithItsCorner) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> slope(0.0, 4.0), sign(-1.0, 1.0), value(-2.0, 2.0);
    for (int trial = 0; trial < 50; ++trial) {
        ov::CascadeJacobian j{};
        for (double& d : j.diag) d = 1.0 + slope(rng);
        for (double& b : j.below) b = (trial % 2 ? -1.0 : 1.0) * slope(rng);
        j.corner = sign(rng) * slope(rng);
        const double r[4] = {value(rng), value(rng), value(rng), value(rng)};
        double delta[4];
        ASSERT_TRUE(ov::solveCascadeNewton(j, r, delta));
        // J delta reproduces r.
        const double back[4] = {j.diag[0] * delta[0] + j.corner * delta[3], j.below[0] * delta[0] + j.diag[1] * delta[1],
                                j.below[1] * delta[1] + j.diag[2] * delta[2], j.below[2] * delta[2] + j.diag[3] * delta[3]};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], r[i], 1e-10 * (1.0 + std::fabs(r[i]))) << trial << " " << i;
    }
    // A singular corner correction is reported, not returned.
    const ov::CascadeJacobian singular{{1.0, 1.0, 1.0, 1.0}, {-1.0, -1.0, -1.0}, -1.0};  // 1 + corner q3 = 0
    const double r[4] = {1.0, 0.0, 0.0, 0.0};
    double delta[4];
    EXPECT_FALSE(ov::solveCascadeNewton(singular, r, delta));
}

#if OV_LOG_COSH_LANES
// The solvers step two stages in lanes and must get the scalar step's bits in each: both forms
// (a clear step and one below the tolerance, which takes the midpoint), the tolerance's edge,
// arguments past the grid, zeros of either sign, infinities and NaN, beside one another.
TEST(OtaCurves, TanhStepInLanesHoldsTheScalarBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, p;
    };
    std::vector<Case> cases = {{0.3, 0.1},        {0.3, 0.3 + 5e-7}, {0.3, 0.3 + 1e-6}, {0.0, -0.0},   {-0.0, 1e-9},
                               {-2.5, 1.7},       {59.0, 61.0},      {61.0, 61.0},      {-70.0, 3.0},  {inf, 0.2},
                               {0.2, -inf},       {nan, 0.4},        {0.4, nan},        {1e300, -1e300}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> spread(-8.0, 8.0), tiny(-2e-6, 2e-6);
    for (int i = 0; i < 2000; ++i) {
        const double p = spread(rng);
        cases.push_back({i % 2 ? p + tiny(rng) : spread(rng), p});
    }
    auto bits = [](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const auto check = [&](const char* name, const auto& curve, const auto& lanes) {
        const size_t n = cases.size();
        for (size_t i = 0; i < n; ++i) {
            const Case c0 = cases[i], c1 = cases[(i * 7 + 3) % n];
            const double f0 = curve(c0.p).F, f1 = curve(c1.p).F;
            const ov::AdaaStep s0 = ov::adaaStep(curve, c0.a, c0.p, f0, 0.5), s1 = ov::adaaStep(curve, c1.a, c1.p, f1, 0.5);
            const ov::AdaaStepLanes l = ov::adaaStepLanes(lanes, _mm_set_pd(c1.a, c0.a), _mm_set_pd(c1.p, c0.p),
                                                          _mm_set_pd(f1, f0), 0.5);
            const double got[6] = {ov::lane0(l.value), ov::lane1(l.value), ov::lane0(l.slope),
                                   ov::lane1(l.slope), ov::lane0(l.F),     ov::lane1(l.F)};
            const double want[6] = {s0.value, s1.value, s0.slope, s1.slope, s0.F, s1.F};
            for (int j = 0; j < 6; ++j)
                ASSERT_EQ(bits(got[j]), bits(want[j])) << name << ", steps " << c0.p << " -> " << c0.a << " beside "
                                                       << c1.p << " -> " << c1.a << ", result " << j;
            ASSERT_EQ(_mm_movemask_pd(l.atArgument), (s0.atArgument ? 1 : 0) | (s1.atArgument ? 2 : 0)) << name;
        }
    };
    check("tanh", [](double x) { return ov::tanhTriple(x, grid()); }, [](__m128d x) { return ov::tanhLanes(x, grid()); });
    for (const double scale : {1.25, 3.0})
        check("scaled tanh", [scale](double x) { return ov::scaledTanhTriple(x, scale, grid()); },
              [scale](__m128d x) { return ov::scaledTanhLanes(x, scale, grid()); });
}
#endif

}  // namespace

}  // namespace ota_curves_test
