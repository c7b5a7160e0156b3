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
} // namespace engine_test
