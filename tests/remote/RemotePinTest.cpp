/*
 * Covers the PIN helpers and the JSON nesting check by calling them directly, without a server or
 * a socket. PINs are drawn, compared and reduced to digits; the nesting check runs over small
 * texts on either side of a limit of 32.
 */
#include "remote/JsonShape.h"
#include "remote/RemotePin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST (RemotePin, DrawnPinsAreFourDigitsFromTheWholeRange)
{
    std::set<int> seen;
    for (int i = 0; i < 300; ++i)
    {
        const auto pin = cindral::drawRemotePin();
        ASSERT_EQ (pin.length(), 4) << pin;
        ASSERT_TRUE (pin.containsOnly ("0123456789")) << pin;
        // A lower bound of 1000 means that no drawn PIN starts with a zero: "0042" would pass the
        // two checks above but give 42 here.
        const int value = pin.getIntValue();
        ASSERT_GE (value, 1000);
        ASSERT_LE (value, 9999);
        seen.insert (value);
    }
    // 300 draws from 9000 values repeat only a few times by chance; a
    // generator seeded alike on each call would repeat every time.
    EXPECT_GT (seen.size(), 250u);
}

TEST (RemotePin, OnlyTheExactPinMatchesAndAnEmptyPinMatchesNothing)
{
    struct Case { const char* sent; const char* expected; bool matches; };
    // Two empty strings are equal yet must not match, so a server without a PIN lets nobody in.
    // The last case is also four characters long, but starts with a two-byte character instead of
    // an ASCII digit; its literal is split because the hex escape would otherwise swallow the 821.
    const Case cases[] = {
        { "4821", "4821", true },
        { "4822", "4821", false },
        { "482", "4821", false },
        { "48210", "4821", false },
        { "", "4821", false },
        { "", "", false },
        { "4821", "", false },
        { "\xd9\xa4" "821", "4821", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::remotePinMatches (juce::String::fromUTF8 (c.sent), c.expected), c.matches)
            << "sent '" << c.sent << "' expected '" << c.expected << "'";
}

TEST (RemotePin, StoredPinsKeepTheirDigitsOnly)
{
    EXPECT_EQ (cindral::pinDigitsOnly (" 12-34 "), "1234");
    EXPECT_EQ (cindral::pinDigitsOnly ("abc"), "");
    // The leading zeros stay because a PIN is text, not a number.
    EXPECT_EQ (cindral::pinDigitsOnly ("0042"), "0042");
}

TEST (JsonShape, NestingIsCountedOutsideStringsOfEitherQuoteOnly)
{
    const auto nested = [] (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); };
    struct Case { std::string text; bool within; };
    // Objects and arrays count alike: an object around 31 arrays is 32 deep and passes, around 32
    // arrays it is 33 deep and fails. Closed brackets no longer count, so "[[]]" before 32 more
    // still passes.
    const Case cases[] = {
        { nested (32), true },
        { nested (33), false },
        { "{\"a\":" + nested (31) + "}", true },
        { "{\"a\":" + nested (32) + "}", false },
        { "{\"a\":\"" + std::string (100, '[') + "\"}", true },
        { "{\"a\":\"\\\"" + std::string (100, '{') + "\"}", true },
        { "[[]]" + nested (32), true },
        { "]]]]" + nested (32), true },
        { std::string (60000, '['), false },
        // The parser takes single-quoted strings too: a double quote inside
        // one opens nothing, and brackets inside one do not count.
        { "['\"'," + nested (32) + "]", false },
        { "['\"'," + nested (31) + "]", true },
        { "['\\'\"'," + nested (32) + "]", false },
        { "{\"a\":'" + std::string (100, '[') + "'}", true },
        { "[\"'\"," + nested (32) + "]", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::jsonNestingWithin (c.text.data(), c.text.size(), 32), c.within) << c.text.substr (0, 80);
}
