#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace cindral
{
/** The track meters of the record sources: the highest absolute sample of
    every source slot since the view last looked, a clip flag per slot and a
    count of the sub-blocks measured. The audio thread raises them; the views
    take the peaks by exchange with 0 and clear the clip flags when the user
    has seen them. Every field is an atomic, so neither side waits. */
class RecordMeters
{
public:
    static constexpr int slots = 130;
    /** A sample this loud or louder is shown as a clip. */
    static constexpr float clipLevel = 0.999f;

    RecordMeters() noexcept;
    RecordMeters (const RecordMeters&) = delete;
    RecordMeters& operator= (const RecordMeters&) = delete;

    /** Audio thread: one sub-block of `frames` samples for every slot of the
        table whose pointer is set. Counts the sub-block. */
    void measure (const float* const* sources, int frames) noexcept;

    /** The slot's peak since the last call, 0 when none; resets it. */
    float takePeak (int slot) noexcept;

    /** Whether the slot reached the clip level since its flag was cleared. */
    bool clipped (int slot) const noexcept;
    void clearClip (int slot) noexcept;

    /** Sub-blocks measured since the recording was made. */
    std::uint64_t blocks() const noexcept { return blockCount.load (std::memory_order_relaxed); }

private:
    static bool valid (int slot) noexcept { return slot >= 0 && slot < slots; }

    std::array<std::atomic<float>, slots> peaks;
    std::array<std::atomic<std::uint8_t>, slots> clips;
    std::atomic<std::uint64_t> blockCount { 0 };
};
} // namespace cindral
