/* A stand-in for the MTS-ESP master library, "libMTS.so", built for the
 * tests. It plays the master's side of the protocol inside the test process:
 * a global 128-key table in Hz, one table per MIDI channel with the answer
 * whether that channel is tuned apart, a master that is running or not, and
 * counts of the clients that registered and deregistered. The tests steer it
 * through the mtsStandIn* functions, which no real master library has.
 *
 * Built twice: complete, with all 14 exports, and sparse (MTS_STANDIN_SPARSE),
 * which exports only MTS_HasMaster, a MTS_GetTuningTable that provides no
 * table, and the two per-channel exports, to show that a client degrades to
 * its own tuning. Every table starts as 12-tone equal temperament at 440 Hz. */
#include <math.h>
#include <stdbool.h>
#include <stddef.h>

#define EXPORT __attribute__((visibility("default")))

enum { kKeys = 128, kChannels = 16 };

static double globalTable[kKeys];
static double channelTables[kChannels][kKeys];
static bool channelApart[kChannels];
static bool masterRunning;
static int registrations;
static int deregistrations;
static const void* lastRegistered;
static const void* lastDeregistered;

static int channelIndex(char channel) { return (unsigned char)channel < kChannels ? (unsigned char)channel : -1; }

EXPORT void mtsStandInReset(void) {
    for (int k = 0; k < kKeys; ++k) {
        globalTable[k] = 440.0 * exp2((k - 69) / 12.0);
        for (int c = 0; c < kChannels; ++c) channelTables[c][k] = globalTable[k];
    }
    for (int c = 0; c < kChannels; ++c) channelApart[c] = false;
    masterRunning = false;
}

__attribute__((constructor)) static void startUp(void) { mtsStandInReset(); }

/* --- Steering, for the tests --------------------------------------------- */

EXPORT void mtsStandInSetMaster(bool running) { masterRunning = running; }
EXPORT double* mtsStandInTable(void) { return globalTable; }
EXPORT double* mtsStandInChannelTable(int channel) {
    return channel >= 0 && channel < kChannels ? channelTables[channel] : NULL;
}
EXPORT void mtsStandInSetChannelApart(int channel, bool apart) {
    if (channel >= 0 && channel < kChannels) channelApart[channel] = apart;
}
EXPORT int mtsStandInRegistrations(void) { return registrations; }
EXPORT int mtsStandInDeregistrations(void) { return deregistrations; }
EXPORT const void* mtsStandInLastRegistered(void) { return lastRegistered; }
EXPORT const void* mtsStandInLastDeregistered(void) { return lastDeregistered; }
EXPORT bool mtsStandInIsSparse(void) {
#ifdef MTS_STANDIN_SPARSE
    return true;
#else
    return false;
#endif
}

/* --- The protocol's exports ---------------------------------------------- */

EXPORT bool MTS_HasMaster(void) { return masterRunning; }

EXPORT bool MTS_UseMultiChannelTuning(char channel) {
    const int c = channelIndex(channel);
    return c >= 0 && channelApart[c];
}

EXPORT const double* MTS_GetMultiChannelTuningTable(char channel) {
    const int c = channelIndex(channel);
    return c >= 0 ? channelTables[c] : NULL;
}

#ifdef MTS_STANDIN_SPARSE

EXPORT const double* MTS_GetTuningTable(void) { return NULL; }

#else

EXPORT const double* MTS_GetTuningTable(void) { return globalTable; }

EXPORT void MTS_RegisterClient(const void* client) {
    ++registrations;
    lastRegistered = client;
}

EXPORT void MTS_DeregisterClient(const void* client) {
    ++deregistrations;
    lastDeregistered = client;
}

/* Answered plainly; the client resolves these without calling them. */
EXPORT double MTS_GetVersionNumber(void) { return 1.0; }
EXPORT bool MTS_ShouldFilterNote(char key) { return key < 0; }
EXPORT bool MTS_ShouldFilterNoteMultiChannel(char key, char channel) { return key < 0 || channelIndex(channel) < 0; }
EXPORT const char* MTS_GetScaleName(void) { return "Stand-in"; }
EXPORT double MTS_GetPeriodRatio(void) { return 2.0; }
EXPORT int MTS_GetMapSize(void) { return 12; }
EXPORT int MTS_GetMapStartKey(void) { return 60; }
EXPORT int MTS_GetRefKey(void) { return 69; }

#endif
