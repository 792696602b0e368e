// The records the audio thread shares with the editor, each with its own
// protocol, and the latency table.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

#include "processor/FxLatency.h"
#include "processor/PatchIdentity.h"
#include "processor/ScopeRings.h"
#include "processor/TuningHandoff.h"
#include "processor/UiNoteRing.h"
#include "processor_fixture.h"

namespace shared_records_test {

namespace {

TEST(TuningHandoff, AWriteInProgressIsNotTakenAndTheFinishedOneIs) {
    TuningHandoff h;
    double out[128];
    uint64_t seq = 0;
    EXPECT_FALSE(h.takeNew(out, seq));  // never written

    h.beginWrite();
    for (int n = 0; n < 128; ++n) h.storeEntry(n, 200.0 + n);
    EXPECT_FALSE(h.takeNew(out, seq));  // mid-write: the next block tries again
    h.endWrite();
    ASSERT_TRUE(h.takeNew(out, seq));
    EXPECT_EQ(out[127], 327.0);
    EXPECT_TRUE(h.takeNew(out, seq));  // until applied, it stays new
    h.markApplied(seq);
    EXPECT_FALSE(h.takeNew(out, seq));
    h.resetApplied();  // a new engine takes it again
    EXPECT_TRUE(h.takeNew(out, seq));
}

TEST(TuningHandoff, ConcurrentReadsNeverSeeATornTable) {
    TuningHandoff h;
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread writer([&] {
        double table[128];
        int before = taken.load();
        for (int k = 1; !done.load(); ++k) {
            for (double& v : table) v = k;  // every entry of one write is equal
            h.publish(table);
            // Bursts of writes back to back, so that copies overlap writes. After each burst
            // the writer waits until the reader has taken a table (the burst's last one if no
            // earlier): on a slow or loaded machine, or under a sanitizer, writes back to back
            // could otherwise leave every copy torn for a long time.
            if (k % 64 == 0) {
                while (!done.load() && taken.load() == before) std::this_thread::yield();
                before = taken.load();
            }
        }
    });
    // A generous bound in case the hand-off never delivers (the failure this would show).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.load() < 200 && std::chrono::steady_clock::now() < deadline) {
        double out[128];
        uint64_t seq = 0;
        if (!h.takeNew(out, seq)) continue;
        EXPECT_EQ(seq % 2, 0u);
        for (int n = 1; n < 128; ++n) ASSERT_EQ(out[n], out[0]) << "torn copy accepted";
        h.markApplied(seq);
        taken.fetch_add(1);
    }
    done.store(true);
    writer.join();
    EXPECT_EQ(taken.load(), 200);
}

TEST(UiNoteRing, KeepsOrderAcrossWrapAndDropsWhenFull) {
    UiNoteRing ring;
    std::vector<int> played;
    auto drain = [&] { ring.drain([&](const UiNoteEvent& e) { played.push_back(e.on ? e.note : -e.note); }); };
    for (int round = 0; round < 3; ++round) {  // free-running positions pass the slot count
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(ring.push(i, 0.5f, i % 2 == 0));
        drain();
    }
    ASSERT_EQ(played.size(), 300u);
    EXPECT_EQ(played[201], -1);
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(ring.push(60, 1.0f, true));
    EXPECT_FALSE(ring.push(61, 1.0f, true));
    EXPECT_EQ(ring.size(), 128u);
    EXPECT_FALSE(ring.push(-1, 1.0f, true));
    UiNoteRing other;
    other.push(5, std::nan(""), true);
    other.push(6, 0.8f, false);
    std::vector<float> velocities;
    other.drain([&](const UiNoteEvent& e) { velocities.push_back(e.velocity); });
    EXPECT_EQ(velocities, (std::vector<float>{0.0f, 0.0f}));
}

TEST(OutputScopeRing, CopiesTheNewestWindowAcrossTheWrap) {
    OutputScopeRing scope;
    float l[2048], r[2048];
    EXPECT_EQ(scope.copyLatest(l, r), 0);
    std::vector<float> left(3000), right(3000);
    uint32_t written = 0;
    for (int chunk = 0; chunk < 4; ++chunk) {  // 12000 samples: past 8192
        for (int i = 0; i < 3000; ++i) {
            left[static_cast<size_t>(i)] = static_cast<float>(written + static_cast<uint32_t>(i));
            right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
        }
        scope.write(left.data(), right.data(), 3000);
        written += 3000;
    }
    EXPECT_EQ(scope.writePosition(), 12000u);
    ASSERT_EQ(scope.copyLatest(l, r), 2);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(l[i], static_cast<float>(12000 - 2048 + i));
        ASSERT_EQ(r[i], -l[i]);
    }
    scope.write(left.data(), nullptr, 10);
    EXPECT_EQ(scope.copyLatest(l, r, 10), 1);
}

TEST(OutputScopeRing, SilentBlocksThatStoreNothingReadAsAPlainRingWould) {
    // Blocks of sound and long runs of +0, stereo and mono, against a ring that stores every
    // sample: the newest window and the channel count agree after every block.
    OutputScopeRing scope;
    std::vector<float> refL(OutputScopeRing::kLength, 0.0f), refR(OutputScopeRing::kLength, 0.0f);
    uint32_t at = 0;
    uint32_t seed = 7u;
    float left[256], right[256], l[2048], r[2048];
    for (int block = 0; block < 400; ++block) {
        seed = seed * 1664525u + 1013904223u;
        const int kind = static_cast<int>(seed >> 28);  // 0..15
        const bool mono = block < 300 && (kind == 3 || (block >= 200 && block < 240));
        const bool loud = block % 100 < 30;  // then 70 silent blocks, more than a ring length
        // From block 300 the left stays silent while the right fills its ring, then falls silent.
        const bool soundL = block < 300 && loud && kind < 6;
        const bool soundR = block < 300 ? loud && kind >= 4 && kind < 9 : block < 360;
        const int n = 64 + static_cast<int>(seed >> 24 & 0xC0);  // 64..256
        for (int i = 0; i < n; ++i) {
            left[i] = soundL ? static_cast<float>(block * 1000 + i + 1) : 0.0f;
            right[i] = soundR ? static_cast<float>(-(block * 1000 + i + 1)) : 0.0f;
            refL[(at + static_cast<uint32_t>(i)) & (OutputScopeRing::kLength - 1)] = left[i];
            if (!mono) refR[(at + static_cast<uint32_t>(i)) & (OutputScopeRing::kLength - 1)] = right[i];
        }
        scope.write(left, mono ? nullptr : right, n);
        at += static_cast<uint32_t>(n);
        ASSERT_EQ(scope.writePosition(), at);
        ASSERT_EQ(scope.copyLatest(l, r), mono ? 1 : 2);
        for (int i = 0; i < 2048; ++i) {
            const uint32_t k = (at - 2048u + static_cast<uint32_t>(i)) & (OutputScopeRing::kLength - 1);
            ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(refL[k])) << block << " " << i;
            if (!mono) {
                ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(refR[k])) << block << " " << i;
            }
        }
    }
}

TEST_F(ProcessorTest, PatchIdentityFromThePageIsNotEchoedButARestoredOneIs) {
    proc->setPatchIdentityFromUi("p-17", "Glass Choir", true);
    EXPECT_EQ(proc->patchIdentityGeneration(), 0u);
    const PatchIdentity id = proc->getPatchIdentity();
    EXPECT_EQ(id.id, "p-17");
    EXPECT_EQ(id.name, "Glass Choir");
    EXPECT_TRUE(id.edited);
    proc->restorePatchIdentity({});
    EXPECT_EQ(proc->patchIdentityGeneration(), 1u);  // even an empty identity
    EXPECT_TRUE(proc->getPatchIdentity().id.isEmpty());
    EXPECT_FALSE(proc->getPatchIdentity().edited);
}

TEST(FxLatency, EngagedStagesAddUpPerBusAndTheLongerBusCounts) {
    using namespace fxlatency;
    struct Row {
        std::array<float, kParamCount> v;  // stomp_on, mix, amp, cab, fat_on, mode, drive, quality, 4 buses
        int samples;
    };
    const Row rows[] = {
        {{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 0},
        {{1, 0.5f, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 151},
        {{1, 0.5f, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0}, 81},
        {{1, 0.0f, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 81},   // stomp at mix 0 is bypassed
        {{1, 1, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0}, 279},
        {{0, 0, 0, 1, 1, 3, 0.35f, 2, 0, 0, 1, 0}, 128},  // cab on B, fat on A
        {{0, 0, 0, 0, 1, 3, 0.35f, 2, 0, 0, 0, 0}, 31},
        {{0, 0, 0, 0, 1, 2.6f, 0.35f, 2, 0, 0, 0, 0}, 31},  // mode rounds to 3
        {{0, 0, 0, 0, 1, 2.4f, 0.35f, 2, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, 1, 3, 0.0f, 2, 0, 0, 0, 0}, 0},    // no drive
        {{0, 0, 0, 0, 1, 3, 0.35f, 0.4f, 0, 0, 0, 0}, 0},  // quality rounds to ECO
        {{0, 0, 0, 0, 1, 3, 0.35f, 9, 0, 0, 0, 0}, 31},    // clamped to 4
        {{0, 0, 0.49f, 0.5f, 0, 0, 0, 2, 0, 0, 0.5f, 0}, 128},
    };
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(latencySamples(rows[i].v), rows[i].samples) << "row " << i;
}

}  // namespace

}  // namespace shared_records_test
