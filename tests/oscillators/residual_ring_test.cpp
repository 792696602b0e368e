// ResidualRing::add reads the residuals point by point and takes four slots at a time where
// SSE2 is: every slot must still receive, to the bit, what the segment-by-segment form gives
// (segment i + floor(-fraction) read at points k and k + 1, the difference in float, the rest
// in double, slot += float(amplitude r)). Events at every ring position (so that some runs
// wrap around the ring), fractions on and between the grid points, at a segment edge
// (f = 0, where the first segment is left out) and far enough out that only a few slots or
// none are reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "modules/blep_residuals.h"

namespace residual_ring_test {

namespace {

// The segment-by-segment form, on a plain ring of 32 floats.
void addByRows(float (&ring)[ov::ResidualRing::kSize], int32_t index, const ov::ResidualTable& table, double amplitude,
               double fraction) {
    const double shifted = -fraction;
    const double whole = std::floor(shifted);
    if (!(whole > -32.0 && whole < 32.0)) return;
    const double f = (shifted - whole) * (ov::kResidualPoints - 1);
    const int k = std::clamp(static_cast<int>(f), 0, ov::kResidualPoints - 2);
    const double w = f - k;
    const int offset = static_cast<int>(whole);
    for (int i = -ov::kResidualHalfWidth; i < ov::kResidualHalfWidth; ++i) {
        const int s = i + offset;
        if (s < -ov::kResidualHalfWidth || s >= ov::kResidualHalfWidth) continue;
        if (s == -ov::kResidualHalfWidth && f == 0.0) continue;
        const float* row = table[s + ov::kResidualHalfWidth];
        const double r = row[k] + (row[k + 1] - row[k]) * w;
        ring[(index + i) & (ov::ResidualRing::kSize - 1)] += static_cast<float>(amplitude * r);
    }
}

TEST(ResidualRing, AddGivesEverySlotTheSegmentBySegmentBits) {
    const ov::ResidualTables& tables = ov::residualTables();
    std::mt19937 random(20240607u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double fixed[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.999999, 1.0 / 64.0, -3.0 / 64.0, 15.25, -15.75, 16.0, -16.0,
                            31.5, -31.5, 40.0, -40.0};
    ov::ResidualRing ring;
    float reference[ov::ResidualRing::kSize] = {};
    for (int round = 0; round < 4000; ++round) {
        const bool ramp = (round & 1) != 0;
        const double fraction = round < 16 * 8 ? fixed[round % 16] : unit(random) * (round % 7 == 0 ? 20.0 : 1.0);
        const double amplitude = 2.5 * unit(random);
        const int32_t index = ring.index();
        ring.add(ramp ? tables.rampColumns : tables.stepColumns, amplitude, fraction);
        addByRows(reference, index, ramp ? tables.ramp : tables.step, amplitude, fraction);
        for (int32_t s = 0; s < ov::ResidualRing::kSize; ++s) {
            ASSERT_EQ(std::bit_cast<uint32_t>(ring.slot(s)), std::bit_cast<uint32_t>(reference[s]))
                << "round " << round << " fraction " << fraction << " slot " << s;
        }
        // Move on by one to seven samples, as the ring does (the slot read out is cleared).
        for (int step = 0, steps = 1 + round % 7; step < steps; ++step) {
            const float naive = static_cast<float>(unit(random));
            const int32_t at = ring.index();
            reference[at] += naive;
            const int32_t out = (at + ov::ResidualRing::kLatency) & (ov::ResidualRing::kSize - 1);
            EXPECT_EQ(std::bit_cast<uint32_t>(ring.push(naive)), std::bit_cast<uint32_t>(reference[out]));
            reference[out] = 0.0f;
        }
    }
}

}  // namespace

}  // namespace residual_ring_test
