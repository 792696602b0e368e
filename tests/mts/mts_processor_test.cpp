// The processor's MTS-ESP poll through the real client and a stand-in master
// library: what a running master puts in the engine, how soon, and what is
// left when it changes, goes away or publishes a table the engine refuses.
// The engine is real; the spy's log counts the installs and clears.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "processor/MtsEspClient.h"
#include "processor_fixture.h"
#include "standin_master.h"

namespace {

using spy::Call;

double equalHz(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

class MtsProcessorTest : public ProcessorTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(master.loaded());
        master.reset();
        ProcessorTest::SetUp();
    }
    void TearDown() override {
        ProcessorTest::TearDown();
        master.reset();
    }

    OvEngine* engine() {
        const auto created = spy::events(Call::Create);
        return created.empty() ? nullptr : static_cast<OvEngine*>(const_cast<void*>(created.back().engine));
    }
    // Runs blocks until done() holds, at most limit; the number run, or
    // limit + 1 when done() never held.
    int blocksUntil(const std::function<bool()>& done, int limit = 48) {
        for (int b = 1; b <= limit; ++b) {
            block();
            if (done()) return b;
        }
        return limit + 1;
    }
    void runBlocks(int n) {
        for (int b = 0; b < n; ++b) block();
    }
    void expectEngineTable(const double* hz) {
        for (int k = 0; k < 128; ++k) EXPECT_NEAR(ov_note_to_hz(engine(), k) / hz[k], 1.0, 1e-12) << "key " << k;
    }
    std::string tuningName() { return ov_tuning_name(engine()); }

    StandInMaster master;
};

class MtsFullProcessor : public MtsProcessorTest {};
class MtsSparseProcessor : public MtsProcessorTest {};

TEST_F(MtsFullProcessor, WithoutARunningMasterThePlayersTuningStays) {
    double file[128];
    for (int k = 0; k < 128; ++k) file[k] = 8.0 * std::exp2(k / 19.0);
    proc->handOverTuningTable(file);
    prepare();
    runBlocks(48);
    EXPECT_EQ(spy::count(Call::SetTuningTable), 1);  // the file only
    EXPECT_EQ(spy::count(Call::ClearTuning), 0);
    expectEngineTable(file);
    EXPECT_EQ(tuningName(), "FILE");
}

TEST_F(MtsFullProcessor, AMasterIsInstalledWithinSixteenBlocksFollowedAndCleared) {
    prepare();
    block();  // the first block polls: no master yet
    double* table = master.table();
    for (int k = 0; k < 128; ++k) table[k] = 440.0 * std::exp2((k - 69) / 24.0);
    master.setMaster(true);
    EXPECT_LE(blocksUntil([] { return spy::count(Call::SetTuningTable) == 1; }), 16);
    expectEngineTable(table);
    EXPECT_EQ(tuningName(), "FILE");
    runBlocks(32);
    EXPECT_EQ(spy::count(Call::SetTuningTable), 1);  // unchanged: not installed again

    table[100] *= 1.01;  // one key moves: the whole table goes in again
    EXPECT_LE(blocksUntil([] { return spy::count(Call::SetTuningTable) == 2; }), 16);
    EXPECT_EQ(spy::events(Call::SetTuningTable)[1].a, 128);
    expectEngineTable(table);

    master.setMaster(false);
    EXPECT_LE(blocksUntil([] { return spy::count(Call::ClearTuning) == 1; }), 16);
    EXPECT_EQ(tuningName(), "12-TET");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(engine(), 69), 440.0);
    runBlocks(32);
    EXPECT_EQ(spy::count(Call::ClearTuning), 1);
    EXPECT_EQ(spy::count(Call::SetTuningTable), 2);
}

// A master table with a key the engine refuses is tried at every poll and
// never counted as installed: the player's file stays in force, and stays
// after the master leaves. A corrected table goes in at the next poll.
TEST_F(MtsFullProcessor, ARefusedMasterTableNeverWipesThePlayersFile) {
    const double refused[] = {0.0, -55.0, std::numeric_limits<double>::quiet_NaN()};
    double file[128];
    for (int k = 0; k < 128; ++k) file[k] = 8.0 * std::exp2(k / 19.0);
    for (const double bad : refused) {
        SCOPED_TRACE(bad);
        proc = std::make_unique<OrvaneAudioProcessor>();
        spy::reset();
        master.reset();
        proc->handOverTuningTable(file);
        prepare();
        block();
        ASSERT_EQ(spy::count(Call::SetTuningTable), 1);

        master.table()[5] = bad;
        master.setMaster(true);
        runBlocks(16);
        EXPECT_EQ(spy::count(Call::SetTuningTable), 2);  // tried, refused
        runBlocks(16);
        EXPECT_EQ(spy::count(Call::SetTuningTable), 3);  // tried again
        expectEngineTable(file);
        EXPECT_EQ(tuningName(), "FILE");

        master.setMaster(false);
        runBlocks(32);
        EXPECT_EQ(spy::count(Call::ClearTuning), 0);
        expectEngineTable(file);
        EXPECT_EQ(tuningName(), "FILE");
    }

    master.setMaster(true);  // still refused; then corrected
    runBlocks(16);
    master.table()[5] = equalHz(5);
    EXPECT_LE(blocksUntil([] { return spy::count(Call::SetTuningTable) == 5; }), 16);
    expectEngineTable(master.table());
    master.setMaster(false);
    EXPECT_LE(blocksUntil([] { return spy::count(Call::ClearTuning) == 1; }), 16);
    EXPECT_EQ(tuningName(), "12-TET");
}

TEST_F(MtsFullProcessor, EachProcessorRegistersAndDeregistersItsClientOnce) {
    const int registered = master.registrations();
    const int deregistered = master.deregistrations();
    auto other = std::make_unique<OrvaneAudioProcessor>();
    EXPECT_EQ(master.registrations(), registered + 1);
    const void* client = master.lastRegistered();
    EXPECT_NE(client, nullptr);
    EXPECT_EQ(master.deregistrations(), deregistered);
    other.reset();
    EXPECT_EQ(master.deregistrations(), deregistered + 1);
    EXPECT_EQ(master.lastDeregistered(), client);
    EXPECT_EQ(master.registrations(), registered + 1);
}

// Polls that install, find nothing new and clear, with a running master
// whose table moves: no allocation and no lock on the audio thread.
TEST_F(MtsFullProcessor, ThePollAllocatesNothing) {
    prepare();
    runBlocks(8);
    master.setMaster(true);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    long allocations = -1, locks = -1;
    {
        const spy::CountOnThisThread counting;
        for (int b = 0; b < 160; ++b) {
            if (b % 32 == 0) master.table()[b % 128] *= 1.001;
            if (b == 120) master.setMaster(false);
            buffer.clear();
            proc->processBlock(buffer, midi);
        }
        allocations = spy::allocations();
        locks = spy::mutexLocks();
    }
    EXPECT_GE(spy::count(Call::SetTuningTable), 4);
    EXPECT_EQ(spy::count(Call::ClearTuning), 1);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(MtsSparseProcessor, ALibraryWithoutTheMastersTableInstallsNothing) {
    ASSERT_TRUE(master.isSparse());
    master.setMaster(true);
    prepare();
    runBlocks(48);
    EXPECT_EQ(spy::count(Call::SetTuningTable), 0);
    EXPECT_EQ(spy::count(Call::ClearTuning), 0);
    EXPECT_EQ(tuningName(), "12-TET");
}

}  // namespace
