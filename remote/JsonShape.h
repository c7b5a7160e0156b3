#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace cindral
{
/** True when no array or object in the JSON text is nested deeper than
    maxDepth. The framework's JSON parser recurses once per level, so a body
    of a few thousand "[" would exhaust a pool thread's stack; this scan runs
    before parsing and needs no stack. Brackets inside strings, double- or single-quoted
    (the parser takes both), do not count. */
bool jsonNestingWithin (const char* text, size_t size, int maxDepth) noexcept;

/** The body of an action request as JSON, or void when it is not clean UTF-8,
    larger or deeper than any real action, or anything but one standard JSON
    object or array: text after it (a second action), a trailing comma or a
    loose form the framework's parser would forgive must never run as
    something else. A NUL byte would silently end the text early. */
juce::var readActionBody (const char* body, size_t size);
} // namespace cindral
