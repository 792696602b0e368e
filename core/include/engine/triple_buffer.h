// ov::TripleBuffer<T>: hands whole records from one writer thread to one
// reader thread without locks and without either side ever waiting.
//
// Three slots, the index of the newest complete record (`published`) and the
// index of the slot the reader is copying (`reading`, -1 while idle). The
// writer fills the lowest slot that is neither published nor being read and
// then publishes it; the reader announces the published slot, confirms that it
// is still the published one (retrying when a publish slipped in between),
// copies it and withdraws. Since only the writer moves `published`, the slot a
// reader has confirmed is never the one the writer picks next, so a copy is
// never torn; records published faster than they are read are simply skipped,
// and the same record may be read twice.
//
// Exactly one writer thread and one reader thread per buffer. Costs: a write
// is two loads, one record copy and one exchange; a read is one record copy
// and a few exchanges (more only while the writer publishes in between).
// Nothing allocates.
#pragma once

#include <atomic>
#include <cstdint>

namespace ov {

template <class T>
class TripleBuffer {
public:
    TripleBuffer() = default;
    explicit TripleBuffer(const T& initial) : slots_{initial, initial, initial} {}
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    // Writer thread only.
    void write(const T& record) {
        // The loads are sequentially consistent, not just acquire: the writer's
        // "publish, then look at reading" and the reader's "announce, then look
        // at published" must not both see the old value of the other's store.
        const int32_t p = published_.load(std::memory_order_seq_cst);
        const int32_t r = reading_.load(std::memory_order_seq_cst);
        int32_t i = 0;
        while (i == p || i == r) ++i;
        slots_[i] = record;
        published_.exchange(i, std::memory_order_seq_cst);
    }

    // Reader thread only: copies the newest published record into out.
    void read(T& out) {
        int32_t p = published_.load(std::memory_order_seq_cst);
        reading_.exchange(p, std::memory_order_seq_cst);
        while (published_.load(std::memory_order_seq_cst) != p) {
            reading_.exchange(-1, std::memory_order_seq_cst);
            p = published_.load(std::memory_order_seq_cst);
            reading_.exchange(p, std::memory_order_seq_cst);
        }
        out = slots_[p];
        reading_.exchange(-1, std::memory_order_seq_cst);
    }

    T read() {
        T out;
        read(out);
        return out;
    }

    // Index of the newest record and of the slot being read (-1 for none);
    // for diagnostics and tests.
    int32_t publishedIndex() const { return published_.load(std::memory_order_acquire); }
    int32_t readingIndex() const { return reading_.load(std::memory_order_acquire); }

private:
    T slots_[3] = {};
    std::atomic<int32_t> published_{0};
    std::atomic<int32_t> reading_{-1};
};

}  // namespace ov
