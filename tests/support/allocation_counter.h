// Counts calls of the global allocation functions in a test program that links this
// file (every form of operator new and new[] is replaced, so the sanitizers see matched
// pairs), so a test can assert that a stretch of code allocates nothing.
#pragma once
#include <cstddef>

namespace ovtest {

std::size_t allocationCount();

// Allocations made between construction and count().
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::size_t count() const { return allocationCount() - start_; }

private:
    std::size_t start_;
};

}  // namespace ovtest
