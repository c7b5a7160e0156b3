#include "reading/Utf8.h"

#include <cstring>

namespace cindral::reading
{
namespace
{
    /** The length of the well-formed sequence at s[i], or 0 with `bad` set to
        how many bytes make the ill-formed part there (at least 1): the lead
        byte and every continuation byte that was still allowed. A NUL is
        ill formed here. */
    size_t sequenceAt (const unsigned char* s, size_t size, size_t i, size_t& bad) noexcept
    {
        const unsigned char c = s[i];
        bad = 1;
        if (c == 0)
            return 0;
        if (c < 0x80)
            return 1;

        size_t extra = 0;
        unsigned char lo = 0x80, hi = 0xbf;   // allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c == 0xe0)
            extra = 2, lo = 0xa0;             // no overlong forms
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
            return 0;                         // C0, C1, F5..FF, a stray continuation byte

        for (size_t k = 1; k <= extra; ++k)
        {
            if (i + k >= size)
                return 0;                     // cut short: lead and continuations so far
            const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xbf;
            if (s[i + k] < low || s[i + k] > high)
                return 0;
            bad = k + 1;
        }
        return extra + 1;
    }
} // namespace

bool isCleanUtf8 (const char* text, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0, bad = 0;
    while (i < size)
    {
        const auto length = sequenceAt (s, size, i, bad);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isCleanUtf8 (const juce::String& text) noexcept
{
    // getNumBytesAsUTF8 walks characters, and an overlong NUL ends that walk
    // early: the raw length is what the storage holds.
    const auto* bytes = text.toRawUTF8();
    return isCleanUtf8 (bytes, std::strlen (bytes));
}

std::string cleanUtf8 (const char* text, size_t size, const char* replacement)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    std::string out;
    out.reserve (size);
    size_t i = 0, bad = 0;
    while (i < size)
    {
        const auto length = sequenceAt (s, size, i, bad);
        if (length == 0)
        {
            out += replacement;
            i += bad;
            continue;
        }
        out.append (text + i, length);
        i += length;
    }
    return out;
}

juce::String textFromOutside (const char* text, size_t size)
{
    if (text == nullptr || size == 0)
        return {};
    if (isCleanUtf8 (text, size))
        return juce::String::fromUTF8 (text, (int) size);
    const auto clean = cleanUtf8 (text, size);
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

juce::String cleanText (const juce::String& text)
{
    // Only the raw bytes are looked at: no JUCE function that walks
    // characters runs before the text is known to be well formed.
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    return isCleanUtf8 (bytes, size) ? text : textFromOutside (bytes, size);
}
} // namespace cindral::reading
