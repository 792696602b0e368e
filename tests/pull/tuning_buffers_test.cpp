// Installed tuning tables are double-buffered: a new table goes into the buffer the voices are
// not reading, so the table in use is never written while a block may be reading it.
#include <algorithm>

#include "support/engine_rig.h"

namespace tuning_buffers_test {

namespace {

using ovtest::Rig;

struct Table {
    double hz[128];
};

Table ramp(double first, double step) {
    Table t{};
    for (int32_t k = 0; k < 128; ++k) t.hz[k] = first + step * k;
    return t;
}

bool holds(const ov::NoteFrequencyTable* buffer, const Table& t) {
    return buffer != nullptr && std::equal(std::begin(t.hz), std::end(t.hz), std::begin(buffer->hz));
}

TEST(TuningBuffers, AnInstallNeverWritesTheTableInUse) {
    Rig rig;
    rig.render();
    const Table a = ramp(100.0, 1.0), b = ramp(200.0, 2.0), c = ramp(300.0, 0.5);

    ASSERT_EQ(ov_set_tuning_table(rig.api(), a.hz, 128), 1);
    const ov::NoteFrequencyTable* bufferA = rig.engine().activeTuningTable();
    ASSERT_TRUE(holds(bufferA, a));

    ASSERT_EQ(ov_set_tuning_table(rig.api(), b.hz, 128), 1);
    const ov::NoteFrequencyTable* bufferB = rig.engine().activeTuningTable();
    EXPECT_NE(bufferB, bufferA);
    EXPECT_TRUE(holds(bufferA, a)) << "the table in use was overwritten";
    EXPECT_TRUE(holds(bufferB, b));
    for (int32_t v = 0; v < rig.voiceCount(); ++v) ASSERT_EQ(rig.voice(v).noteHz(69, 0.0), b.hz[69]) << v;

    // The third table goes back into the first buffer, leaving the second alone.
    ASSERT_EQ(ov_set_tuning_table(rig.api(), c.hz, 128), 1);
    EXPECT_EQ(rig.engine().activeTuningTable(), bufferA);
    EXPECT_TRUE(holds(bufferB, b)) << "the table in use was overwritten";
    EXPECT_TRUE(holds(bufferA, c));
    for (int32_t v = 0; v < rig.voiceCount(); ++v) ASSERT_EQ(rig.voice(v).noteHz(60, 0.0), c.hz[60]) << v;
    EXPECT_STREQ(ov_tuning_name(rig.api()), "FILE");
}

}  // namespace

}  // namespace tuning_buffers_test
