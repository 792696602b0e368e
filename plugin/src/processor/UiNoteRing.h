// UiNoteRing: notes from the editor's on-screen keyboard, queued on the
// message thread and played by the audio thread at the start of the next
// block. Single producer, single consumer, 128 events, no lock.
//
// Positions are free-running unsigned counters; an event lives in slot
// (position AND 127) and the ring holds write - read events. The producer
// tests for room against the read position (acquire) and publishes the new
// write position (release); the consumer reads the write position (acquire),
// plays the events in order and publishes the read position (release).
// A full ring drops the new event and changes nothing else.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

struct UiNoteEvent {
    int32_t note = 0;        // MIDI note 0..127
    float velocity = 0.0f;   // 0..1; 0 for a note-off
    bool on = false;
};

class UiNoteRing {
public:
    static constexpr uint32_t kCapacity = 128;

    // Producer (message thread). False when the note is outside 0..127 or
    // the ring is full; the event is then dropped.
    bool push(int32_t note, float velocity, bool on) noexcept {
        if (note < 0 || note > 127) return false;
        const uint32_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= kCapacity) return false;
        // The comparisons also turn a NaN velocity into 0.
        const float v = on ? (velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f) : 0.0f;
        events_[w & (kCapacity - 1)] = UiNoteEvent{note, v, on};
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer (audio thread): calls play(event) for every queued event in
    // order, then frees their slots.
    template <typename Play>
    void drain(Play&& play) noexcept {
        const uint32_t w = write_.load(std::memory_order_acquire);
        uint32_t r = read_.load(std::memory_order_relaxed);
        for (; r != w; ++r) play(events_[r & (kCapacity - 1)]);
        read_.store(w, std::memory_order_release);
    }

    uint32_t size() const noexcept {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }

private:
    UiNoteEvent events_[kCapacity];
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
};
