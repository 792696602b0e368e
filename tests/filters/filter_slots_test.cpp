// The two filter slots and their mix, wired as a voice wires them, in the four routings, with
// the balance law, the twin banks, and a disabled slot's zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/clip_curves.h"
#include "filter_bench.h"
#include "filters/filter_bank.h"
#include "modules/filter_mix.h"
#include "modules/filter_slot.h"
#include "modules/filter_slot2.h"

namespace filter_slots_test {

namespace {

constexpr double kRate = 48000.0;

enum class Routing { Single, Series, Parallel, SplitEven, SplitOdd };

// Slot 1 -> slot 2 (series input) -> mix, twins wired to a shared twin signal, as in a voice.
struct FilterPath {
    ov::FilterSlot slot1;
    ov::FilterSlot2 slot2;
    ov::FilterMix mix;
    float twinSignal = 0.0f;

    FilterPath() {
        slot1.setTwinSource(&twinSignal);
        slot2.setTwinSources(&twinSignal, slot1.twinOutputPtr());
        mix.setTwinSources(slot1.twinOutputPtr(), slot2.twinOutputPtr());
        slot1.prepare(kRate);
        slot2.prepare(kRate);
        mix.prepare(kRate);
        for (ov::FilterBank* b : {&slot1.bank(), &slot1.twin(), &slot2.bank(), &slot2.twin()}) b->setCutoff(1200.0);
    }

    void route(Routing r) {
        struct Row {
            bool one, two, serial;
            int32_t mode;
        };
        const Row rows[] = {{true, false, false, 0}, {true, true, true, 1}, {true, true, false, 2},
                            {true, false, false, 0}, {false, true, false, 1}};
        const Row& row = rows[static_cast<int>(r)];
        slot1.setEnabled(row.one);
        slot2.setEnabled(row.two);
        slot2.setSerial(row.serial);
        mix.setMode(row.mode);
    }

    void setTwin(bool on) {
        slot1.setTwinEnabled(on);
        slot2.setTwinEnabled(on);
        mix.setTwinEnabled(on);
    }

    // One voice sample: main input a feeds slot 1 and slot 2's own input; the twin signal t.
    float step(float a, float t) {
        twinSignal = t;
        const float in1[2] = {a, 0.0f};
        float y1 = 0.0f, y2 = 0.0f, y = 0.0f;
        slot1.process(in1, &y1);
        const float in2[3] = {a, y1, 0.0f};
        slot2.process(in2, &y2);
        const float inMix[2] = {y1, y2};
        mix.process(inMix, &y);
        return y;
    }
};

// A reference bank with the slots' settings.
struct Reference {
    ov::FilterBank bank;
    Reference() {
        bank.prepare(kRate);
        bank.setCutoff(1200.0);
    }
    float operator()(float x) { return bench::step(bank, x); }
};

TEST(FilterSlots, TheFourRoutingsAsAVoiceDrivesThem) {
    const std::vector<float> x = tone::sine(2000, 900.0 / kRate, 1.5);
    struct Case {
        Routing routing;
        const char* name;
    };
    for (const Case& c : {Case{Routing::Single, "SINGLE"}, Case{Routing::Series, "SERIES"},
                          Case{Routing::Parallel, "PARALLEL"}, Case{Routing::SplitEven, "SPLIT even"},
                          Case{Routing::SplitOdd, "SPLIT odd"}}) {
        FilterPath path;
        path.route(c.routing);
        path.mix.setBalance(0.5f);
        Reference first, second;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float y = path.step(x[i], 0.0f);
            float expected = 0.0f;
            switch (c.routing) {
                case Routing::Single:
                case Routing::SplitEven: expected = first(x[i]); break;
                case Routing::Series: expected = second(first(x[i])); break;
                case Routing::Parallel: expected = ov::softClip3(second(x[i]) + first(x[i])); break;
                case Routing::SplitOdd: expected = second(x[i]); break;
            }
            ASSERT_EQ(y, expected) << c.name << " sample " << i;
        }
    }
}

TEST(FilterSlots, BalanceWeighsTheParallelSlots) {
    struct Case {
        float balance, weight1, weight2;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f},
                          {0.75f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-3.0f, 1.0f, 0.0f}, {7.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        FilterPath path;
        path.route(Routing::Parallel);
        path.mix.setBalance(c.balance);
        EXPECT_EQ(path.mix.weight1(), c.weight1) << c.balance;
        EXPECT_EQ(path.mix.weight2(), c.weight2) << c.balance;
        // Slot 2 fed at its own input only: its share of the mix follows weight 2.
        Reference ref;
        const std::vector<float> x = tone::sine(1000, 500.0 / kRate, 0.3);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float both = ref(x[i]);
            ASSERT_FLOAT_EQ(path.step(x[i], 0.0f), c.weight2 * both + c.weight1 * both) << c.balance << " " << i;
        }
    }
    // Two inputs of 2 at full weight: the sum 4 is soft-clipped to 3 + 2 tanh(0.5).
    ov::FilterMix mix;
    mix.setMode(ov::FilterMix::kBalance);
    mix.setBalance(0.5f);
    const float in[2] = {2.0f, 2.0f};
    float out = 0.0f;
    mix.process(in, &out);
    EXPECT_FLOAT_EQ(out, 3.0f + 2.0f * std::tanh(0.5f));

    // A NaN balance keeps the balance in force, the construction one included.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    ov::FilterMix fresh;
    fresh.setBalance(kNaN);
    EXPECT_EQ(fresh.weight1(), 1.0f);
    EXPECT_EQ(fresh.weight2(), 1.0f);
    mix.setBalance(0.75f);
    mix.setBalance(kNaN);
    EXPECT_EQ(mix.weight1(), 0.5f);
    EXPECT_EQ(mix.weight2(), 1.0f);
    mix.process(in, &out);
    EXPECT_FLOAT_EQ(out, 3.0f);
}

TEST(FilterSlots, TwinsFollowTheMainPathAndStopWhenOff) {
    const std::vector<float> x = tone::sine(1500, 700.0 / kRate, 0.8);
    for (Routing r : {Routing::Series, Routing::Parallel}) {
        FilterPath path;
        path.route(r);
        path.mix.setBalance(0.5f);
        path.setTwin(true);
        for (float v : x) {
            // The twin signal equals the main signal: the twin mix must equal the main mix.
            const float y = path.step(v, v);
            ASSERT_EQ(path.mix.twinOutput(), y);
        }
        ASSERT_NE(path.mix.twinOutput(), 0.0f);
        // Switching the twins off clears their outputs, which then stay 0.
        path.setTwin(false);
        EXPECT_EQ(path.slot1.twinOutput(), 0.0f);
        EXPECT_EQ(path.slot2.twinOutput(), 0.0f);
        EXPECT_EQ(path.mix.twinOutput(), 0.0f);
        for (float v : x) path.step(v, v);
        EXPECT_EQ(path.slot1.twinOutput(), 0.0f);
        EXPECT_EQ(path.slot2.twinOutput(), 0.0f);
        EXPECT_EQ(path.mix.twinOutput(), 0.0f);
    }
    // A missing twin source reads as 0.
    ov::FilterSlot lone;
    lone.prepare(kRate);
    lone.setTwinEnabled(true);
    const float in[2] = {0.5f, 0.0f};
    float out = 0.0f;
    for (int i = 0; i < 100; ++i) lone.process(in, &out);
    EXPECT_NE(out, 0.0f);
    EXPECT_EQ(lone.twinOutput(), 0.0f);
}

// A twin bank takes its main bank's cutoff work over before each sample (both read the same
// offset): with every setting and the rate matching or not, the twin filters exactly as a bank
// of its own, and where the settings match it skips the work (the formant's coefficients).
TEST(FilterSlots, TwinsReuseTheMainCutoffWorkAndFilterAsTheirOwnBank) {
    const std::vector<float> a = tone::sine(1500, 440.0 / kRate, 0.7);
    const std::vector<float> t = tone::sine(1500, 610.0 / kRate, 0.9);
    // The offset moves every sample, holds for a stretch, moves again.
    const auto offset = [](std::size_t i) {
        return i >= 500 && i < 700 ? 0.5f : static_cast<float>(2.5 * std::sin(0.011 * static_cast<double>(i)));
    };
    ov::FilterOptions other;
    other.vowel = 0.8f;
    other.waspVariant = 0;
    other.skResponse = 1;
    other.cemSlope = 1;
    struct Case {
        const char* name;
        double cutoff;
        float resonance;
        float drive;
        const ov::FilterOptions* options;  // the twin's; nullptr: the main bank's
        double rate;
    };
    const Case cases[] = {{"same settings", 900.0, 1.5f, 1.0f, nullptr, kRate},
                          {"same, driven hard", 900.0, 1.5f, 8.0f, nullptr, kRate},
                          {"other cutoff", 2500.0, 1.5f, 1.0f, nullptr, kRate},
                          {"other resonance", 900.0, 3.5f, 1.0f, nullptr, kRate},
                          {"other options", 900.0, 1.5f, 1.0f, &other, kRate},
                          {"other rate", 900.0, 1.5f, 1.0f, nullptr, 2.0 * kRate}};
    for (int32_t model = 0; model < ov::kFilterModelCount; ++model) {
        for (const Case& c : cases) {
            float twinSignal = 0.0f;
            ov::FilterSlot slot;
            slot.setTwinSource(&twinSignal);
            slot.prepare(kRate);
            slot.twin().prepare(c.rate);
            slot.setTwinEnabled(true);
            ov::FilterBank reference;
            reference.prepare(c.rate);
            ov::FilterOptions same;
            same.vowel = 0.3f;
            const auto setUp = [model](ov::FilterBank& b, const ov::FilterOptions& o, double hz, float r, float d) {
                b.applyOptions(o);
                b.setModel(model);
                b.setCutoff(hz);
                b.setResonance(r);
                b.setDrive(d);
            };
            setUp(slot.bank(), same, 900.0, 1.5f, c.drive);
            for (ov::FilterBank* b : {&slot.twin(), &reference})
                setUp(*b, c.options != nullptr ? *c.options : same, c.cutoff, c.resonance, c.drive);
            for (std::size_t i = 0; i < a.size(); ++i) {
                twinSignal = t[i];
                const float in[2] = {a[i], offset(i)};
                float y = 0.0f;
                slot.process(in, &y);
                ASSERT_EQ(slot.twinOutput(), bench::step(reference, t[i], offset(i)))
                    << "model " << model << ", " << c.name << ", sample " << i;
            }
        }
    }

    // Both slots' twins, settings matching: the formant coefficients are computed by the main
    // banks only.
    FilterPath path;
    path.route(Routing::Parallel);
    path.setTwin(true);
    for (ov::FilterBank* b : {&path.slot1.bank(), &path.slot1.twin(), &path.slot2.bank(), &path.slot2.twin()}) {
        b->setModel(ov::kFilterFormant);
        b->setCutoff(1200.0);
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        path.twinSignal = t[i];
        const float in1[2] = {a[i], offset(i)};
        float y1 = 0.0f, y2 = 0.0f;
        path.slot1.process(in1, &y1);
        const float in2[3] = {a[i], y1, offset(i)};
        path.slot2.process(in2, &y2);
    }
    EXPECT_GT(path.slot1.bank().formant().coefficientUpdates(), 1000u);
    EXPECT_GT(path.slot2.bank().formant().coefficientUpdates(), 1000u);
    EXPECT_EQ(path.slot1.twin().formant().coefficientUpdates(), 0u);
    EXPECT_EQ(path.slot2.twin().formant().coefficientUpdates(), 0u);
}

TEST(FilterSlots, ADisabledSlotWritesZerosAndKeepsItsBanksFrozen) {
    FilterPath path;
    path.route(Routing::Parallel);
    path.setTwin(true);
    const std::vector<float> x = tone::sine(800, 300.0 / kRate, 0.8);
    for (float v : x) path.step(v, v);
    const float frozen = path.slot2.bank().lastOutput();
    ASSERT_NE(frozen, 0.0f);
    path.route(Routing::Single);
    for (float v : x) {
        path.step(v, v);
        const float in2[3] = {v, v, 0.0f};
        float y2 = 1.0f;
        path.slot2.process(in2, &y2);
        ASSERT_EQ(y2, 0.0f);
        ASSERT_EQ(path.slot2.twinOutput(), 0.0f);
    }
    EXPECT_EQ(path.slot2.bank().lastOutput(), frozen);
}

}  // namespace

}  // namespace filter_slots_test
