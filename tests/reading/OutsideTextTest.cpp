// The rule for text from outside: every kind of ill-formed UTF-8 is found,
// and where text is kept it comes back well formed with the readable part
// intact. Also the strict reading of JSON requests.

#include "reading/JsonScan.h"
#include "reading/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cindral::reading;

namespace
{
struct Utf8Case
{
    const char* what;
    std::string bytes;
    bool clean;
    std::string cleaned;   // with U+FFFD written as "?" for the table
};

std::string shown (const std::string& cleaned)
{
    std::string out;
    for (size_t i = 0; i < cleaned.size(); ++i)
    {
        if (cleaned.compare (i, 3, "\xef\xbf\xbd") == 0)
        {
            out += '?';
            i += 2;
            continue;
        }
        out += cleaned[i];
    }
    return out;
}

const std::vector<Utf8Case>& utf8Cases()
{
    static const std::vector<Utf8Case> cases {
        { "ASCII", "FOH", true, "FOH" },
        { "two, three and four byte characters", "B\xc3\xbchne \xe2\x86\x92 \xf0\x9f\x8e\xb8", true, "B\xc3\xbchne \xe2\x86\x92 \xf0\x9f\x8e\xb8" },
        { "the last character of Unicode", "a\xf4\x8f\xbf\xbf", true, "a\xf4\x8f\xbf\xbf" },
        { "a surrogate (U+D800)", "a\xed\xa0\x80z", false, "a???z" },
        { "beyond U+10FFFF", "a\xf4\x90\x80\x80z", false, "a????z" },
        { "an overlong NUL", "a\xc0\x80z", false, "a??z" },
        { "an overlong slash in three bytes", "a\xe0\x80\xafz", false, "a???z" },
        { "an overlong in four bytes", "a\xf0\x80\x80\x80z", false, "a????z" },
        { "a sequence cut at the end", "ab\xe2\x82", false, "ab?" },
        { "a sequence cut by another character", "a\xe2\x82z", false, "a?z" },
        { "a lone continuation byte", "a\x80z", false, "a?z" },
        { "a Latin-1 byte", "B\xfchne", false, "B?hne" },
        { "bytes that never start anything", "\xfe\xff", false, "??" },
        { "a NUL byte", std::string ("a\0z", 3), false, "a?z" },
    };
    return cases;
}
} // namespace

TEST (OutsideText, EveryKindOfIllFormedUtf8IsFoundAndReplacedPartByPart)
{
    for (const auto& c : utf8Cases())
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isCleanUtf8 (c.bytes.data(), c.bytes.size()), c.clean);
        const auto cleaned = cleanUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (isCleanUtf8 (cleaned.data(), cleaned.size()));
        EXPECT_EQ (shown (cleaned), c.cleaned);

        const auto text = textFromOutside (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (isCleanUtf8 (text));
        EXPECT_EQ (shown (text.toStdString()), c.cleaned);

        // A juce::String built from the raw bytes keeps them (that is how
        // text from outside arrives); cleanText repairs it.
        if (c.bytes.find ('\0') == std::string::npos)
        {
            const auto raw = juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size());
            EXPECT_EQ (isCleanUtf8 (raw), c.clean);
            EXPECT_EQ (shown (cleanText (raw).toStdString()), c.cleaned);
        }
    }
}

// JUCE's trimStart copies a string that starts with white space by counting
// its characters (an overlong NUL ends the count) and then copying its bytes
// up to the real end: on raw bytes from outside it writes past the copy.
// Under AddressSanitizer this test fails without the check before it.
TEST (OutsideText, TextCheckedFirstIsSafeForJuceStringFunctions)
{
    const std::string bytes = "   \xc0\x80 a value long enough to pass the counted copy by far";
    const auto raw = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    ASSERT_FALSE (isCleanUtf8 (raw));
    ASSERT_EQ (std::strlen (raw.toRawUTF8()), bytes.size()) << "the raw bytes are kept as they came";

    const auto checked = cleanText (raw);
    ASSERT_TRUE (isCleanUtf8 (checked));
    EXPECT_EQ (shown (checked.trimStart().toStdString()), "?? a value long enough to pass the counted copy by far");
    EXPECT_EQ (checked.trim().length(), 54);

    // Clean text is handed back as it is.
    const juce::String clean (juce::CharPointer_UTF8 ("  B\xc3\xbchne"));
    EXPECT_EQ (cleanText (clean).toRawUTF8(), clean.toRawUTF8());
}

TEST (OutsideText, RequestsAreOneStandardJsonValueAndNothingAfterIt)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool strict;
    };
    const Case cases[] {
        { "an action", "{\"action\":\"go\"}", true },
        { "white space around it", " \r\n\t{ \"action\" : \"fader\", \"channel\" : 3, \"db\" : -12.5e0 }\n", true },
        { "every kind of value", "{\"a\":[1,-0.5,2E+3,true,false,null,\"\\u00e9\\n\\\"\",{},[]]}", true },
        { "an empty array", "[]", true },
        { "trailing text after the object", "{\"action\":\"go\"} then", false },
        { "two objects", "{\"action\":\"go\"}{\"action\":\"go\"}", false },
        { "two objects on two lines", "{\"action\":\"go\"}\n{\"action\":\"back\"}", false },
        { "a trailing comma in an object", "{\"action\":\"go\",}", false },
        { "a trailing comma in an array", "{\"a\":[1,2,]}", false },
        { "a comma with nothing before it", "{,\"action\":\"go\"}", false },
        { "a single-quoted string", "{\"action\":'go'}", false },
        { "a key without quotes", "{action:\"go\"}", false },
        { "a raw control character in a string", "{\"action\":\"g\to\"}", false },
        { "an unknown escape", "{\"action\":\"\\x41\"}", false },
        { "a short unicode escape", "{\"action\":\"\\u41\"}", false },
        { "a spaced minus", "{\"db\":- 5}", false },
        { "a leading zero", "{\"db\":05}", false },
        { "a bare word", "{\"db\":NaN}", false },
        { "a number alone", "5", false },
        { "a string alone", "\"go\"", false },
        { "nothing", "", false },
        { "a cut object", "{\"action\":\"go\"", false },
        { "a NUL after the object", std::string ("{\"action\":\"go\"}\0", 16), false },
        { "deeper than allowed", std::string (33, '[') + std::string (33, ']'), false },
        { "as deep as allowed", std::string (32, '[') + std::string (32, ']'), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isStrictJson (c.text.data(), c.text.size(), 32), c.strict) << c.what;
}
