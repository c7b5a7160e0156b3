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
[[maybe_unused]] void* allocate (std::size_t bytes)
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

// ThreadSanitizer's runtime defines these functions itself (statically, with
// clang), so under it the probe sees nothing rather than failing to link.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PONDERA_ALLOCATION_PROBE_OFF 1
#endif
#endif
#if ! defined(PONDERA_ALLOCATION_PROBE_OFF) && ! defined(__SANITIZE_THREAD__)
void* operator new (std::size_t bytes) { return allocate (bytes); }
void* operator new[] (std::size_t bytes) { return allocate (bytes); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
