#include "processor/MtsEspClient.h"

#include <dlfcn.h>

#include <cmath>

namespace {

// The master library's exports this client uses; each may be absent.
using RegisterFn = void (*)(void*);
using HasMasterFn = bool (*)();
using TableFn = const double* (*)();
using ChannelTableFn = const double* (*)(char);
using UseChannelFn = bool (*)(char);

double equalTemperedHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The master library and what was resolved from it, built once when the
// plug-in library loads and released when it unloads.
struct MtsLibrary {
    void* handle = nullptr;
    RegisterFn registerClient = nullptr;
    RegisterFn deregisterClient = nullptr;
    HasMasterFn hasMaster = nullptr;
    UseChannelFn useMultiChannelTuning = nullptr;
    const double* masterTable = nullptr;
    const double* channelTables[16] = {};

    MtsLibrary() {
        handle = dlopen("libMTS.so", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        registerClient = reinterpret_cast<RegisterFn>(dlsym(handle, "MTS_RegisterClient"));
        deregisterClient = reinterpret_cast<RegisterFn>(dlsym(handle, "MTS_DeregisterClient"));
        hasMaster = reinterpret_cast<HasMasterFn>(dlsym(handle, "MTS_HasMaster"));
        useMultiChannelTuning = reinterpret_cast<UseChannelFn>(dlsym(handle, "MTS_UseMultiChannelTuning"));
        if (auto table = reinterpret_cast<TableFn>(dlsym(handle, "MTS_GetTuningTable"))) masterTable = table();
        if (auto channelTable = reinterpret_cast<ChannelTableFn>(dlsym(handle, "MTS_GetMultiChannelTuningTable")))
            for (int c = 0; c < 16; ++c) channelTables[c] = channelTable(static_cast<char>(c));
    }
    ~MtsLibrary() {
        if (handle != nullptr) dlclose(handle);
    }
    MtsLibrary(const MtsLibrary&) = delete;
    MtsLibrary& operator=(const MtsLibrary&) = delete;

    bool masterRunning() const { return masterTable != nullptr && hasMaster != nullptr && hasMaster(); }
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
    double table[128];
    bool requested = false;         // a frequency has been asked for
    bool multiChannelInUse = false;  // the last query named a MIDI channel
};

extern "C" {

MtsClient* mtsClientCreate() {
    auto* client = new MtsClient;
    for (int k = 0; k < 128; ++k) client->table[k] = equalTemperedHz(k);
    if (kLoadedAtStart.registerClient != nullptr) kLoadedAtStart.registerClient(client);
    return client;
}

void mtsClientDestroy(MtsClient* client) {
    if (client == nullptr) return;
    if (library().deregisterClient != nullptr) library().deregisterClient(client);
    delete client;
}

bool mtsClientHasMaster(const MtsClient* client) { return client != nullptr && library().masterRunning(); }

double mtsClientNoteToHz(MtsClient* client, int key, int channel) {
    const int k = key & 127;
    if (client == nullptr) return equalTemperedHz(k);
    client->requested = true;
    client->multiChannelInUse = channel >= 0 && channel < 16;
    const MtsLibrary& lib = library();
    if (lib.masterRunning()) {
        // This client filters no notes, so a channel's own table applies
        // whenever the master says that channel is retuned on its own.
        if (client->multiChannelInUse && lib.useMultiChannelTuning != nullptr &&
            lib.useMultiChannelTuning(static_cast<char>(channel)) && lib.channelTables[channel] != nullptr)
            return lib.channelTables[channel][k];
        return lib.masterTable[k];
    }
    return client->table[k];
}

}  // extern "C"
