#include "processor/MtsEspClient.h"

#include <dlfcn.h>

#include <cmath>

namespace {

enum MtsExport {
    kRegisterClient,
    kDeregisterClient,
    kHasMaster,
    kGetVersionNumber,
    kShouldFilterNote,
    kShouldFilterNoteMultiChannel,
    kGetTuningTable,
    kGetMultiChannelTuningTable,
    kUseMultiChannelTuning,
    kGetScaleName,
    kGetPeriodRatio,
    kGetMapSize,
    kGetMapStartKey,
    kGetRefKey,
};

// The signatures of the exports this client calls. The others (version,
// note filtering, the master's scale name and map) are resolved and kept but
// not called: this client filters no notes and reads only frequencies.
using ClientFn = void (*)(void*);
using HasMasterFn = bool (*)();
using TableFn = const double* (*)();
using ChannelTableFn = const double* (*)(char);
using UseChannelFn = bool (*)(char);
using AnyFn = void (*)();

constexpr int kChannels = 16;
constexpr int kKeys = 128;

// The master library and what was resolved from it, built once when the
// plug-in library loads and released when it unloads.
struct MtsLibrary {
    void* handle = nullptr;
    AnyFn exports[kMtsExportCount] = {};
    uint32_t resolved = 0;
    double referencePeriods[kKeys] = {};  // seconds per cycle of each key in 12-TET
    const double* masterTable = nullptr;
    const double* channelTables[kChannels] = {};

    MtsLibrary() {
        for (int k = 0; k < kKeys; ++k) referencePeriods[k] = 1.0 / (440.0 * std::exp2((k - 69) / 12.0));
        handle = dlopen("libMTS.so", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        for (int i = 0; i < kMtsExportCount; ++i) {
            exports[i] = reinterpret_cast<AnyFn>(dlsym(handle, kMtsExportNames[i]));
            if (exports[i] != nullptr) resolved |= 1u << i;
        }
        if (auto table = fn<TableFn>(kGetTuningTable)) masterTable = table();
        if (auto channelTable = fn<ChannelTableFn>(kGetMultiChannelTuningTable))
            for (int c = 0; c < kChannels; ++c) channelTables[c] = channelTable(static_cast<char>(c));
    }
    ~MtsLibrary() {
        if (handle != nullptr) dlclose(handle);
    }
    MtsLibrary(const MtsLibrary&) = delete;
    MtsLibrary& operator=(const MtsLibrary&) = delete;

    template <typename Fn>
    Fn fn(MtsExport which) const {
        return reinterpret_cast<Fn>(exports[which]);
    }

    // A master counts only when its table came with the library.
    bool masterRunning() const {
        const auto hasMaster = fn<HasMasterFn>(kHasMaster);
        return masterTable != nullptr && hasMaster != nullptr && hasMaster();
    }
    bool channelTunedApart(int channel) const {
        const auto useChannel = fn<UseChannelFn>(kUseMultiChannelTuning);
        return useChannel != nullptr && useChannel(static_cast<char>(channel)) && channelTables[channel] != nullptr;
    }
};

const MtsLibrary& library() {
    static const MtsLibrary lib;
    return lib;
}

// Looked for at load, before any processor exists, so the first audio-thread
// query never waits on the loader.
const MtsLibrary& kLoadedAtStart = library();

}  // namespace

struct MtsClient {
    double table[kKeys];  // the client's own tuning: 12-TET
    const char* scaleName = "12-TET";
    MtsClientFlags flags;
};

extern "C" {

MtsClient* mtsClientCreate() {
    const MtsLibrary& lib = library();
    auto* client = new MtsClient;
    for (int k = 0; k < kKeys; ++k) client->table[k] = 440.0 * std::exp2((k - 69) / 12.0);
    if (auto registerClient = lib.fn<ClientFn>(kRegisterClient)) registerClient(client);
    return client;
}

void mtsClientDestroy(MtsClient* client) {
    if (client == nullptr) return;
    if (auto deregisterClient = library().fn<ClientFn>(kDeregisterClient)) deregisterClient(client);
    delete client;
}

bool mtsClientHasMaster(const MtsClient* client) { return client != nullptr && library().masterRunning(); }

double mtsClientNoteToHz(MtsClient* client, int key, int channel) {
    const MtsLibrary& lib = library();
    const int k = key & 127;
    if (client == nullptr) return 1.0 / lib.referencePeriods[k];
    MtsClientFlags& flags = client->flags;
    flags.frequencyRequested = true;
    flags.usingMultiChannelTuning = channel >= 0 && channel < kChannels;
    if (!lib.masterRunning()) return client->table[k];
    // A client that filters notes per channel only, or none at all, follows
    // a channel's own table whenever the master tunes that channel apart.
    const bool channelRules = !flags.supportsNoteFiltering || flags.supportsMultiChannelNoteFiltering;
    if (channelRules && flags.usingMultiChannelTuning && lib.channelTunedApart(channel))
        return lib.channelTables[channel][k];
    return lib.masterTable[k];
}

}  // extern "C"

const char* mtsClientScaleName(const MtsClient* client) { return client != nullptr ? client->scaleName : "12-TET"; }

MtsClientFlags mtsClientFlags(const MtsClient* client) { return client != nullptr ? client->flags : MtsClientFlags{}; }

uint32_t mtsLibraryExports() { return library().resolved; }
