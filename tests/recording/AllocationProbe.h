#pragma once

#include <atomic>
#include <cstddef>

namespace recording_test
{
/** The largest single allocation since it was last set to 0 (AllocationProbe.cpp). */
extern std::atomic<std::size_t> largestAllocation;
}
