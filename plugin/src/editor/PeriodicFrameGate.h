// PeriodicFrameGate: decides whether a periodic display frame (live
// modulation, effect meters, arpeggiator, analysis) goes to the page. A frame
// that differs from the last one sent always goes and restarts the count; an
// identical frame goes again 25 more times (so a page that missed one still
// catches up), then is held back until the frame changes. reset() forgets the
// last frame, so the next one goes out at once (a page reload needs every
// frame afresh).
//
// Frames are compared bit for bit, so a NaN in a frame cannot defeat the
// rule. Message thread; no allocation once the frame size has been seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class PeriodicFrameGate {
public:
    static constexpr int32_t kRepeats = 25;

    // True when the frame is to be sent; it is then recorded as sent.
    bool admit(const float* frame, size_t count) {
        const bool same = sent_ && last_.size() == count &&
                          (count == 0 || std::memcmp(last_.data(), frame, count * sizeof(float)) == 0);
        if (same) {
            if (repeats_ >= kRepeats) return false;
            ++repeats_;
            return true;
        }
        last_.assign(frame, frame + count);
        sent_ = true;
        repeats_ = 0;
        return true;
    }
    bool admit(const std::vector<float>& frame) { return admit(frame.data(), frame.size()); }

    void reset() {
        last_.clear();
        sent_ = false;
        repeats_ = 0;
    }

    bool hasSent() const noexcept { return sent_; }

private:
    std::vector<float> last_;
    bool sent_ = false;
    int32_t repeats_ = 0;
};
