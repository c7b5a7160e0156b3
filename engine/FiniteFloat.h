#pragma once

#include <atomic>
#include <cmath>

namespace cindral
{
/** An atomic float setting that only ever holds a finite number.

    Levels and positions reach the mixer from many writers (views, scenes, the
    remote, sessions read from disk); a NaN or infinity written by any of them
    would otherwise run straight into the outputs. A non-finite write is
    ignored and the setting keeps its last good value. Reads and writes have
    the same shape as std::atomic<float>, so callers need not know. */
class FiniteFloat
{
public:
    FiniteFloat (float initial = 0.0f) noexcept : value (std::isfinite (initial) ? initial : 0.0f) {}

    float load (std::memory_order order = std::memory_order_seq_cst) const noexcept
    {
        return value.load (order);
    }

    void store (float v, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        if (std::isfinite (v))
            value.store (v, order);
    }

    /** Returns the previous value; a refused write returns the value kept. */
    float exchange (float v, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        return std::isfinite (v) ? value.exchange (v, order) : value.load (order);
    }

    operator float() const noexcept { return load(); }

    FiniteFloat& operator= (float v) noexcept
    {
        store (v);
        return *this;
    }

    FiniteFloat (const FiniteFloat&) = delete;
    FiniteFloat& operator= (const FiniteFloat&) = delete;

private:
    std::atomic<float> value;
};
} // namespace cindral
