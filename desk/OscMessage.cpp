/*
 * Builds OSC arguments and reduces a desk's reply to one integer or one text. asInt makes several
 * passes over the arguments, numeric strings before numbers, and leaves the clamping to the two
 * helpers above it. replyText prefers the first string as it was sent and turns a number into text
 * only when there is no string.
 */
#include "desk/OscMessage.h"

#include <cmath>
#include <limits>

namespace cindral::wing::osc
{
Arg Arg::integer (int32_t value)
{
    Arg a;
    a.type = 'i';
    a.i = value;
    return a;
}

Arg Arg::real (float value)
{
    Arg a;
    a.type = 'f';
    a.f = value;
    return a;
}

Arg Arg::text (const juce::String& value)
{
    Arg a;
    a.type = 's';
    a.s = value;
    return a;
}

namespace
{
// The test is on characters, not on form: "3-4" passes and then reads as 3, and a lone "-" reads
// as 0.
bool isNumericText (const juce::String& trimmed)
{
    return trimmed.isNotEmpty() && trimmed.containsOnly ("-0123456789");
}

/** Leading "-" and digits, as C's atoi reads them, but saturating at the
    32-bit range instead of overflowing: a desk can send any string. */
int parseLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-')
    {
        negative = true;
        ++p;
    }

    int64_t value = 0;
    // The negative limit is 2147483648, one more than the positive one, so it needs 64 bits.
    const int64_t limit = negative ? -(int64_t) std::numeric_limits<int>::min()
                                   : (int64_t) std::numeric_limits<int>::max();
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // Stopping here keeps value below 2^31 before each multiplication, so the 64-bit product
        // can't overflow however long the string is.
        if (value >= limit)
        {
            value = limit;
            break;
        }
    }
    return (int) (negative ? -value : value);
}

int roundHalfEven (float f, int fallback)
{
    if (std::isnan (f))
        return fallback;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint ((double) f);
    if (r >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) r;
}
} // namespace

int Message::asInt (int fallback) const
{
    for (const auto& a : args)
    {
        if (a.type != 's')
            continue;
        const auto trimmed = a.s.trim();
        if (isNumericText (trimmed))
            return parseLeadingInteger (trimmed);
    }

    for (auto it = args.rbegin(); it != args.rend(); ++it)
        if (it->type == 'i')
            return it->i;

    if (args.empty())
        return fallback;

    for (const auto& a : args)
        if (a.type == 'f')
            return roundHalfEven (a.f, fallback);

    return fallback;
}

juce::String replyText (const Message& reply)
{
    for (const auto& a : reply.args)
        if (a.type == 's')
            return a.s;

    if (reply.args.empty())
        return {};

    const auto& first = reply.args.front();
    if (first.type == 'i')
        return juce::String (first.i);
    if (first.type == 'f')
        return juce::String (first.f);
    return {};
}
} // namespace cindral::wing::osc
