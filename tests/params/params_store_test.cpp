// The parameter store: clamping, counters, stamps and bit-exact change
// detection, on a small registry of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "params/params.h"

namespace params_store_test {

namespace {

class ParamsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ParamDef d;
        d.id = "level";
        d.name = "Level";
        d.min = -1.0f;
        d.max = 1.0f;
        d.def = 0.0f;
        level = params.add(d);
        ParamDef e;
        e.id = "rate";
        e.name = "Rate";
        e.min = 0.0f;
        e.max = 10.0f;
        e.def = 2.0f;
        rate = params.add(e);
    }
    Params params;
    int32_t level = -1, rate = -1;
};

TEST_F(ParamsStore, ClampsWritesIntoTheRange) {
    struct Case {
        float in, stored;
    };
    for (Case c : {Case{-5.0f, -1.0f}, Case{5.0f, 1.0f}, Case{0.25f, 0.25f}, Case{-1.0f, -1.0f},
                   Case{std::numeric_limits<float>::infinity(), 1.0f},
                   Case{-std::numeric_limits<float>::infinity(), -1.0f}}) {
        params.set(level, c.in);
        EXPECT_EQ(params.get(level), c.stored) << "input " << c.in;
    }
}

TEST_F(ParamsStore, CountersAndStampsFollowTheWrites) {
    EXPECT_EQ(params.stamp(level), 0u);
    params.set(level, 0.5f);
    EXPECT_EQ(params.setCounter(), 1u);
    EXPECT_EQ(params.changeCounter(), 1u);
    EXPECT_EQ(params.stamp(level), 1u);

    // Writing the stored value again moves the set counter and stamp only.
    params.set(level, 0.5f);
    EXPECT_EQ(params.setCounter(), 2u);
    EXPECT_EQ(params.changeCounter(), 1u);
    EXPECT_EQ(params.stamp(level), 2u);

    // A, B, A: A is the more recent; a parameter never set keeps stamp 0.
    params.set(rate, 3.0f);
    params.set(level, 0.75f);
    EXPECT_GT(params.stamp(level), params.stamp(rate));
    EXPECT_GT(params.stamp(rate), 0u);

    // -0.0 over +0.0 is a change of bits, hence a change.
    params.set(level, 0.0f);
    const uint64_t before = params.changeCounter();
    params.set(level, -0.0f);
    EXPECT_EQ(params.changeCounter(), before + 1);
    EXPECT_TRUE(std::signbit(params.get(level)));
}

TEST_F(ParamsStore, IgnoresIndicesOutOfRangeAndNaN) {
    params.set(level, 0.5f);
    const uint64_t sets = params.setCounter(), changes = params.changeCounter();
    for (int32_t bad : {-1, params.count(), 1 << 30}) {
        params.set(bad, 0.1f);
        EXPECT_EQ(params.get(bad), 0.0f);
        EXPECT_FALSE(params.isValidIndex(bad));
        EXPECT_EQ(params.stamp(bad), 0u);
        EXPECT_STREQ(params.spec(bad).id, "");
    }
    // A NaN would poison every reader and the JSON document: it is refused.
    params.set(level, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(params.get(level), 0.5f);
    EXPECT_EQ(params.setCounter(), sets);
    EXPECT_EQ(params.changeCounter(), changes);
}

TEST(ParamsAdd, OrdersTheRangeAndClampsTheInitialValue) {
    Params params;
    ParamDef d;
    d.id = "x";
    d.name = "X";
    d.min = 5.0f;
    d.max = 1.0f;
    d.def = 7.0f;
    const int32_t i = params.add(d);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(d.min, 1.0f);  // swapped in the caller's descriptor too
    EXPECT_EQ(d.max, 5.0f);
    EXPECT_EQ(params.spec(i).min, 1.0f);
    EXPECT_EQ(params.spec(i).max, 5.0f);
    EXPECT_EQ(params.get(i), 5.0f);
    d.def = -3.0f;
    EXPECT_EQ(params.get(params.add(d)), 1.0f);
    EXPECT_EQ(params.count(), 2);
    EXPECT_EQ(params.setCounter(), 0u);
}

}  // namespace

}  // namespace params_store_test
