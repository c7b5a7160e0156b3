/*
 * Copies XML text, putting U+FFFD in place of bad bytes and bad character references. The bytes
 * are made clean first, then one pass goes from '&' to '&': a sound reference is copied whole, any
 * other is measured and replaced. Both measuring helpers count from the '&' itself, so the pass
 * can step on by what they return. Markup is not parsed, so an '&' in a comment or CDATA is
 * treated the same way.
 */
#include "reading/XmlRepair.h"

#include "reading/AsciiCase.h"
#include "reading/Utf8.h"

#include <cstring>
#include <initializer_list>

namespace cindral::reading
{
namespace
{
    constexpr const char* replacementCharacter = "\xef\xbf\xbd";

    bool isHexDigit (char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    /** The length of the sound reference at text[at] ('&'), or 0: one of the
        five named ones, or up to 7 digits naming a character. */
    size_t soundReferenceLength (const std::string& text, size_t at) noexcept
    {
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWithIgnoringAsciiCase (text.data() + at + 1, text.size() - at - 1, named))
                return 1 + std::strlen (named);

        size_t i = at + 1;
        if (i >= text.size() || text[i] != '#')
            return 0;
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;

        long value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] != ';'; ++i, ++digits)
        {
            const char c = text[i];
            // Stopping at seven digits keeps value from overflowing before the range check:
            // FFFFFFF is 268435455.
            if (digits >= 7 || ! (hex ? isHexDigit (c) : (c >= '0' && c <= '9')))
                return 0;
            const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + digit;
        }
        if (i >= text.size() || digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return 0;
        // i stands on the ';', which is counted too: "&#65;" at 0 has it at 4 and gives 5.
        return i + 1 - at;
    }

    /** How much of a damaged reference at text[at] to replace: up to its ';'
        when one comes before anything that ends a value or a word, else the
        '&' alone. */
    size_t damagedReferenceLength (const std::string& text, size_t at) noexcept
    {
        constexpr size_t longestReference = 24;
        // "&foo; bar" gives 5, so the whole reference goes; "&foo bar" stops at the space and
        // gives 1, so "foo bar" stays as text.
        for (size_t i = at + 1; i < text.size() && i - at <= longestReference; ++i)
        {
            const char c = text[i];
            if (c == ';')
                return i + 1 - at;
            if (std::strchr ("\"'<>& \t\r\n", c) != nullptr)
                break;
        }
        return 1;
    }
} // namespace

std::string repairedXmlText (const char* data, size_t size, bool& changed)
{
    const bool clean = isCleanUtf8 (data, size);
    const std::string text = clean ? std::string (data, size) : cleanUtf8 (data, size);
    changed = ! clean;

    std::string out;
    out.reserve (text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const auto amp = text.find ('&', i);
        if (amp == std::string::npos)
        {
            out.append (text, i, std::string::npos);
            break;
        }
        out.append (text, i, amp - i);
        if (const auto length = soundReferenceLength (text, amp); length > 0)
        {
            out.append (text, amp, length);
            i = amp + length;
            continue;
        }
        changed = true;
        out += replacementCharacter;
        // The length is at least 1, so the loop moves on even past a lone '&'.
        i = amp + damagedReferenceLength (text, amp);
    }
    return out;
}
} // namespace cindral::reading
