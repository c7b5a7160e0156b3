#pragma once

namespace cindral
{
/** What a bus hears (`Bus::input`) when it is not a device input: a number
    of 0 or more is device input k (and k + 1 for a stereo bus). Stored files
    (sessions, routing memory) keep the numbers. */
enum class BusInput : int
{
    sends = -2,     ///< the usual: the channels' sends, for the main bus the channels sent to it
    nothing = -1,   ///< silence
};

/** A channel's device input (`Channel::input`) when it names none: 0 or
    more is a 0-based device input. Stored files keep the number. */
enum class ChannelInput : int
{
    own = -1,       ///< the input with the channel's own number
};

/** A channel's direct output (`Channel::directOut`) when it has none: 0 or
    more is a 0-based device output. Stored files keep the number. */
enum class DirectOut : int
{
    none = -1,
};

/** A bus's device output (`Bus::outLeft`, `Bus::outRight`) when a side
    goes nowhere: 0 or more is a 0-based device output, and any negative
    number reads as none. Stored files keep the number. */
enum class BusOutput : int
{
    none = -1,
};

constexpr int storedNumber (BusInput input) noexcept { return static_cast<int> (input); }
constexpr int storedNumber (ChannelInput input) noexcept { return static_cast<int> (input); }
constexpr int storedNumber (DirectOut output) noexcept { return static_cast<int> (output); }
constexpr int storedNumber (BusOutput output) noexcept { return static_cast<int> (output); }
} // namespace cindral
