// The display record and the editor's 84-float frame, and the three-slot
// exchange that carries records between threads.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "arp_test_host.h"
#include "engine/triple_buffer.h"

namespace arp_snapshot_test {

namespace {

using arptest::Host;

std::array<float, ov::kArpStateFrameSize> frameOf(ov::ArpPair& pair, bool pedal = false) {
    std::array<float, ov::kArpStateFrameSize> f{};
    EXPECT_EQ(pair.writeStateFrame(pedal, f.data()), 84);
    return f;
}

TEST(ArpStateFrame, EmptyArpeggiatorDescribesItself) {
    ov::ArpPair pair;
    pair.prepare(48000.0);
    const auto f = frameOf(pair);
    EXPECT_EQ(f[0], 20.0f);
    EXPECT_EQ(f[1], 32.0f);
    EXPECT_EQ(f[2], 0.0f);   // not running
    EXPECT_EQ(f[6], -1.0f);  // no step
    EXPECT_EQ(f[7], 0.0f);
    EXPECT_EQ(f[9], 1.0f);   // one sub-step
    EXPECT_FLOAT_EQ(f[13], 0.8f);
    EXPECT_EQ(f[17], 16.0f);
    EXPECT_EQ(f[18], -1.0f);
    EXPECT_EQ(static_cast<int>(f[0] + 2 * f[1]), ov::kArpStateFrameSize);
    for (int i = 20; i < 84; ++i) EXPECT_EQ(f[i], -1.0f) << i;
}

TEST(ArpStateFrame, HeldChordRunningPatternAndPedal) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 1.0f, 0);
    std::vector<float> stepIndex;
    for (int32_t s = 0; s < 4; ++s) {
        arptest::render(pair, host, 3000);  // halfway into each step
        const auto f = frameOf(pair);
        stepIndex.push_back(f[6]);
        EXPECT_EQ(f[2], 1.0f);
        EXPECT_EQ(f[4], 3.0f);  // steps
        EXPECT_EQ(f[5], 3.0f);  // candidates
        EXPECT_EQ(f[7], 3.0f);  // held
        EXPECT_EQ(f[8], 1.0f);  // one note per step
        EXPECT_NEAR(f[15], 0.5f, 1e-6f);
        EXPECT_EQ(f[3], 1.0f);  // gate open at 3000 of 4800
        arptest::render(pair, host, 3000);
    }
    EXPECT_EQ(stepIndex, (std::vector<float>{0, 1, 2, 0}));
    const auto f = frameOf(pair, true);
    EXPECT_EQ(f[11], 1.0f);  // the engine's pedal
    const float pattern[3] = {60, 64, 67};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(f[20 + i], i < 3 ? pattern[i] : -1.0f);
        EXPECT_EQ(f[52 + i], i < 3 ? pattern[i] : -1.0f);
    }
}

TEST(ArpStateFrame, PedalShowsWhileTheArpsAreOff) {
    ov::ArpPair pair;
    pair.prepare(48000.0);
    const auto f = frameOf(pair, true);
    EXPECT_EQ(f[11], 1.0f);
    EXPECT_EQ(f[2], 0.0f);
}

// A record whose fields all derive from one sequence number: any mix of two
// records is visible.
struct Record {
    uint64_t seq = 0;
    uint64_t body[63] = {};
    bool consistent() const {
        for (uint64_t v : body)
            if (v != seq * 2654435761u) return false;
        return true;
    }
    static Record make(uint64_t seq) {
        Record r;
        r.seq = seq;
        for (uint64_t& v : r.body) v = seq * 2654435761u;
        return r;
    }
};

TEST(TripleBuffer, ReaderSeesWholeRecordsNeverOlderThanBefore) {
    ov::TripleBuffer<Record> buffer(Record::make(0));
    constexpr uint64_t kWrites = 300000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint64_t s = 1; s <= kWrites; ++s) buffer.write(Record::make(s));
        done.store(true);
    });
    uint64_t last = 0, reads = 0, torn = 0, backwards = 0;
    Record r;
    while (!done.load() || reads < 1000) {
        buffer.read(r);
        ++reads;
        if (!r.consistent()) ++torn;
        if (r.seq < last) ++backwards;
        last = r.seq;
    }
    writer.join();
    buffer.read(r);
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_EQ(r.seq, kWrites);  // the last record is the one left published
    EXPECT_EQ(buffer.readingIndex(), -1);
}

// A record whose copy can be interrupted halfway, to let the writer publish
// while a read is in progress.
struct SlowRecord {
    uint64_t first = 0;
    uint64_t second = 0;
    std::function<void()>* midCopy = nullptr;  // not copied: belongs to the destination

    SlowRecord() = default;
    SlowRecord(const SlowRecord& o) : first(o.first), second(o.second) {}
    SlowRecord& operator=(const SlowRecord& o) {
        first = o.first;
        if (midCopy != nullptr) (*midCopy)();
        second = o.second;
        return *this;
    }
};

TEST(TripleBuffer, WritesDuringASlowReadAvoidTheSlotBeingCopied) {
    ov::TripleBuffer<SlowRecord> buffer;
    auto record = [](uint64_t v) {
        SlowRecord r;
        r.first = v;
        r.second = v;
        return r;
    };
    buffer.write(record(1));
    uint64_t next = 2;
    std::function<void()> publishThree = [&] {
        EXPECT_NE(buffer.readingIndex(), -1);
        for (int i = 0; i < 3; ++i) buffer.write(record(next++));
    };
    SlowRecord out;
    out.midCopy = &publishThree;
    buffer.read(out);
    EXPECT_EQ(out.first, 1u);
    EXPECT_EQ(out.second, 1u);  // the copied slot was left alone
    out.midCopy = nullptr;
    buffer.read(out);
    EXPECT_EQ(out.first, 4u);  // and afterwards the newest record is read
    EXPECT_EQ(out.second, 4u);
}

}  // namespace

}  // namespace arp_snapshot_test
