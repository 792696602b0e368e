// A stand-in for the engine's voices: records every arpeggiator event with
// its absolute sample time, the render segments, the modulation outputs, and
// which notes are sounding, and serves a list of held keys.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/arp_pair.h"

namespace arptest {

struct Event {
    int64_t time;  // absolute sample time (block start + dispatch position)
    int32_t kind;  // ov::kArpNoteOn / ov::kArpNoteOff
    int32_t note;
    float velocity;
    int32_t channel;
};

struct Host {
    Host() {
        events.reserve(1 << 16);
        segments.reserve(1 << 16);
    }

    // --- the Host interface of ov::ArpPair -------------------------------
    void arpDispatchAt(int32_t position) { this->position = position; }
    void arpNoteOn(int32_t note, float velocity, int32_t channel) {
        events.push_back({blockStart + position, ov::kArpNoteOn, note, velocity, channel});
        ++sounding[note][channel + 1];
    }
    void arpNoteOff(int32_t note, int32_t channel) {
        events.push_back({blockStart + position, ov::kArpNoteOff, note, 0.0f, channel});
        if (sounding[note][channel + 1] > 0) --sounding[note][channel + 1];
    }
    void arpSources(float mod, float velocity, float gate) {
        modOut = mod;
        velOut = velocity;
        gateOut = gate;
    }
    void arpRender(int32_t pos, int32_t count) { segments.emplace_back(blockStart + pos, count); }
    int32_t arpHeldKeys(ov::ArpKey out[128]) {
        for (size_t i = 0; i < keys.size(); ++i) out[i] = keys[i];
        return static_cast<int32_t>(keys.size());
    }
    void arpVoicesReleaseAll() { ++releaseAllCalls; }
    void arpVoicesTakeBack() { ++takeBackCalls; }

    // --- helpers -------------------------------------------------------------
    int32_t soundingNotes() const {
        int32_t n = 0;
        for (const auto& row : sounding)
            for (int32_t c : row) n += c;
        return n;
    }
    std::vector<int64_t> times(int32_t kind) const {
        std::vector<int64_t> t;
        for (const Event& e : events)
            if (e.kind == kind) t.push_back(e.time);
        return t;
    }
    std::vector<int32_t> notesOn() const {
        std::vector<int32_t> n;
        for (const Event& e : events)
            if (e.kind == ov::kArpNoteOn) n.push_back(e.note);
        return n;
    }

    int64_t blockStart = 0;
    int32_t position = 0;
    std::vector<Event> events;
    std::vector<std::pair<int64_t, int32_t>> segments;  // (absolute start, length)
    int32_t sounding[128][17] = {};                     // [note][channel + 1]
    std::vector<ov::ArpKey> keys;
    float modOut = 0.0f, velOut = 1.0f, gateOut = 0.0f;
    int32_t releaseAllCalls = 0;
    int32_t takeBackCalls = 0;
};

// Renders total samples in blocks of the given size (the last one shorter).
inline void render(ov::ArpPair& pair, Host& host, int64_t total, int32_t block = 256) {
    while (total > 0) {
        const auto n = static_cast<int32_t>(total < block ? total : block);
        pair.renderSplit(n, host);
        host.blockStart += n;
        total -= n;
    }
}

// A prepared pair with arp A on in the given order, at 48 kHz.
inline void startA(ov::ArpPair& pair, int32_t mode, double rate = 48000.0) {
    pair.prepare(rate);
    pair.a().setMode(mode);
}

}  // namespace arptest
