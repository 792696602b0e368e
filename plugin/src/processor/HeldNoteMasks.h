// HeldNoteMasks: which notes are held, per MIDI channel (masks 0..15) and on
// the editor's on-screen keyboard (mask 16), for the editor's keyboard view.
// The engine keeps its own note state; this is display only.
//
// Each mask is 128 bits in four 32-bit words; note n is bit (n AND 31) of
// word (n >> 5). The audio thread changes bits with atomic OR/AND, so the
// editor may read any word at any time without a lock and sees it whole.
#pragma once

#include <atomic>
#include <cstdint>

class HeldNoteMasks {
public:
    static constexpr int kMasks = 17;
    static constexpr int kKeyboardMask = 16;
    static constexpr int kWords = 4;

    void set(int mask, int note) noexcept {
        if (!valid(mask, note)) return;
        word(mask, note).fetch_or(bit(note), std::memory_order_relaxed);
    }
    void clear(int mask, int note) noexcept {
        if (!valid(mask, note)) return;
        word(mask, note).fetch_and(~bit(note), std::memory_order_relaxed);
    }
    bool isHeld(int mask, int note) const noexcept {
        if (!valid(mask, note)) return false;
        return (words_[mask][note >> 5].load(std::memory_order_relaxed) & bit(note)) != 0;
    }
    uint32_t readWord(int mask, int w) const noexcept { return words_[mask][w].load(std::memory_order_relaxed); }

    // The sixteen MIDI-channel masks; the keyboard's notes are released by
    // the keyboard's own note-offs.
    void clearChannels() noexcept {
        for (int m = 0; m < kKeyboardMask; ++m)
            for (auto& w : words_[m]) w.store(0, std::memory_order_relaxed);
    }

private:
    static bool valid(int mask, int note) noexcept { return mask >= 0 && mask < kMasks && note >= 0 && note < 128; }
    static uint32_t bit(int note) noexcept { return uint32_t{1} << (note & 31); }
    std::atomic<uint32_t>& word(int mask, int note) noexcept { return words_[mask][note >> 5]; }

    std::atomic<uint32_t> words_[kMasks][kWords] = {};
};
