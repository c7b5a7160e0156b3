#pragma once

#include "reading/Refusal.h"

#include <cstddef>

namespace cindral::reading
{
/** Checks JSON text before juce::JSON parses it.

    That parser recurses once per array or object level without a limit,
    reads a string in either quote character, takes any character after a
    minus sign as a digit, and accumulates integer digits and exponents in
    fixed-width integers that overflow on long runs. This scan counts the
    nesting outside strings of both quote kinds, requires a digit after a
    minus sign (so that the parser and the scan agree on where strings are),
    and bounds the digit runs of every number. Needs no stack. */
Refusal scanJson (const char* text, size_t size, int maxDepth) noexcept;
} // namespace cindral::reading

namespace cindral::reading
{
/** True when the text is exactly one JSON object or array as the JSON
    standard writes it, with nothing after it but white space. The
    framework's parser is looser than any sender we know: it takes text after
    the value (a second object, say), trailing commas, single-quoted strings,
    control characters in strings and white space after a minus sign. A
    request from outside that it would take but no standard writer sends is
    refused, so that what runs is exactly what was sent. Needs no stack
    beyond maxDepth bytes. */
bool isStrictJson (const char* text, size_t size, int maxDepth);
} // namespace cindral::reading
