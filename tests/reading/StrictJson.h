#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace strict_json
{
/** Hands each document, as the bytes a reader receives, to a strict JSON
    parser of another make (Python's, with control characters in strings,
    bare words such as NaN and bytes that are not UTF-8 all refused). For
    each one gives "ok" and then every string in the document (keys and
    values, in order) as its code points in hex, or "bad" and the reason. */
std::vector<std::string> check (const std::vector<juce::String>& documents);

/** The code points of the text in the form check gives them. */
std::string codePoints (const juce::String& text);
} // namespace strict_json
