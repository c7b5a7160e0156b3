#pragma once

#include <cstddef>

namespace cindral::reading
{
/** True when the bytes are well-formed UTF-8 (no overlong forms, no
    surrogates, nothing above U+10FFFF) and hold no NUL. JUCE's readers step
    over a truncated sequence at the end of a buffer into whatever follows,
    and a NUL silently ends the text early, so neither reaches them. */
bool isCleanUtf8 (const char* text, size_t size) noexcept;
} // namespace cindral::reading
