#include "reading/XmlScan.h"

#include "reading/AsciiCase.h"

#include <cstring>
#include <initializer_list>

namespace cindral::reading
{
namespace
{
    class Scanner
    {
    public:
        Scanner (const char* t, size_t n, size_t maxWork) : s (t), size (n), maxEntityWork (maxWork) {}

        Refusal run (int maxDepth) noexcept
        {
            if (startsWith ("\xef\xbb\xbf"))
                pos += 3;

            skipSpace();
            if (startsWith ("<?xml"))
            {
                if (! skipPast ("?>", 5))
                    return Refusal::malformed;
            }

            int depth = 0;

            while (pos < size)
            {
                const char c = s[pos];

                if (c == '&')
                {
                    if (depth == 0)
                        return Refusal::malformed;
                    if (! entity())
                        return Refusal::foreignConstruct;
                    continue;
                }

                if (c != '<')
                {
                    if (depth == 0 && ! isSpace (c))
                        return Refusal::malformed;
                    ++pos;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->", 4))
                        return Refusal::malformed;
                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    if (depth == 0)
                        return Refusal::foreignConstruct;
                    if (! skipPast ("]]>", 9))
                        return Refusal::malformed;
                    continue;
                }

                if (startsWith ("<!") || startsWith ("<?"))
                    return Refusal::foreignConstruct;

                if (startsWith ("</"))
                {
                    if (depth == 0 || ! skipPast (">", 2))
                        return Refusal::malformed;
                    if (--depth == 0)
                        return Refusal::none;
                    continue;
                }

                bool selfClosing = false;
                if (const auto tag = startTag (selfClosing); tag != Refusal::none)
                    return tag;

                if (selfClosing)
                {
                    if (depth == 0)
                        return Refusal::none;
                }
                else if (++depth > maxDepth)
                {
                    return Refusal::tooDeep;
                }
            }

            return Refusal::malformed;   // no root, or it never closed
        }

    private:
        const char* s;
        size_t size;
        size_t maxEntityWork;
        size_t pos = 0;

        static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        /** False for the bytes that start a character JUCE's writer may put
            as a reference (a few more than it does); continuation bytes of
            UTF-8 are written with their first. */
        static bool writtenAsIs (unsigned char c) noexcept
        {
            if ((c & 0xc0) == 0x80)
                return true;
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || std::strchr (" .,;:-()_+=?!#@[]/\\*%~{}$|", c) != nullptr;
        }

        /** The name characters JUCE accepts, restricted to ASCII: where JUCE
            would stop a name at some other character, we stop the document. */
        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == ':' || c == '.';
        }

        bool startsWith (const char* literal) const noexcept
        {
            const auto length = std::strlen (literal);
            return size - pos >= length && std::memcmp (s + pos, literal, length) == 0;
        }

        bool startsWithIgnoringCase (const char* literal) const noexcept
        {
            return startsWithIgnoringAsciiCase (s + pos, size - pos, literal);
        }

        void skipSpace() noexcept
        {
            while (pos < size && isSpace (s[pos]))
                ++pos;
        }

        /** Moves past the first `end` found `from` bytes on; false when none. */
        bool skipPast (const char* end, size_t from) noexcept
        {
            const auto length = std::strlen (end);
            for (size_t i = pos + from; i + length <= size; ++i)
            {
                if (std::memcmp (s + i, end, length) == 0)
                {
                    pos = i + length;
                    return true;
                }
            }
            return false;
        }

        bool name() noexcept
        {
            const auto start = pos;
            while (pos < size && isNameChar (s[pos]))
                ++pos;
            return pos > start;
        }

        /** A character reference: the five named ones (in any case, as JUCE
            reads them) or a number naming a character other than NUL. */
        bool entity() noexcept
        {
            ++pos;
            for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (named))
                {
                    pos += std::strlen (named);
                    return true;
                }
            }

            if (pos >= size || s[pos] != '#')
                return false;
            ++pos;

            const bool hex = pos < size && (s[pos] == 'x' || s[pos] == 'X');
            if (hex)
                ++pos;

            long value = 0;
            int digits = 0;
            for (; pos < size && s[pos] != ';'; ++pos, ++digits)
            {
                const char c = s[pos];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0 || digits >= 7)
                    return false;
                value = value * (hex ? 16 : 10) + digit;
            }

            if (pos >= size || digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;
            ++pos;
            return true;
        }

        Refusal quoted() noexcept
        {
            const char quote = s[pos++];
            // Counted in characters of the value as read, at every reference
            // and at every character JUCE's writer turns into one: the same
            // sum for the file as read and as JUCE saves it again.
            size_t characters = 0, work = 0;
            while (pos < size)
            {
                const char c = s[pos];
                if (c == quote)
                {
                    ++pos;
                    return Refusal::none;
                }
                const auto byte = (unsigned char) c;
                if (c == '&' || ! writtenAsIs (byte))
                {
                    // JUCE copies the value read so far at each reference in it.
                    work += characters;
                    if (maxEntityWork != 0 && work > maxEntityWork)
                        return Refusal::tooLarge;
                }
                if ((byte & 0xc0) != 0x80)
                    ++characters;
                if (c == '&')
                {
                    if (! entity())
                        return Refusal::foreignConstruct;
                    continue;
                }
                ++pos;
            }
            return Refusal::malformed;
        }

        /** '<' name (space name '=' quoted)* space ('>' | '/>'), with space
            allowed around '='. JUCE reads a wider grammar (gaps after '<',
            markup between attributes, unquoted values that end the tag) in
            which its idea of where a tag ends can differ from ours. */
        Refusal startTag (bool& selfClosing) noexcept
        {
            ++pos;
            if (! name())
                return Refusal::malformed;

            for (;;)
            {
                const auto beforeSpace = pos;
                skipSpace();
                if (pos >= size)
                    return Refusal::malformed;

                if (s[pos] == '>')
                {
                    ++pos;
                    return Refusal::none;
                }
                if (s[pos] == '/')
                {
                    if (pos + 1 >= size || s[pos + 1] != '>')
                        return Refusal::malformed;
                    pos += 2;
                    selfClosing = true;
                    return Refusal::none;
                }

                if (pos == beforeSpace || ! name())
                    return Refusal::malformed;
                skipSpace();
                if (pos >= size || s[pos] != '=')
                    return Refusal::malformed;
                ++pos;
                skipSpace();
                if (pos >= size || (s[pos] != '"' && s[pos] != '\''))
                    return Refusal::malformed;

                if (const auto value = quoted(); value != Refusal::none)
                    return value;
            }
        }
    };
} // namespace

Refusal scanXml (const char* text, size_t size, int maxDepth, size_t maxEntityWork) noexcept
{
    if (text == nullptr || size == 0)
        return Refusal::malformed;
    return Scanner (text, size, maxEntityWork).run (maxDepth);
}
} // namespace cindral::reading
