/*
 * Checks JSON text in two ways without building any values. scanJson() walks the bytes once and
 * bounds nesting and digit runs, but leaves most of the grammar alone. isStrictJson() hands the
 * text to StrictJson, which follows the full grammar with one cursor and keeps its open containers
 * in a string instead of recursing. Both stop at the first refusal.
 */
#include "reading/JsonScan.h"

#include <string>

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
    // Wider than StrictJson's white space by \v and \f; used here only to skip what stands between
    // a minus sign and its digits.
    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

    /** Reads a digit run of at most `limit` digits; false when longer. */
    bool digits (const char* s, size_t size, size_t& pos, int limit, int& count) noexcept
    {
        count = 0;
        while (pos < size && isDigit (s[pos]))
        {
            // Counted before the cursor moves, so a run of exactly `limit` digits passes and the
            // next digit refuses it.
            if (++count > limit)
                return false;
            ++pos;
        }
        return true;
    }

    // Reads an unsigned number at pos and leaves pos just past it; the caller has already dealt
    // with a minus sign.
    bool number (const char* s, size_t size, size_t& pos) noexcept
    {
        int count = 0;
        if (! digits (s, size, pos, maxIntegerDigits, count) || count == 0)
            return false;

        if (pos < size && s[pos] == '.')
        {
            ++pos;
            // Only the length matters here, so an empty run passes: "1." gets through this scan,
            // as does "1e" below. StrictJson refuses both.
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

    // Counts levels only: it does not check that the kinds of bracket pair up, nor that every one
    // is closed at the end.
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
                    // Steps over the escaped character too, so that \" does not end the string. A
                    // backslash as the last byte takes pos past size, which the check above turns
                    // into malformed.
                    pos += 2;
                    continue;
                }
                // Only the quote character that opened the string closes it; the other kind is
                // plain text inside.
                if (s[pos++] == c)
                    break;
            }
        }
        else if (c == '[' || c == '{')
        {
            // With maxDepth 2, "[[" passes and a third bracket is too deep. Siblings do not add
            // up, since each closing bracket takes its level off again.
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
            // The digit check comes first, so that "-" followed by a quote is refused instead of
            // the quote opening a string.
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
            // Commas, colons, white space and the letters of words are passed over a byte at a
            // time, unchecked.
            ++pos;
        }
    }
    return Refusal::none;
}
} // namespace cindral::reading

namespace cindral::reading
{
namespace
{
    // The reading methods share pos: on success it stands just past what was read. After a failed
    // string(), number() or word() it may stand anywhere, so the whole check must end there. Only
    // take() may fail and be followed by another try.
    class StrictJson
    {
    public:
        StrictJson (const char* text, size_t length, int depthLimit) : s (text), size (length), maxDepth (depthLimit) {}

        bool run()
        {
            space();
            if (pos >= size || (s[pos] != '{' && s[pos] != '['))
                return false;
            if (! value())
                return false;
            space();
            // Anything left over refuses the text: "{} {}" stops at the second brace.
            return pos == size;
        }

    private:
        const char* s;
        size_t size;
        int maxDepth;
        size_t pos = 0;

        static bool isStrictSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
        static bool isHex (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

        void space() noexcept
        {
            while (pos < size && isStrictSpace (s[pos]))
                ++pos;
        }

        // Skips white space even when it then returns false, which lets value() try a comma first
        // and a closing bracket next.
        bool take (char c) noexcept
        {
            space();
            if (pos < size && s[pos] == c)
            {
                ++pos;
                return true;
            }
            return false;
        }

        // Does not look at what follows the word: in [nullx] the word passes, and value() then
        // refuses the x, which is neither a comma nor a bracket.
        bool word (const char* w) noexcept
        {
            for (; *w != 0; ++w, ++pos)
                if (pos >= size || s[pos] != *w)
                    return false;
            return true;
        }

        bool string() noexcept
        {
            if (pos >= size || s[pos] != '"')
                return false;
            ++pos;
            while (pos < size)
            {
                // Unsigned, because bytes of 0x80 and up would be negative in a signed char and be
                // refused below as control characters.
                const auto c = (unsigned char) s[pos++];
                if (c == '"')
                    return true;
                if (c < 0x20)
                    return false;
                if (c != '\\')
                    continue;
                if (pos >= size)
                    return false;
                const char e = s[pos++];
                if (e == 'u')
                {
                    // Exactly four hex digits must follow; whether surrogate halves pair up is not
                    // checked.
                    for (int k = 0; k < 4; ++k, ++pos)
                        if (pos >= size || ! isHex (s[pos]))
                            return false;
                }
                else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
                {
                    return false;
                }
            }
            return false;
        }

        bool digitRun() noexcept
        {
            const auto start = pos;
            while (pos < size && isDigit (s[pos]))
                ++pos;
            return pos > start;
        }

        bool number() noexcept
        {
            if (pos < size && s[pos] == '-')
                ++pos;
            // A leading zero stands alone: "012" is read as 0, and the caller then refuses the 1
            // that follows.
            if (pos < size && s[pos] == '0')
                ++pos;
            else if (! digitRun())
                return false;
            if (pos < size && s[pos] == '.')
            {
                ++pos;
                if (! digitRun())
                    return false;
            }
            if (pos < size && (s[pos] == 'e' || s[pos] == 'E'))
            {
                ++pos;
                if (pos < size && (s[pos] == '+' || s[pos] == '-'))
                    ++pos;
                if (! digitRun())
                    return false;
            }
            return true;
        }

        /** One value at pos; containers are walked with an explicit stack. */
        bool value()
        {
            // Its length is the current depth and its last character the innermost container. For
            // {"a":[1]} it grows to "{[", shrinks to "{" at the square bracket and is empty at the
            // brace, which ends the value.
            std::string open;   // '{' or '[' per level
            for (;;)
            {
                // A value is expected here.
                space();
                if (pos >= size)
                    return false;
                const char c = s[pos];
                if (c == '{' || c == '[')
                {
                    // Tested before the push, so the stack never holds more than maxDepth
                    // characters.
                    if ((int) open.size() >= maxDepth)
                        return false;
                    open += c;
                    ++pos;
                    space();
                    // An empty container is complete at once and goes on to the after-value loop.
                    // It needs its own case, as the paths below demand a key or a value.
                    if (pos < size && s[pos] == (c == '{' ? '}' : ']'))
                    {
                        ++pos;
                        open.pop_back();
                    }
                    else if (c == '{')
                    {
                        // An object's first key is read here and later ones after their comma, so
                        // the top of the loop expects a value in either container.
                        if (! string() || ! take (':'))
                            return false;
                        continue;
                    }
                    else
                    {
                        continue;
                    }
                }
                else if (c == '"')
                {
                    if (! string())
                        return false;
                }
                else if (c == 't' || c == 'f' || c == 'n')
                {
                    if (! word (c == 't' ? "true" : c == 'f' ? "false" : "null"))
                        return false;
                }
                else if (! number())
                {
                    return false;
                }

                // After a value: a comma or the end of its container, level by level.
                for (;;)
                {
                    // The outermost value is complete; run() checks what comes after it.
                    if (open.empty())
                        return true;
                    const bool inObject = open.back() == '{';
                    if (take (','))
                    {
                        if (inObject)
                        {
                            space();
                            if (! string() || ! take (':'))
                                return false;
                        }
                        // Back to the outer loop for the next value. In [1,] that loop finds the
                        // bracket, which number() refuses, so a trailing comma does not pass.
                        break;
                    }
                    if (! take (inObject ? '}' : ']'))
                        return false;
                    // The closed container was itself a value of its parent, so the inner loop
                    // goes round again to look for the parent's comma or end.
                    open.pop_back();
                }
            }
        }
    };
} // namespace

bool isStrictJson (const char* text, size_t size, int maxDepth)
{
    if (text == nullptr)
        return false;
    return StrictJson (text, size, maxDepth).run();
}
} // namespace cindral::reading
