#pragma once

#include <cstdint>

namespace cindral::session
{
/** The default strip colour (ARGB) of a channel index: neighbouring pairs share
    a colour, and the six colours repeat every twelve channels. */
inline std::uint32_t defaultColourFor (int channel) noexcept
{
    static constexpr std::uint32_t palette[] { 0xffd4b072, 0xff7fa8e8, 0xffa993e0,
                                               0xffe39a6e, 0xffe07a7a, 0xff86c79a };
    const int entry = (channel < 0 ? 0 : channel / 2) % 6;
    return palette[entry];
}
} // namespace cindral::session
