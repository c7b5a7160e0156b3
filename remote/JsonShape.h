#pragma once

#include <cstddef>

namespace cindral
{
/** True when no array or object in the JSON text is nested deeper than
    maxDepth. The framework's JSON parser recurses once per level, so a body
    of a few thousand "[" would exhaust a pool thread's stack; this scan runs
    before parsing and needs no stack. Brackets inside strings, double- or single-quoted
    (the parser takes both), do not count. */
bool jsonNestingWithin (const char* text, size_t size, int maxDepth) noexcept;
} // namespace cindral
