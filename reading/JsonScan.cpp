#include "reading/JsonScan.h"

namespace cindral::reading
{
namespace
{
    // An int64 holds every 18-digit number, so the parser's integer loop is
    // safe up to there; it is far beyond any count or time we store.
    constexpr int maxIntegerDigits = 18;
    // The double reader keeps 18 significant digits and skips the rest, but
    // a mantissa of thousands of digits is nothing we write.
    constexpr int maxFractionDigits = 40;
    // Its exponent is an int: six digits are safe and far past any double.
    constexpr int maxExponentDigits = 6;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

    /** Reads a digit run of at most `limit` digits; false when longer. */
    bool digits (const char* s, size_t size, size_t& pos, int limit, int& count) noexcept
    {
        count = 0;
        while (pos < size && isDigit (s[pos]))
        {
            if (++count > limit)
                return false;
            ++pos;
        }
        return true;
    }

    bool number (const char* s, size_t size, size_t& pos) noexcept
    {
        int count = 0;
        if (! digits (s, size, pos, maxIntegerDigits, count) || count == 0)
            return false;

        if (pos < size && s[pos] == '.')
        {
            ++pos;
            if (! digits (s, size, pos, maxFractionDigits, count))
                return false;
        }

        if (pos < size && (s[pos] == 'e' || s[pos] == 'E'))
        {
            ++pos;
            if (pos < size && (s[pos] == '+' || s[pos] == '-'))
                ++pos;
            if (! digits (s, size, pos, maxExponentDigits, count))
                return false;
        }
        return true;
    }
} // namespace

Refusal scanJson (const char* s, size_t size, int maxDepth) noexcept
{
    if (s == nullptr || size == 0)
        return Refusal::malformed;

    int depth = 0;
    size_t pos = 0;

    while (pos < size)
    {
        const char c = s[pos];

        if (c == '"' || c == '\'')
        {
            ++pos;
            for (;;)
            {
                if (pos >= size)
                    return Refusal::malformed;
                if (s[pos] == '\\')
                {
                    pos += 2;
                    continue;
                }
                if (s[pos++] == c)
                    break;
            }
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return Refusal::tooDeep;
            ++pos;
        }
        else if (c == ']' || c == '}')
        {
            if (--depth < 0)
                return Refusal::malformed;
            ++pos;
        }
        else if (c == '-')
        {
            ++pos;
            while (pos < size && isSpace (s[pos]))
                ++pos;
            if (pos >= size || ! isDigit (s[pos]) || ! number (s, size, pos))
                return Refusal::malformed;
        }
        else if (isDigit (c))
        {
            if (! number (s, size, pos))
                return Refusal::malformed;
        }
        else
        {
            ++pos;
        }
    }
    return Refusal::none;
}
} // namespace cindral::reading
