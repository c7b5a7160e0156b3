#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace cindral
{
/** The colours a user key can be given, as the editor offers them and the
    keys bar draws its stripe. Entry 0 is no colour. */
inline constexpr std::array<juce::uint32, 8> keyColours {
    0x00000000, 0xffddb66e, 0xff52d3a3, 0xff8a9bd6, 0xfff05a52, 0xffe7a33e, 0xffc77dd8, 0xffa9a296
};

/** The swatch that shows a key's colour: 0 for any colour without alpha,
    -1 for a colour the table does not hold. */
inline int keyColourIndex (juce::uint32 argb) noexcept
{
    if ((argb >> 24) == 0)
        return 0;
    for (size_t i = 1; i < keyColours.size(); ++i)
        if (keyColours[i] == argb)
            return (int) i;
    return -1;
}
} // namespace cindral
