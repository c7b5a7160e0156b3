#pragma once

#include <juce_core/juce_core.h>

namespace cindral::reading
{
/** The largest stored plug-in state read back. Real states are kilobytes to
    a few megabytes; a sampler that embeds its samples belongs on disk. */
inline constexpr size_t maxStateBytes = 128u << 20;

/** A plug-in state or other binary attribute read back from its text. */
struct DecodedState
{
    juce::MemoryBlock bytes;  ///< empty when the text held nothing or was damaged
    bool damaged = false;     ///< the text was there but could not be trusted
};

/** Decodes the "<byte count>.<base64>" text of juce::MemoryBlock::toBase64Encoding.

    JUCE's decoder allocates whatever the count says before reading a
    character: "-1." ends the process and "2147483647." costs gigabytes. Here
    the count must be plain decimal digits, at most maxBytes, and carried by
    the characters that follow; characters outside the encoding's alphabet
    (other than spaces and line ends) mean damage too; characters beyond the count are ignored, as JUCE does. Empty text, or text
    without a count, gives an empty block that is not damaged. */
DecodedState decodeState (const juce::String& text, size_t maxBytes = maxStateBytes);
} // namespace cindral::reading
