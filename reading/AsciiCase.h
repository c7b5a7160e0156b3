#pragma once

#include <cstddef>
#include <cstring>

namespace cindral::reading
{
/** Whether `text` (of `size` bytes) starts with `lowered`, a literal in
    lower case, ASCII letters compared without case: the names XML keeps
    case-free (character references, declarations) are all ASCII, and no
    locale may change what they match. */
inline bool startsWithIgnoringAsciiCase (const char* text, std::size_t size, const char* lowered) noexcept
{
    const auto length = std::strlen (lowered);
    if (size < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != lowered[i])
            return false;
    }
    return true;
}
} // namespace cindral::reading
