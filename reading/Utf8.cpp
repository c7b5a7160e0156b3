#include "reading/Utf8.h"

namespace cindral::reading
{
bool isCleanUtf8 (const char* text, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < size)
    {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char lo = 0x80, hi = 0xbf;   // allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c == 0xe0)
            extra = 2, lo = 0xa0;
        else if (c == 0xed)
            extra = 2, hi = 0x9f;             // no UTF-16 surrogates
        else if (c >= 0xe1 && c <= 0xef)
            extra = 2;
        else if (c == 0xf0)
            extra = 3, lo = 0x90;
        else if (c >= 0xf1 && c <= 0xf3)
            extra = 3;
        else if (c == 0xf4)
            extra = 3, hi = 0x8f;             // nothing above U+10FFFF
        else
            return false;

        if (size - i <= extra)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}
} // namespace cindral::reading
