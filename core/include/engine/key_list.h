// ov::KeyList: an ordered set of MIDI keys (0..127) without duplicates, in a fixed array of
// 128 entries: the voice manager's held keys (press order, newest last) and its pedal-held
// keys. A key outside 0..127 or an append to a full list is dropped. No allocation; every
// operation is a linear scan of at most 128 entries.
#pragma once

#include <cstdint>

namespace ov {

class KeyList {
public:
    static constexpr int32_t kCapacity = 128;

    int32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int32_t operator[](int32_t i) const { return keys_[i]; }
    const int32_t* begin() const { return keys_; }
    const int32_t* end() const { return keys_ + count_; }
    // The most recent key; -1 when empty.
    int32_t back() const { return count_ > 0 ? keys_[count_ - 1] : -1; }
    void clear() { count_ = 0; }

    bool contains(int32_t key) const {
        for (int32_t i = 0; i < count_; ++i)
            if (keys_[i] == key) return true;
        return false;
    }

    // Appends unless the key is already listed, out of range or the list is full.
    void append(int32_t key) {
        if (static_cast<uint32_t>(key) >= static_cast<uint32_t>(kCapacity) || count_ >= kCapacity || contains(key))
            return;
        keys_[count_++] = key;
    }

    // Removes the key wherever it is, keeping the order of the rest.
    void remove(int32_t key) {
        int32_t w = 0;
        for (int32_t i = 0; i < count_; ++i)
            if (keys_[i] != key) keys_[w++] = keys_[i];
        count_ = w;
    }

    // Lowest and highest listed key; -1 when empty.
    int32_t lowest() const {
        int32_t best = -1;
        for (int32_t i = 0; i < count_; ++i)
            if (best < 0 || keys_[i] < best) best = keys_[i];
        return best;
    }
    int32_t highest() const {
        int32_t best = -1;
        for (int32_t i = 0; i < count_; ++i)
            if (keys_[i] > best) best = keys_[i];
        return best;
    }

private:
    int32_t keys_[kCapacity] = {};
    int32_t count_ = 0;
};

}  // namespace ov
