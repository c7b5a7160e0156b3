#pragma once

#include "desk/OscMessage.h"

#include <cstddef>

namespace cindral::wing::osc
{
/** The wire bytes of one OSC message (address, type tags, arguments, each
    part zero-padded to a multiple of four bytes). */
juce::MemoryBlock encode (const Message& message);

/** Parses one datagram into `out`. Returns false for anything that is not a
    well-formed single OSC message made of the supported argument types; the
    parser never reads outside the `size` bytes it is given, and `out` is
    then to be ignored. */
bool decode (const void* data, size_t size, Message& out);
} // namespace cindral::wing::osc
