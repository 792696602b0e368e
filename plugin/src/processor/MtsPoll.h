// MtsPoll: the processor's MTS-ESP poll, run on the audio thread. Every 16th
// block it asks the client whether a master runs; when one does, it reads the
// 128 keys of the master's global table and installs them in the engine
// whenever any differs from the table it last installed (a NaN counts as
// different) or none is installed yet. When the master goes away it clears
// the tuning it installed, which returns the engine's selector to "12-TET".
//
// A table the engine refuses (a key at 0 Hz, below it, or not a number) is
// not counted as installed: the tuning in force stays, the next poll tries
// again, and a master that leaves after a refusal clears nothing, so the
// player's own tuning file is never wiped by a master that never got in.
//
// One poll costs 128 client queries and a comparison; it allocates nothing
// and takes no lock.
#pragma once

#include <array>
#include <cstdint>

#include "ov_api.h"
#include "processor/MtsEspClient.h"

class MtsPoll {
public:
    static constexpr int kBlocks = 16;         // poll interval in audio blocks
    static constexpr int kNoChannel = 0xFF;    // the master's global table
    static constexpr int kKeys = 128;

    // A new engine holds nothing of the master's: poll on its first block.
    void restart() noexcept {
        installed_ = false;
        countdown_ = 0;
    }
    // Once per audio block; polls on every 16th, counting from restart().
    void onBlock(OvEngine* engine, MtsClient* client) noexcept {
        if (--countdown_ > 0) return;
        countdown_ = kBlocks;
        poll(engine, client);
    }
    void poll(OvEngine* engine, MtsClient* client) noexcept;

    // A master's table is in the engine.
    bool installed() const noexcept { return installed_; }

private:
    std::array<double, kKeys> installedHz_{};
    std::array<double, kKeys> readHz_{};
    bool installed_ = false;
    int32_t countdown_ = 0;
};
