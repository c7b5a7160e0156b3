// Replaces the global allocation functions of the engine tests so that a test
// can count what one thread allocates while it plays the audio thread's part.
// What a plug-in allocates inside its own binary is its maker's matter, not
// the host's: only calls made from outside a plug-in bundle are counted.

#include "tests/engine/AudioThreadAllocations.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool counting = false;
thread_local int counted = 0;
thread_local bool inside = false;   // what the counting itself does is not counted
std::atomic<bool> othersWatched { false };
std::atomic<pthread_t> watcher {};
std::atomic<int> othersCounted { 0 };

bool calledFromAPlugin (const void* caller)
{
    Dl_info info {};
    return dladdr (caller, &info) != 0 && info.dli_fname != nullptr
        && (std::strstr (info.dli_fname, ".vst3/") != nullptr || std::strstr (info.dli_fname, ".lv2/") != nullptr);
}

[[maybe_unused]] void* allocate (std::size_t bytes, const void* caller)
{
    if (counting)
    {
        counting = false;
        if (! calledFromAPlugin (caller))
            ++counted;
        counting = true;
    }
    if (othersWatched.load (std::memory_order_acquire) && ! inside
        && ! pthread_equal (pthread_self(), watcher.load (std::memory_order_relaxed)))
    {
        inside = true;
        if (! calledFromAPlugin (caller))
            othersCounted.fetch_add (1);
        inside = false;
    }
    if (void* p = std::malloc (bytes != 0 ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace engine_test
{
AllocationCount::AllocationCount()
{
    counted = 0;
    counting = true;
}

AllocationCount::~AllocationCount() { counting = false; }

int AllocationCount::get() const { return counted; }

OtherThreadAllocations::OtherThreadAllocations()
{
    othersCounted = 0;
    watcher.store (pthread_self(), std::memory_order_relaxed);
    othersWatched.store (true, std::memory_order_release);
}

OtherThreadAllocations::~OtherThreadAllocations() { othersWatched.store (false, std::memory_order_release); }

int OtherThreadAllocations::get() const { return othersCounted.load(); }
} // namespace engine_test

// ThreadSanitizer's runtime defines these functions itself, so under it the
// count stays 0 rather than the tests failing to link.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PONDERA_ALLOCATION_COUNT_OFF 1
#endif
#endif
#if ! defined(PONDERA_ALLOCATION_COUNT_OFF) && ! defined(__SANITIZE_THREAD__)
void* operator new (std::size_t bytes) { return allocate (bytes, __builtin_return_address (0)); }
void* operator new[] (std::size_t bytes) { return allocate (bytes, __builtin_return_address (0)); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
