#pragma once

#include "engine/EngineIds.h"

#include <optional>

namespace cindral
{
/** Whether a channel's sound keys the crowd mics down. Stored files (sessions,
    scenes) keep the numbers: -1 automatic (a speaking lead does), 0 no, 1 yes. */
enum class CrowdKey : int
{
    automatic = -1,
    no = 0,
    yes = 1,
};
} // namespace cindral

namespace cindral
{
/** How wide a channel leaves its chain. Stored files keep the numbers:
    0 follows the input, 1 mono, 2 a stereo pair. */
enum class OutWidth : int
{
    followsInput = 0,
    mono = 1,
    stereo = 2,
};

/** A stored or chosen number as its width; out of range numbers take the nearest. */
constexpr OutWidth outWidthFromNumber (int number) noexcept
{
    return number <= 0 ? OutWidth::followsInput : (number == 1 ? OutWidth::mono : OutWidth::stereo);
}

constexpr int storedNumber (OutWidth width) noexcept { return static_cast<int> (width); }

/** Whether a channel with this width and input leaves as a pair. */
constexpr bool leavesAsPair (OutWidth width, bool stereoIn) noexcept
{
    return width == OutWidth::stereo || (width == OutWidth::followsInput && stereoIn);
}
} // namespace cindral

namespace cindral
{
/** Where a channel's main feed goes: the main mix, or the group on an aux
    place. Stored files keep the numbers: -1 the main mix, else the place. */
enum class ChannelGroup : int
{
    main = -1,   ///< every other value names the group on that aux place
};

constexpr ChannelGroup groupOnAux (int place) noexcept { return static_cast<ChannelGroup> (place); }

constexpr bool isMain (ChannelGroup group) noexcept { return group == ChannelGroup::main; }

/** The aux place a group is on; none for the main mix (or a number no place has). */
constexpr std::optional<int> auxPlace (ChannelGroup group) noexcept
{
    const int place = static_cast<int> (group);
    if (place >= 0 && place < numAuxBuses)
        return place;
    return std::nullopt;
}

/** A stored number as a group: any negative number is the main mix. */
constexpr ChannelGroup groupFromNumber (int number) noexcept
{
    return number < 0 ? ChannelGroup::main : groupOnAux (number);
}

constexpr int storedNumber (ChannelGroup group) noexcept { return static_cast<int> (group); }
} // namespace cindral
