// PatchIdentity: the patch the player loaded, as the page reports it, and
// the guarded holder the processor keeps it in.
//
// The three fields are texts, so they cannot be atomics: every read and write
// holds a spin lock, and none of it ever runs on the audio thread. The
// generation moves only when a restored state sets the identity, so the
// editor sends the page an identity the host restored but never echoes one
// the page itself set.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

struct PatchIdentity {
    juce::String id;    // patch identifier in the library, empty for none
    juce::String name;  // patch name, empty for none
    bool edited = false;  // changed since it was loaded
};

class PatchIdentityHolder {
public:
    PatchIdentity get() const {
        const juce::SpinLock::ScopedLockType hold(lock_);
        return identity_;
    }

    // From the page: replaces the fields, leaves the generation alone.
    void setFromUi(const juce::String& id, const juce::String& name, bool edited) {
        const juce::SpinLock::ScopedLockType hold(lock_);
        identity_.id = id;
        identity_.name = name;
        identity_.edited = edited;
    }

    // From a restored state: replaces the fields, then bumps the generation
    // (after releasing the lock), even when the identity is empty.
    void restore(const PatchIdentity& identity) {
        {
            const juce::SpinLock::ScopedLockType hold(lock_);
            identity_ = identity;
        }
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }

    uint32_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }

private:
    mutable juce::SpinLock lock_;
    PatchIdentity identity_;
    std::atomic<uint32_t> generation_{0};
};
