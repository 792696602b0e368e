// The MTS-ESP client against the stand-in master libraries: which exports it
// resolves, the state it keeps for the master, registration, and which table
// a key and channel read. The Full suites run with the complete stand-in on
// the library path, the Sparse suites with the one lacking exports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "processor/MtsEspClient.h"
#include "standin_master.h"

namespace {

double equalHz(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

uint32_t bitsOf(std::initializer_list<const char*> names) {
    uint32_t bits = 0;
    for (const char* name : names)
        for (int i = 0; i < kMtsExportCount; ++i)
            if (std::string(kMtsExportNames[i]) == name) bits |= 1u << i;
    return bits;
}

TEST(MtsFullClient, ResolvesEveryExportRegistersAndMirrorsItsState) {
    StandInMaster master;
    ASSERT_TRUE(master.loaded());
    ASSERT_FALSE(master.isSparse());
    EXPECT_EQ(mtsLibraryExports(), (1u << kMtsExportCount) - 1);

    const int registered = master.registrations();
    const int deregistered = master.deregistrations();
    MtsClient* client = mtsClientCreate();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(master.registrations(), registered + 1);
    EXPECT_EQ(master.lastRegistered(), client);
    EXPECT_EQ(master.deregistrations(), deregistered);

    EXPECT_STREQ(mtsClientScaleName(client), "12-TET");
    const MtsClientFlags fresh = mtsClientFlags(client);
    EXPECT_FALSE(fresh.supportsNoteFiltering);
    EXPECT_FALSE(fresh.supportsMultiChannelNoteFiltering);
    EXPECT_FALSE(fresh.usingMultiChannelTuning);
    EXPECT_FALSE(fresh.frequencyRequested);

    struct Row {
        int channel;
        bool multiChannel;  // the query named a MIDI channel
    };
    const Row rows[] = {{3, true}, {255, false}, {0, true}, {16, false}, {15, true}, {-1, false}};
    for (const Row& r : rows) {
        mtsClientNoteToHz(client, 60, r.channel);
        const MtsClientFlags f = mtsClientFlags(client);
        EXPECT_TRUE(f.frequencyRequested) << r.channel;
        EXPECT_EQ(f.usingMultiChannelTuning, r.multiChannel) << r.channel;
        EXPECT_FALSE(f.supportsNoteFiltering);
        EXPECT_FALSE(f.supportsMultiChannelNoteFiltering);
    }

    mtsClientDestroy(client);
    EXPECT_EQ(master.deregistrations(), deregistered + 1);
    EXPECT_EQ(master.lastDeregistered(), client);
    EXPECT_EQ(master.registrations(), registered + 1);
}

TEST(MtsFullClient, ReadsTheMastersTableByKeyAndItsChannelTablesWhenTunedApart) {
    StandInMaster master;
    ASSERT_TRUE(master.loaded());
    master.reset();
    for (int k = 0; k < 128; ++k) {
        master.table()[k] = 100.0 + k;
        master.channelTable(3)[k] = 1000.0 + k;
        master.channelTable(4)[k] = 2000.0 + k;
    }
    master.setChannelApart(3, true);  // channel 4 has a table but is not tuned apart
    MtsClient* client = mtsClientCreate();

    // No master running: the client's own 12-TET, whatever the channel.
    EXPECT_FALSE(mtsClientHasMaster(client));
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 255), 440.0);
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 3), 440.0);

    master.setMaster(true);
    EXPECT_TRUE(mtsClientHasMaster(client));
    EXPECT_FALSE(mtsClientHasMaster(nullptr));
    struct Row {
        int key, channel;
        double hz;
    };
    const Row rows[] = {
        {69, 255, 169.0},  {200, 255, 172.0},  // key & 127
        {-1, 255, 227.0},  {127, 255, 227.0},
        {69, 3, 1069.0},   {200, 3, 1072.0},   // channel 3 is tuned apart
        {69, 4, 169.0},                        // channel 4 is not
        {69, 16, 169.0},   {69, -1, 169.0},    // not MIDI channels
    };
    for (const Row& r : rows) EXPECT_EQ(mtsClientNoteToHz(client, r.key, r.channel), r.hz) << r.key << " on " << r.channel;
    EXPECT_DOUBLE_EQ(mtsClientNoteToHz(nullptr, 69, 3), 440.0);  // no client: 12-TET

    master.table()[69] = 432.0;  // the master retunes: read live, no copy
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 255), 432.0);
    master.setChannelApart(3, false);
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 3), 432.0);

    master.setMaster(false);
    EXPECT_FALSE(mtsClientHasMaster(client));
    EXPECT_EQ(mtsClientNoteToHz(client, 81, 3), 880.0);
    mtsClientDestroy(client);
    master.reset();
}

// A library without a tuning table has no master, however the master flag
// reads; without the register exports a client is still made and freed.
TEST(MtsSparseClient, WithoutTheMastersTableEveryKeyIsTwelveTet) {
    StandInMaster master;
    ASSERT_TRUE(master.loaded());
    ASSERT_TRUE(master.isSparse());
    EXPECT_EQ(mtsLibraryExports(), bitsOf({"MTS_HasMaster", "MTS_GetTuningTable", "MTS_GetMultiChannelTuningTable",
                                           "MTS_UseMultiChannelTuning"}));
    master.setMaster(true);
    master.setChannelApart(3, true);
    for (int k = 0; k < 128; ++k) master.channelTable(3)[k] = 1000.0 + k;

    MtsClient* client = mtsClientCreate();
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(mtsClientHasMaster(client));
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 255), 440.0);
    EXPECT_EQ(mtsClientNoteToHz(client, 69, 3), 440.0);
    EXPECT_EQ(mtsClientNoteToHz(client, 200, 255), equalHz(72));
    EXPECT_EQ(master.registrations(), 0);
    mtsClientDestroy(client);
    master.reset();
}

}  // namespace
