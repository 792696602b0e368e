// The six common effects switched on and off and moved to another model every block, through
// the engine, from 8 kHz to 384 kHz: nothing allocates on the rendering thread after the first
// block and every sample stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "support/allocation_counter.h"

namespace fx_switching_test {

namespace {

constexpr int32_t kBlock = 256;

TEST(FxSwitching, EveryBlockOnOffAndAnotherModelAtEveryRate) {
    const char* const switches[] = {"stomp_on", "amp_on", "cab_on", "plate_on", "tape_on", "modfx_on"};
    // Each model choice runs through and past its range (the registry clamps the rest).
    struct Model {
        const char* id;
        int32_t count;
    };
    const Model models[] = {{"stomp_circuit", 7}, {"stomp_variant", 4}, {"amp_model", 8}, {"modfx_mode", 6},
                            {"plate_velm_mode", 13}, {"cab_mic", 5}};
    for (const double rate : {8000.0, 44100.0, 192000.0, 384000.0}) {
        OvEngine* e = ov_create(rate);
        auto* engine = reinterpret_cast<ov::Engine*>(e);
        ASSERT_GE(engine->findParam("ext_route"), 0);
        ov_set_param(e, engine->findParam("ext_route"), 3.0f);  // the input through the effects
        std::vector<float> x(kBlock), l(kBlock), r(kBlock);
        ov_render_io_stereo(e, x.data(), l.data(), r.data(), kBlock);
        int32_t nonFinite = 0;
        double energy = 0.0;
        const ovtest::AllocationScope allocations;
        for (int32_t b = 0; b < 48; ++b) {
            for (int32_t k = 0; k < 6; ++k) ov_set_param(e, engine->findParam(switches[k]), static_cast<float>((b + k) % 2));
            for (const Model& m : models) ov_set_param(e, engine->findParam(m.id), static_cast<float>(b % m.count));
            // A loud chord of sawtooths at about 440 Hz and its fifth.
            for (int32_t i = 0; i < kBlock; ++i) {
                const double t = static_cast<double>(b * kBlock + i) / rate;
                x[static_cast<size_t>(i)] = static_cast<float>(0.9 * (std::fmod(440.0 * t, 1.0) + std::fmod(660.0 * t, 1.0) - 1.0));
            }
            ov_render_io_stereo(e, x.data(), l.data(), r.data(), kBlock);
            for (int32_t i = 0; i < kBlock; ++i) {
                const double a = l[static_cast<size_t>(i)], c = r[static_cast<size_t>(i)];
                if (std::isfinite(a) && std::isfinite(c)) energy += a * a + c * c;
                else ++nonFinite;
            }
        }
        const std::size_t allocated = allocations.count();  // (a failing check allocates its message)
        EXPECT_EQ(allocated, 0u) << rate;
        EXPECT_EQ(nonFinite, 0) << rate;
        EXPECT_GT(energy, 0.01) << rate;  // the chord came through
        ov_destroy(e);
    }
}

}  // namespace

}  // namespace fx_switching_test
