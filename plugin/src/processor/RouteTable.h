// RouteTable: the processor's 64 modulation route slots, written on the
// message thread (editor, state load) and handed to the engine by the audio
// thread at the start of the next block.
//
// Protocol: a writer stores the slot's fields, then sets the dirty flag
// (release), then bumps the generation. The audio thread exchanges the flag
// with false and, only when it was set, re-applies all 64 slots. A slot read
// while it is being rewritten may mix old and new fields, but the flag store
// comes after the slot write, so the next block applies the complete table.
// The generation tells the editor that its route list is stale.
// Every field is an atomic, so no access is a data race; none takes a lock.
#pragma once

#include "voice/mod_routing.h"

#include <array>
#include <atomic>
#include <cstdint>

// One route slot as read: {active, source 0..49, destination 0..215}.
struct RouteSlot {
    bool active = false;
    int32_t source = 0;
    int32_t destination = 0;
};

class RouteTable {
public:
    static constexpr int kSlots = ov::kModRouteSlotCount;

    // Message thread. Slots outside 0..63 are ignored and change nothing.
    // Source and destination are not checked: the engine refuses what it
    // cannot route when the table is applied.
    void set(int slot, int32_t source, int32_t destination) noexcept {
        if (!inRange(slot)) return;
        write(slot, {true, source, destination});
        touch();
    }
    void clear(int slot) noexcept {
        if (!inRange(slot)) return;
        write(slot, {});
        touch();
    }
    // Every slot at once (a restored state): one flag store and one
    // generation step for the whole table.
    void replaceAll(const std::array<RouteSlot, kSlots>& slots) noexcept {
        for (int s = 0; s < kSlots; ++s) write(s, slots[static_cast<size_t>(s)]);
        touch();
    }
    // Every slot to {false, 0, 0}, without touching flag or generation.
    void resetSlots() noexcept {
        for (int s = 0; s < kSlots; ++s) write(s, {});
    }

    RouteSlot read(int slot) const noexcept {
        const Slot& s = slots_[static_cast<size_t>(slot)];
        return {s.active.load(std::memory_order_relaxed), s.source.load(std::memory_order_relaxed),
                s.destination.load(std::memory_order_relaxed)};
    }

    // Asks for a full re-apply on the next block (a new engine needs it).
    void markDirty() noexcept { dirty_.store(true, std::memory_order_release); }
    // Audio thread: true once per batch of changes.
    bool takeDirty() noexcept { return dirty_.exchange(false, std::memory_order_acq_rel); }
    bool isDirty() const noexcept { return dirty_.load(std::memory_order_acquire); }

    uint32_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<bool> active{false};
        std::atomic<int32_t> source{0};
        std::atomic<int32_t> destination{0};
    };

    static bool inRange(int slot) noexcept { return slot >= 0 && slot < kSlots; }

    void write(int slot, RouteSlot v) noexcept {
        Slot& s = slots_[static_cast<size_t>(slot)];
        s.active.store(v.active, std::memory_order_relaxed);
        s.source.store(v.source, std::memory_order_relaxed);
        s.destination.store(v.destination, std::memory_order_relaxed);
    }

    void touch() noexcept {
        dirty_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }

    std::array<Slot, kSlots> slots_;
    std::atomic<bool> dirty_{false};
    std::atomic<uint32_t> generation_{0};
};
