#pragma once

#include <juce_core/juce_core.h>

/** The numbering schemes that every part of the mixer shares: which number
    names which insert chain, which number names a sidechain key source, how
    a key and its options are stored in one integer, and the fault reasons an
    insert slot can carry. Sessions store these numbers, so they never change. */
namespace cindral
{
inline constexpr int numChannelRecords = 128;  ///< channel records 0..127, always present
inline constexpr int numAuxBuses = 8;          ///< aux bus places 0..7, always present
inline constexpr int maxDeviceChannels = 128;  ///< device inputs and outputs the engine uses

/** Chain ids: 0..127 a channel's chain, 1000 + i aux bus place i, 2000 the main bus.
    Any other number names no chain. */
namespace chainid
{
    inline constexpr int firstAuxBus = 1000;
    inline constexpr int mainBus = 2000;

    constexpr int forChannel (int channel) noexcept { return channel; }
    constexpr int forAuxBus (int place) noexcept    { return firstAuxBus + place; }

    constexpr bool isChannel (int id) noexcept { return id >= 0 && id < numChannelRecords; }
    constexpr bool isAuxBus (int id) noexcept  { return id >= firstAuxBus && id < firstAuxBus + numAuxBuses; }
    constexpr bool isMainBus (int id) noexcept { return id == mainBus; }
    constexpr bool isValid (int id) noexcept   { return isChannel (id) || isAuxBus (id) || isMainBus (id); }
} // namespace chainid

/** Key-source ids: n + 1 channel n, -(i + 1) aux bus place i, -100 the main bus,
    100001 + n device input n, 0 nothing. */
namespace keysource
{
    inline constexpr int none = 0;
    inline constexpr int mainBus = -100;
    inline constexpr int firstDeviceInput = 100001;

    constexpr int forChannel (int channel) noexcept    { return channel + 1; }
    constexpr int forAuxBus (int place) noexcept       { return -(place + 1); }
    constexpr int forDeviceInput (int input) noexcept  { return firstDeviceInput + input; }

    /** The channel a source names, or -1. */
    constexpr int channelOf (int source) noexcept
    {
        return source >= 1 && source <= numChannelRecords ? source - 1 : -1;
    }

    /** The aux bus place a source names, or -1. */
    constexpr int auxBusOf (int source) noexcept
    {
        return source <= -1 && source >= -numAuxBuses ? -source - 1 : -1;
    }

    /** The device input a source names, or -1. */
    constexpr int deviceInputOf (int source) noexcept
    {
        return source >= firstDeviceInput && source < firstDeviceInput + maxDeviceChannels
                   ? source - firstDeviceInput : -1;
    }
} // namespace keysource

/** A stored key: magnitude = flags x 1000000 + |source|, with the sign of the source.
    This is the value kept per plug-in slot and written into sessions. */
namespace storedkey
{
    inline constexpr int divisor = 1000000;

    /** Options of a key taken from a channel. */
    enum Flags : int
    {
        followsFader = 1,     ///< silent while the source's fader is off or the source is muted
        silentWhenMuted = 2,  ///< silent while the source channel is muted
    };

    constexpr int encode (int source, int flags) noexcept
    {
        const int magnitude = flags * divisor + (source < 0 ? -source : source);
        return source < 0 ? -magnitude : magnitude;
    }

    constexpr int sourceOf (int stored) noexcept
    {
        const int magnitude = stored < 0 ? -stored : stored;
        return (stored < 0 ? -1 : 1) * (magnitude % divisor);
    }

    constexpr int flagsOf (int stored) noexcept
    {
        return (stored < 0 ? -stored : stored) / divisor;
    }
} // namespace storedkey

/** Why an insert slot stopped running its plug-in. */
namespace fault
{
    enum class Reason : int
    {
        none = 0,
        tooMuchCpu = 1,
        invalidAudio = 2,
        unsupportedLayout = 3,
        sandboxCrashed = 4,
        sandboxStalled = 5,
    };

    /** The sentence the strip shows for a reason; empty for none and unknown values. */
    juce::String text (Reason reason);

    /** Whether the plug-in's worker is gone, so that only a new worker brings
        it back; the other reasons are cleared by turning the slot back on. */
    constexpr bool lostItsWorker (Reason reason) noexcept
    {
        return reason == Reason::sandboxCrashed || reason == Reason::sandboxStalled;
    }
} // namespace fault
} // namespace cindral
