// The render workers: every item of a job runs exactly once and is finished
// when run() returns, whoever ran it; the workers really take items; they
// run with the caller's floating-point control word; restarting, stopping
// and calls from changing threads leave nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/render_workers.h"
#include "support/allocation_counter.h"

namespace render_workers_test {

namespace {

using ov::RenderWorkers;

// Each item adds its job's stamp to its own counter, slowly enough that the
// workers get a share of the items.
struct Job {
    std::vector<uint64_t> sums = std::vector<uint64_t>(64, 0);
    uint64_t stamp = 0;
    static void item(void* context, int32_t i) {
        auto* job = static_cast<Job*>(context);
        volatile double x = 1.0;
        for (int k = 0; k < 2000; ++k) x = x * 1.0000001 + 1e-9;
        job->sums[static_cast<size_t>(i)] += job->stamp;
    }
};

TEST(RenderWorkers, EveryItemRunsOnceAndIsDoneOnReturnForAnyWorkerAndItemCount) {
    for (int32_t workers : {0, 1, 3, 7}) {
        Job job;
        RenderWorkers pool;
        pool.start(workers, &Job::item, &job);
        EXPECT_EQ(pool.workerCount(), workers);
        std::vector<uint64_t> expected(64, 0);
        // 300 rounds, and more until the workers took a share (a loaded
        // machine may leave the first jobs to the caller).
        for (uint64_t round = 1; round <= 300 || (workers > 0 && pool.itemsByWorkers() == 0 && round < 5000); ++round) {
            const auto items = static_cast<int32_t>(round * 37 % 65);  // 0..64, a new count each round
            job.stamp = round;
            pool.run(items);
            for (int32_t i = 0; i < items; ++i) expected[static_cast<size_t>(i)] += round;
            // Read at once, with no further synchronisation: run() returned after every item.
            ASSERT_EQ(job.sums, expected) << workers << " workers, round " << round;
        }
        if (workers > 0) EXPECT_GT(pool.itemsByWorkers(), 0u) << workers << " workers took no item";
        else EXPECT_EQ(pool.itemsByWorkers(), 0u);
    }
}

// A job with no seats stays with the caller; one with seats is shared.
TEST(RenderWorkers, AJobWithoutSeatsStaysWithTheCaller) {
    Job job;
    RenderWorkers pool;
    pool.start(3, &Job::item, &job);
    for (int round = 0; round < 50; ++round) pool.run(32, 0);
    EXPECT_EQ(pool.itemsByWorkers(), 0u);
    for (int round = 0; round < 2000 && pool.itemsByWorkers() == 0; ++round) pool.run(32, 1);
    EXPECT_GT(pool.itemsByWorkers(), 0u);
}

TEST(RenderWorkers, RunAllocatesNothing) {
    Job job;
    RenderWorkers pool;
    pool.start(3, &Job::item, &job);
    pool.run(16);  // first contact: the workers set up their scheduling
    ovtest::AllocationScope counter;
    for (int round = 0; round < 50; ++round) pool.run(32);
    EXPECT_EQ(counter.count(), 0u);
}

#if defined(__x86_64__)
// Items see the caller's flush-to-zero: a denormal product reads 0 on every thread.
TEST(RenderWorkers, ItemsRunWithTheCallersControlWord) {
    struct Probe {
        std::vector<float> out = std::vector<float>(48, -1.0f);
        volatile float tiny = 1e-30f;
        static void item(void* context, int32_t i) {
            auto* p = static_cast<Probe*>(context);
            volatile double x = 1.0;
            for (int k = 0; k < 3000; ++k) x = x * 1.0000001;
            p->out[static_cast<size_t>(i)] = p->tiny * 1e-10f;  // 1e-40: a denormal unless flushed
        }
    };
    Probe probe;
    RenderWorkers pool;
    pool.start(3, &Probe::item, &probe);
    const unsigned saved = _mm_getcsr();
    for (const bool flush : {true, false, true}) {
        _mm_setcsr(flush ? (saved | 0x8040u) : (saved & ~0x8040u));
        // Until the workers have taken some items in this mode (a loaded
        // machine may leave the first jobs to the caller).
        const uint64_t before = pool.itemsByWorkers();
        for (int round = 0; round < 2000 && pool.itemsByWorkers() == before; ++round) {
            pool.run(48);
            for (float v : probe.out) ASSERT_EQ(v == 0.0f, flush) << "flush " << flush;
        }
        EXPECT_GT(pool.itemsByWorkers(), before) << "flush " << flush;
    }
    _mm_setcsr(saved);
}
#endif

TEST(RenderWorkers, RestartStopAndCallersOnChangingThreads) {
    Job job;
    RenderWorkers pool;
    std::vector<uint64_t> expected(64, 0);
    uint64_t round = 0;
    auto runRound = [&](int32_t items) {
        job.stamp = ++round;
        pool.run(items);
        for (int32_t i = 0; i < items; ++i) expected[static_cast<size_t>(i)] += round;
    };
    for (int32_t workers : {2, 5, 0, 3}) {
        pool.start(workers, &Job::item, &job);  // a second prepare: the old workers end first
        EXPECT_EQ(pool.workerCount(), workers);
        // Blocks from a different thread each time, as a host may do.
        for (int t = 0; t < 4; ++t) {
            std::thread caller([&] {
                for (int k = 0; k < 10; ++k) runRound(64 - k);
            });
            caller.join();
        }
        ASSERT_EQ(job.sums, expected) << workers;
    }
    pool.stop();
    EXPECT_EQ(pool.workerCount(), 0);
    runRound(20);  // stopped: the caller runs every item
    EXPECT_EQ(job.sums, expected);
}

}  // namespace

}  // namespace render_workers_test
