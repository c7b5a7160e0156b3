#pragma once

#include <cmath>
#include <cstdint>

namespace halvo
{
/** A float sample as a 24-bit integer: full scale 8388608, rounded to the
    nearest with ties to even, clipped; NaN is silence. Anything outside
    [-1, 1] (infinities too) is clipped before converting, so no value can
    overflow the integer conversion. */
inline std::int32_t toInt24 (float x) noexcept
{
    if (! (x == x))
        return 0;
    if (x >= 1.0f)
        return 8388607;
    if (x <= -1.0f)
        return -8388608;
    const auto v = (std::int32_t) std::lrintf (x * 8388608.0f);
    return v > 8388607 ? 8388607 : v;
}
} // namespace halvo
