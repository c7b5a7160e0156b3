#pragma once

#include <juce_core/juce_core.h>

namespace cindral::reading
{
/** How JSON text is laid out: on one line ({"a": 1, "b": [1, 2]}), or one
    member per line with four-space indents. Both as the framework lays them
    out, so that files written before read and compare the same. */
enum class JsonLayout
{
    oneLine,
    indented
};

/** The one JSON writer of every document the program hands to others (the
    phone remote's replies, telemetry events and files): valid JSON for any
    text. The framework's own writer puts a bell (U+0007) out as "\a", which
    no JSON parser takes, and writes other values it cannot represent as bare
    words. Here every control character and DEL is escaped, text that is not
    Unicode (a name read from bytes that were not UTF-8) becomes U+FFFD, and a
    value JSON has no form for (undefined, a method, binary data) is null. */
juce::String toJson (const juce::var& value, JsonLayout layout = JsonLayout::oneLine, int maximumDecimalPlaces = 15);

/** The text as a JSON string literal, quotes included. */
juce::String jsonString (const juce::String& text);
} // namespace cindral::reading
