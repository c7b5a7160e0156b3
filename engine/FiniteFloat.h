#pragma once

#include <atomic>
#include <cmath>

namespace cindral
{
/** An atomic float setting whose own writes refuse non-finite numbers.

    Levels and positions reach the mixer from many writers (views, scenes, the
    remote, sessions read from disk); a NaN or infinity written by any of them
    would otherwise run straight into the outputs. A non-finite store,
    exchange or assignment is ignored and the setting keeps its last good
    value. It stays a std::atomic<float>, so code that takes one by reference
    keeps working; such writes bypass this check, which is why the audio path
    also treats a non-finite level as silence (levels::dbToGain) and a
    non-finite pan as the centre. */
class FiniteFloat : public std::atomic<float>
{
public:
    FiniteFloat (float initial = 0.0f) noexcept : std::atomic<float> (std::isfinite (initial) ? initial : 0.0f) {}

    void store (float v, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        if (std::isfinite (v))
            std::atomic<float>::store (v, order);
    }

    /** Returns the previous value; a refused write returns the value kept. */
    float exchange (float v, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        return std::isfinite (v) ? std::atomic<float>::exchange (v, order) : load (order);
    }

    FiniteFloat& operator= (float v) noexcept
    {
        store (v);
        return *this;
    }

    FiniteFloat (const FiniteFloat&) = delete;
    FiniteFloat& operator= (const FiniteFloat&) = delete;
};
} // namespace cindral
