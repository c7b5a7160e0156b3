// Integer fields read from files: the value when it is a whole number in
// range, the field's default otherwise, and never a cast of an out-of-range
// double or an overflowing digit loop (checked under UBSan in CI).

#include "reading/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cindral::reading;

// Each row goes through integerOr with the range -100 to 100, so the same call sorts values by
// kind (int, text, double, bool, array, absent) as well as by size.
TEST (ReadNumbers, IntegerFieldsTakeTheirDefaultWhenNotAWholeNumberInRange)
{
    // Lies inside the range and equals no row's expected value, so a result of -7 can come only
    // from the default being taken.
    constexpr int fallback = -7;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case { const char* what; juce::var value; int expected; };
    // A fraction is not refused but cut: "-3.9" gives -3, where rounding down would give -4. Text
    // must be a number to its end, so "12abc" falls back instead of giving 12.
    const Case cases[] {
        { "int in range", 42, 42 },
        { "text in range, spaced", " 42 ", 42 },
        { "negative text", "-3", -3 },
        { "fraction truncated towards zero", "-3.9", -3 },
        { "double 1e300 (was INT_MIN)", 1.0e300, fallback },
        { "text 1e300", "1e300", fallback },
        { "long digit run", "99999999999999999999", fallback },
        { "exponent longer than an int", "1e99999999999", fallback },
        { "just above the range", 101, fallback },
        { "int64 beyond int", (juce::int64) 1 << 40, fallback },
        { "nan", nan, fallback },
        { "infinity", inf, fallback },
        { "text nan", "nan", fallback },
        { "not a number", "12abc", fallback },
        { "empty text", "", fallback },
        { "missing", juce::var(), fallback },
        { "true", true, 1 },
        { "an array", juce::Array<juce::var> { 1 }, fallback },
    };

    for (const auto& c : cases)
        EXPECT_EQ (integerOr (c.value, -100, 100, fallback), c.expected) << c.what;

    // The upper limit itself is accepted and one more is not: 2147483647 comes back, 2147483648
    // gives the default 0.
    EXPECT_EQ (integerOr (juce::String ("2147483647"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0),
               std::numeric_limits<int>::max());
    EXPECT_EQ (integerOr (juce::String ("2147483648"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0), 0);
    // The upper bound here does not fit a 32-bit int, so the range check has to be done in 64
    // bits.
    EXPECT_EQ (integer64Or (juce::String ("1700000000"), 0, 253402300799, 0), 1700000000);
}

TEST (ReadNumbers, TextNumbersInEveryFormJuceWritesAreRead)
{
    for (const double d : { 0.0, -3.7, 12.345, 1.0e-7, -2.5e12, 1.0e300, 123456.789012 })
    {
        // The text comes from juce::var itself, so the reader is held to the forms JUCE really
        // produces, exponents included.
        const auto text = juce::var (d).toString();
        const auto read = numberFromText (text);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_DOUBLE_EQ (*read, d) << text;
    }
    EXPECT_TRUE (std::isnan (numberFromText ("nan").value_or (0.0)));
    EXPECT_EQ (numberFromText (" -INF ").value_or (0.0), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE (numberFromText ("1e").has_value());
    EXPECT_FALSE (numberFromText ("--1").has_value());
    // Digits alone do not make a text acceptable: a run of 41 is refused, although a double could
    // hold its size.
    EXPECT_FALSE (numberFromText (juce::String::repeatedString ("1", 41)).has_value());
}
