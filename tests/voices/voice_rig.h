// A prepared engine driven through the ov_ functions, with readers for what the voice
// allocation decided: which voices hold or release which notes, and a way to let the voices'
// envelopes run (the allocation's view of time) without rendering audio.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/voice.h"

namespace voicetest {

struct Rig {
    explicit Rig(double rate = 48000.0) { engine->prepare(rate); }

    std::unique_ptr<ov::Engine> engine = std::make_unique<ov::Engine>();
    OvEngine* h() { return reinterpret_cast<OvEngine*>(engine.get()); }
    ov::VoiceManager& vm() { return engine->synth(); }
    ov::Voice& voice(int32_t i) { return vm().voice(i); }

    // A parameter write; it takes effect at the next key event or block.
    void set(const char* id, float v) {
        const int32_t index = engine->findParam(id);
        ASSERT_GE(index, 0) << id;
        ov_set_param(h(), index, v);
    }
    void on(int32_t note, float velocity = 1.0f, int32_t channel = 0) { ov_note_on(h(), note, velocity, channel); }
    void off(int32_t note, int32_t channel = 0) { ov_note_off(h(), note, channel); }
    int32_t cc(int32_t controller, int32_t value, int32_t channel = 0) {
        return ov_midi_cc(h(), channel, controller, value);
    }

    bool held(int32_t i) { return vm().isVoiceHeld(i); }
    bool releasing(int32_t i) { return vm().isVoiceSounding(i) && vm().isVoiceReleasing(i); }

    // Held voices playing the note, in pool order.
    std::vector<int32_t> heldVoicesOf(int32_t note) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < vm().voiceCount(); ++i)
            if (held(i) && voice(i).note() == note) out.push_back(i);
        return out;
    }
    int32_t heldCount(int32_t note) { return static_cast<int32_t>(heldVoicesOf(note).size()); }
    int32_t releasingCount(int32_t note) {
        int32_t n = 0;
        for (int32_t i = 0; i < vm().voiceCount(); ++i)
            if (releasing(i) && voice(i).note() == note) ++n;
        return n;
    }
    // Sorted notes of every held voice (a note appears once per voice).
    std::vector<int32_t> heldNotes() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < vm().voiceCount(); ++i)
            if (held(i)) out.push_back(voice(i).note());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<int32_t> keyList(const ov::KeyList& list) { return {list.begin(), list.end()}; }

    // Runs every sounding voice's three envelopes for n samples, as the voice's tick would.
    void advance(int32_t samples) {
        float out = 0.0f;
        for (int32_t i = 0; i < vm().voiceCount(); ++i) {
            for (int e = 0; e < 3; ++e) {
                ov::Adsr& env = voice(i).envelope(e);
                for (int32_t s = 0; s < samples && env.stage() != ov::Adsr::kIdle; ++s) env.process(nullptr, &out);
            }
        }
    }
};

}  // namespace voicetest
