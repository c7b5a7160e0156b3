#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry::detail
{
/** Replaces target's content with text (UTF-8, written as given) by writing a
    temporary file beside it and renaming that over the target, so a reader in
    this or another process sees the old file or the new one, never a part.
    The target's folder must exist. Returns false, leaving the target as it
    was, when anything fails; the temporary file never outlives the call. */
bool replaceFileAtomically (const juce::File& target, const juce::String& text);

/** Unix seconds as "%Y-%m-%dT%H:%M:%SZ" in UTC. */
juce::String utcText (juce::int64 unixSeconds);

/** The current time in Unix seconds. */
juce::int64 nowSeconds();

/** Splits on LF or CR LF and keeps only lines with some non-whitespace. */
juce::StringArray nonBlankLines (const juce::String& text);

/** The UTF-8 length of text in bytes. */
inline int byteLength (const juce::String& text) { return (int) text.getNumBytesAsUTF8(); }

/** The JSON text of value on one line. */
juce::String oneLineJson (const juce::var& value);
} // namespace halvo::telemetry::detail
