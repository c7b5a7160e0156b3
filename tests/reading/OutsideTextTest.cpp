// The rule for text from outside: every kind of ill-formed UTF-8 is found,
// and where text is kept it comes back well formed with the readable part
// intact. Also the strict reading of JSON requests.

#include "reading/JsonScan.h"
#include "reading/OutsideNames.h"
#include "reading/Reading.h"
#include "reading/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

        // However a juce::String is made from the raw bytes, it holds them
        // repaired: JUCE as built here measures and copies UTF-8 in one walk.
        if (c.bytes.find ('\0') == std::string::npos)
        {
            const auto* p = c.bytes.c_str();
            const auto n = c.bytes.size();
            juce::String appended ("x");
            appended += p;
            const std::pair<const char*, juce::String> made[] = {
                { "String (CharPointer_UTF8)", juce::String (juce::CharPointer_UTF8 (p)) },
                { "fromUTF8 to the NUL", juce::String::fromUTF8 (p, -1) },
                { "fromUTF8 with a size", juce::String::fromUTF8 (p, (int) n) },
                { "String (std::string)", juce::String (c.bytes) },
                { "String (CharPointer_UTF8, characters)", juce::String (juce::CharPointer_UTF8 (p), (size_t) 1000) },
                { "String (start, end)", juce::String (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (p + n)) },
                { "appended char*", appended.substring (1) },
            };
            for (const auto& [how, string] : made)
            {
                EXPECT_TRUE (isCleanUtf8 (string)) << how;
                EXPECT_EQ (shown (string.toStdString()), c.cleaned) << how;
                EXPECT_EQ (shown (cleanText (string).toStdString()), c.cleaned) << how;
            }
        }
    }
}

// JUCE counted a UTF-8 text's length by decoding it (an overlong NUL, C0 80,
// ends the count) and then copied its bytes up to the real end: every String
// made from such bytes (a file name in a folder listing, an argument) wrote
// past its storage before any check could look. The copy is counted now, and
// the String stays usable by every function.
TEST (OutsideText, AnOverlongNulNeverOverrunsTheStringMadeFromIt)
{
    const std::string name = std::string ("sem.cd\xc0\x80") + std::string (100, 'a');
    const juce::String made (juce::CharPointer_UTF8 (name.c_str()));
    EXPECT_EQ (std::strlen (made.toRawUTF8()), name.size() - 2 + 6) << "two U+FFFD in place of C0 80";
    EXPECT_EQ (made.length(), 108);
    EXPECT_TRUE (made.endsWith (juce::String::repeatedString ("a", 100)));
    EXPECT_EQ (made.trimStart(), made);

    // A folder listing gives its names the same way.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("overlong-listing");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto raw = (folder.getFullPathName() + "/").toStdString() + "Show\xc0\x80" + std::string (60, 'a') + ".pondera";
    const auto fd = ::open (raw.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (fd, 0);
    ::close (fd);
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.pondera"))
        names.add (entry.getFile().getFileName());
    ASSERT_EQ (names.size(), 1);
    EXPECT_EQ (shown (names[0].toStdString()), "Show??" + std::string (60, 'a') + ".pondera");
    std::filesystem::remove_all (folder.getFullPathName().toStdString());
}

// What a chooser or the recent list hands back is the name as shown: the
// file it names is still the one opened.
TEST (OutsideText, ANameShownRepairedStillOpensItsFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("shown-names");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto base = folder.getFullPathName().toStdString() + "/";
    auto put = [] (const std::string& path, const std::string& text)
    {
        const auto fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
        ::close (fd);
    };
    // A Latin-1 folder from another system holding a name with an overlong NUL.
    ASSERT_EQ (::mkdir ((base + "Gottesdienst M\xe4rz").c_str(), 0700), 0);
    put (base + "Gottesdienst M\xe4rz/Show\xc0\x80" + std::string (60, 'a') + ".pondera", "<SESSION name=\"right\"/>");
    // Two names that show alike: neither is guessed.
    put (base + "Twin \xe4.pondera", "<SESSION name=\"one\"/>");
    put (base + "Twin \xfc.pondera", "<SESSION name=\"other\"/>");

    put (base + "Show\xc0\x80.pondera", "<SESSION name=\"listed\"/>");

    juce::Array<juce::File> listed;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "Show*.pondera"))
        listed.add (entry.getFile());
    ASSERT_EQ (listed.size(), 1);
    const auto fromListing = xmlFromFile (listed[0], limits::session);
    ASSERT_NE (fromListing.element, nullptr);
    EXPECT_EQ (fromListing.element->getStringAttribute ("name"), "listed");

    // Every part of the path is looked up, the folder's too.
    const auto chosen = folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("Gottesdienst M\xef\xbf\xbdrz")))
                            .getChildFile (juce::String (juce::CharPointer_UTF8 ("Show\xef\xbf\xbd\xef\xbf\xbd")) + juce::String::repeatedString ("a", 60) + ".pondera");
    EXPECT_FALSE (chosen.exists());
    const auto read = xmlFromFile (chosen, limits::session);
    ASSERT_NE (read.element, nullptr);
    EXPECT_EQ (read.element->getStringAttribute ("name"), "right");

    const auto twin = folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("Twin \xef\xbf\xbd.pondera")));
    EXPECT_EQ (xmlFromFile (twin, limits::session).refusal, Refusal::missing);
    EXPECT_EQ (xmlFromFile (folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("None \xef\xbf\xbd.pondera"))), limits::session).refusal,
               Refusal::missing);
    EXPECT_EQ (outsidePathOf (folder), "") << "a name that is a file as it is needs no looking up";
    std::filesystem::remove_all (base);
}

// A number that names no character (a surrogate, beyond U+10FFFF) becomes
// U+FFFD wherever JUCE writes it as UTF-8, and so do references to them,
// and to NUL, in XML that JUCE reads.
TEST (OutsideText, CharactersThatAreNoneAreWrittenAsTheReplacement)
{
    for (const auto c : { (juce::juce_wchar) 0xd800, (juce::juce_wchar) 0xdfff, (juce::juce_wchar) 0x110000, (juce::juce_wchar) -1 })
    {
        const auto text = juce::String::charToString (c);
        EXPECT_TRUE (isCleanUtf8 (text)) << (int) c;
        EXPECT_EQ (shown (text.toStdString()), "?") << (int) c;
    }
    const auto xml = juce::parseXML ("<a v=\"1&#55296;2&#1114112;3&#0;4&#x10FFFF;\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (shown (xml->getStringAttribute ("v").toStdString()), "1?2?3?4\xf4\x8f\xbf\xbf");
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
