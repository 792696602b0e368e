// ov::ParamReadRecord: the registry values one pass of the pull read, so the next pull can
// tell whether that pass would read anything different. While recording, every read is
// noted once (index and value); unchanged() is true when each noted parameter still holds
// the same bits. A pass that reads the same values takes the same branches and reads the
// same set again, so a record made by the last pass covers every value that pass depends on.
// Sized once for the registry (allocates only in size()); audio thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "params/params.h"

namespace ov {

class ParamReadRecord {
public:
    void size(int32_t count) {
        seen_.assign(static_cast<size_t>(count), 0);
        index_.clear();
        value_.clear();
        index_.reserve(static_cast<size_t>(count));
        value_.reserve(static_cast<size_t>(count));
        valid_ = false;
    }

    // Starts a new record (the old one is forgotten).
    void begin() {
        for (int32_t i : index_) seen_[static_cast<size_t>(i)] = 0;
        index_.clear();
        value_.clear();
        recording_ = true;
        valid_ = false;
    }
    void end() {
        recording_ = false;
        valid_ = true;
    }
    // Forgets the record: the next unchanged() is false.
    void invalidate() { valid_ = false; }

    void note(int32_t index, float value) {
        if (!recording_ || index < 0 || static_cast<size_t>(index) >= seen_.size() || seen_[static_cast<size_t>(index)])
            return;
        seen_[static_cast<size_t>(index)] = 1;
        index_.push_back(index);
        value_.push_back(value);
    }
    bool recording() const { return recording_; }

    bool unchanged(const Params& params) const {
        if (!valid_) return false;
        for (size_t k = 0; k < index_.size(); ++k) {
            const float now = params.get(index_[k]);
            if (std::memcmp(&now, &value_[k], sizeof now) != 0) return false;
        }
        return true;
    }
    int32_t count() const { return static_cast<int32_t>(index_.size()); }

private:
    std::vector<uint8_t> seen_;
    std::vector<int32_t> index_;
    std::vector<float> value_;
    bool recording_ = false;
    bool valid_ = false;
};

}  // namespace ov
