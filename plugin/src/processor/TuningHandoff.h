// TuningHandoff: a 128-note frequency table (Hz) handed from the message
// thread (a tuning file parsed in the editor) to the audio thread, under a
// sequence counter. One writer at a time, one reader, no lock.
//
// Writer: sequence becomes odd, the 128 entries are stored, sequence becomes
// even again. Reader: a sequence that is odd, or equal to the one already
// applied, means nothing to do; otherwise the table is copied and the
// sequence re-read, and the copy counts only when it did not move. A torn
// copy is discarded and the next block tries again. Sequence 0 means never
// written. The applied counter belongs to the audio thread alone.
//
// The ordering is carried by the entries themselves, without fences: each
// entry is stored with release and loaded with acquire, so a reader that sees
// any entry of a write in progress also sees the odd sequence that began it
// when it re-reads the sequence. (A plain move on x86; ThreadSanitizer, which
// does not model fences, checks this form exactly.)
#pragma once

#include <atomic>
#include <cstdint>

class TuningHandoff {
public:
    static constexpr int kNotes = 128;

    // Message thread.
    void publish(const double* noteHz) noexcept {
        beginWrite();
        for (int n = 0; n < kNotes; ++n) storeEntry(n, noteHz[n]);
        endWrite();
    }

    // Audio thread: when a complete table newer than the applied one is
    // there, copies it into out, stores its sequence in seq and returns true.
    bool takeNew(double* out, uint64_t& seq) const noexcept {
        const uint64_t s = sequence_.load(std::memory_order_acquire);
        if ((s & 1u) != 0 || s == applied_) return false;
        for (int n = 0; n < kNotes; ++n) out[n] = table_[n].load(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) != s) return false;
        seq = s;
        return true;
    }

    // Audio thread: the engine accepted the table of this sequence.
    void markApplied(uint64_t seq) noexcept { applied_ = seq; }
    // A new engine has no table yet: the next block installs the last one.
    void resetApplied() noexcept { applied_ = 0; }
    uint64_t applied() const noexcept { return applied_; }
    uint64_t sequence() const noexcept { return sequence_.load(std::memory_order_acquire); }

    // The two halves of publish(), apart so that a reader can be shown a
    // write in progress.
    void beginWrite() noexcept { sequence_.fetch_add(1, std::memory_order_relaxed); }
    void endWrite() noexcept { sequence_.fetch_add(1, std::memory_order_release); }
    void storeEntry(int note, double hz) noexcept { table_[note].store(hz, std::memory_order_release); }

private:
    std::atomic<double> table_[kNotes] = {};
    std::atomic<uint64_t> sequence_{0};
    uint64_t applied_ = 0;
};
