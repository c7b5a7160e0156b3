// Replaces the global allocation functions of the recording tests so that a
// test can see the largest single allocation a call made: a hostile header
// must never turn into a request for gigabytes.

#include "tests/recording/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace recording_test
{
std::atomic<std::size_t> largestAllocation { 0 };
}

namespace
{
void* allocate (std::size_t bytes)
{
    auto seen = recording_test::largestAllocation.load (std::memory_order_relaxed);
    while (bytes > seen && ! recording_test::largestAllocation.compare_exchange_weak (seen, bytes, std::memory_order_relaxed))
    {
    }
    if (void* p = std::malloc (bytes != 0 ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t bytes) { return allocate (bytes); }
void* operator new[] (std::size_t bytes) { return allocate (bytes); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
