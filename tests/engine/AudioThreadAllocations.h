#pragma once

namespace engine_test
{
/** Counts the allocations this thread makes while it lives (AudioThreadAllocations.cpp). */
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    int get() const;

    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;
};

/** Counts the allocations that every thread but the one making it makes
    while it lives (outside plug-in binaries, as above): those of a thread
    that some object here starts, such as a sandbox worker's audio loop run
    in this process, while the making thread only waits. One at a time. */
class OtherThreadAllocations
{
public:
    OtherThreadAllocations();
    ~OtherThreadAllocations();
    int get() const;

    OtherThreadAllocations (const OtherThreadAllocations&) = delete;
    OtherThreadAllocations& operator= (const OtherThreadAllocations&) = delete;
};
} // namespace engine_test
