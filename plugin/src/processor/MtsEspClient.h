// The MTS-ESP tuning client. MTS-ESP is a published microtuning protocol:
// one tuning master publishes a 128-key frequency table through a shared
// master library, and every client instrument reads it from there.
//
// The master library is looked for once, when the plug-in library loads: on
// Linux as "libMTS.so" in the dynamic loader's usual folders (the
// LD_LIBRARY_PATH, the loader cache, /lib and /usr/lib). Its 14 exports are
// resolved by name, each may be absent. Without the library, without its
// tuning table or without a running master, every query degrades to 12-tone
// equal temperament from A4 = 440 Hz and the instrument keeps its own tuning.
// Nothing is reported to the player. A library installed later is seen only
// after the plug-in library is loaded again.
//
// The processor holds one client as an opaque owning pointer and polls it
// from the audio thread every 16th block (MtsPoll); the queries read the
// master's table entries without a lock, as the protocol intends, and
// allocate nothing.
#pragma once

#include <cstdint>

struct MtsClient;

// The master library's exports, in the order they are resolved.
inline constexpr int kMtsExportCount = 14;
inline constexpr const char* kMtsExportNames[kMtsExportCount] = {
    "MTS_RegisterClient",      "MTS_DeregisterClient",
    "MTS_HasMaster",           "MTS_GetVersionNumber",
    "MTS_ShouldFilterNote",    "MTS_ShouldFilterNoteMultiChannel",
    "MTS_GetTuningTable",      "MTS_GetMultiChannelTuningTable",
    "MTS_UseMultiChannelTuning", "MTS_GetScaleName",
    "MTS_GetPeriodRatio",      "MTS_GetMapSize",
    "MTS_GetMapStartKey",      "MTS_GetRefKey",
};

// The client's side of the protocol's state, as a master may ask for it.
struct MtsClientFlags {
    bool supportsNoteFiltering = false;              // this client filters no notes
    bool supportsMultiChannelNoteFiltering = false;  // nor per channel
    bool usingMultiChannelTuning = false;            // the last query named a MIDI channel (0..15)
    bool frequencyRequested = false;                 // a frequency has been asked for
};

extern "C" {

// A new client, registered with the master library when one was loaded;
// never null.
MtsClient* mtsClientCreate();
// Deregisters and frees the client; null is allowed.
void mtsClientDestroy(MtsClient* client);
// True only when the library is loaded, its tuning table was obtained and a
// master is running.
bool mtsClientHasMaster(const MtsClient* client);
// Frequency in Hz of key (its low seven bits) under the master's tuning;
// channel 0..15 is a MIDI channel, whose own table applies when the master
// tunes that channel apart; any other value (255) means the global table.
// Without a master, the client's 12-TET value.
double mtsClientNoteToHz(MtsClient* client, int key, int channel);

}  // extern "C"

// The client's scale name ("12-TET") and flags; a null client reads the
// defaults.
const char* mtsClientScaleName(const MtsClient* client);
MtsClientFlags mtsClientFlags(const MtsClient* client);

// Which exports the loaded library provides: bit i for kMtsExportNames[i]
// (0 without a library).
uint32_t mtsLibraryExports();
