#include "reading/Numbers.h"

#include <cmath>
#include <limits>

namespace cindral::reading
{
namespace
{
    // Generous for any value we write (doubles print at most 17 significant
    // digits), and short enough that JUCE's conversions cannot overflow.
    constexpr int maxMantissaDigits = 40;
    constexpr int maxExponentDigits = 6;

    bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    /** True when the text is exactly one decimal number of bounded length. */
    bool isPlainNumber (juce::String::CharPointerType p)
    {
        if (*p == '+' || *p == '-')
            ++p;

        int mantissa = 0;
        while (isDigit (*p))
            ++p, ++mantissa;
        if (*p == '.')
        {
            ++p;
            while (isDigit (*p))
                ++p, ++mantissa;
        }
        if (mantissa == 0 || mantissa > maxMantissaDigits)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            int exponent = 0;
            while (isDigit (*p))
                ++p, ++exponent;
            if (exponent == 0 || exponent > maxExponentDigits)
                return false;
        }
        return p.isEmpty();
    }
} // namespace

std::optional<double> numberFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    // JUCE writes and reads these; they are numbers, and the callers' range
    // checks turn them into defaults.
    const auto word = trimmed.trimCharactersAtStart ("+-");
    if (word.equalsIgnoreCase ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (word.equalsIgnoreCase ("inf"))
        return trimmed.startsWithChar ('-') ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();

    if (! isPlainNumber (trimmed.getCharPointer()))
        return std::nullopt;
    return trimmed.getDoubleValue();
}

std::optional<double> numberOf (const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        return (double) v;
    if (v.isString())
        return numberFromText (v.toString());
    return std::nullopt;
}

juce::int64 integer64Or (const juce::var& v, juce::int64 lo, juce::int64 hi, juce::int64 fallback)
{
    if (v.isInt64() || v.isInt())
    {
        const auto i = (juce::int64) v;   // exact, where a double would round
        return i >= lo && i <= hi ? i : fallback;
    }

    const auto d = numberOf (v);
    if (! d.has_value() || ! std::isfinite (*d))
        return fallback;
    // Compared as doubles, then converted only when inside: a cast of a
    // value outside the range would be undefined.
    const auto whole = std::trunc (*d);
    return whole >= (double) lo && whole <= (double) hi ? (juce::int64) whole : fallback;
}

int integerOr (const juce::var& v, int lo, int hi, int fallback)
{
    return (int) integer64Or (v, lo, hi, fallback);
}

int integerOr (const juce::String& text, int lo, int hi, int fallback)
{
    return integerOr (juce::var (text), lo, hi, fallback);
}
} // namespace cindral::reading
