// Counts calls of the global operator new in this test program (the replacement lives in
// allocation_counter.cpp), so a test can assert that a stretch of code allocates nothing.
#pragma once
#include <atomic>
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
