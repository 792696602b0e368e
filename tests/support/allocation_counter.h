// Counts calls of the global allocation functions in a test program that links this
// file (every form of operator new and new[] is replaced, so the sanitizers see matched
// pairs), so a test can assert that a stretch of code allocates nothing.
#pragma once
#include <cstddef>

namespace ovtest {

std::size_t allocationCount();
// Those made on the calling thread.
std::size_t allocationCountOnThisThread();

// Allocations made between construction and count().
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::size_t count() const { return allocationCount() - start_; }

private:
    std::size_t start_;
};

// Allocations made on this thread between construction and count(): what an audio thread
// allocates while other threads (a framework's timer, the message thread) go on.
class ThreadAllocationScope {
public:
    ThreadAllocationScope() : start_(allocationCountOnThisThread()) {}
    std::size_t count() const { return allocationCountOnThisThread() - start_; }

private:
    std::size_t start_;
};

}  // namespace ovtest
