// The test's handle on the stand-in master library: the same "libMTS.so" the
// client loaded from the library path when the process started, reached with
// RTLD_NOLOAD so that a test fails when the client did not load it.
#pragma once

#include <dlfcn.h>

class StandInMaster {
public:
    StandInMaster() {
        handle_ = dlopen("libMTS.so", RTLD_NOW | RTLD_NOLOAD);
        if (handle_ == nullptr) return;
        reset = find<void (*)()>("mtsStandInReset");
        setMaster = find<void (*)(bool)>("mtsStandInSetMaster");
        table = find<double* (*)()>("mtsStandInTable");
        channelTable = find<double* (*)(int)>("mtsStandInChannelTable");
        setChannelApart = find<void (*)(int, bool)>("mtsStandInSetChannelApart");
        registrations = find<int (*)()>("mtsStandInRegistrations");
        deregistrations = find<int (*)()>("mtsStandInDeregistrations");
        lastRegistered = find<const void* (*)()>("mtsStandInLastRegistered");
        lastDeregistered = find<const void* (*)()>("mtsStandInLastDeregistered");
        isSparse = find<bool (*)()>("mtsStandInIsSparse");
    }
    ~StandInMaster() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    StandInMaster(const StandInMaster&) = delete;
    StandInMaster& operator=(const StandInMaster&) = delete;

    // The client loaded a stand-in and every steering function was found.
    bool loaded() const {
        return handle_ != nullptr && reset && setMaster && table && channelTable && setChannelApart && registrations &&
               deregistrations && lastRegistered && lastDeregistered && isSparse;
    }

    void (*reset)() = nullptr;
    void (*setMaster)(bool) = nullptr;
    double* (*table)() = nullptr;
    double* (*channelTable)(int) = nullptr;
    void (*setChannelApart)(int, bool) = nullptr;
    int (*registrations)() = nullptr;
    int (*deregistrations)() = nullptr;
    const void* (*lastRegistered)() = nullptr;
    const void* (*lastDeregistered)() = nullptr;
    bool (*isSparse)() = nullptr;

private:
    template <typename Fn>
    Fn find(const char* name) {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }
    void* handle_ = nullptr;
};
