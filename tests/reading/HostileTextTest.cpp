// The reading layer against the inputs that broke JUCE's parsers, and
// against what JUCE itself writes, which must always get through.

#include "reading/Reading.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <chrono>

using namespace cindral::reading;

namespace
{
// Reserves the full size first, so the large inputs are built without regrowing. n must not be
// negative: the cast to size_t would ask for a huge reserve.
std::string repeat (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Has no default case, so compilers that check switches can point out a Refusal added later. The
// "?" is reached only by a value outside the listed ones.
const char* nameOf (Refusal r)
{
    switch (r)
    {
        case Refusal::none: return "none";
        case Refusal::missing: return "missing";
        case Refusal::tooLarge: return "tooLarge";
        case Refusal::notUtf8: return "notUtf8";
        case Refusal::tooDeep: return "tooDeep";
        case Refusal::foreignConstruct: return "foreignConstruct";
        case Refusal::malformed: return "malformed";
    }
    return "?";
}

// The bytes are a std::string because some inputs hold a NUL or invalid UTF-8. The expected
// refusal may also be none, for input that must be read in good time.
struct Case
{
    const char* what;
    std::string bytes;
    Refusal expected;
};

/** Each refused input comes back refused, quickly: the reproducers hung,
    crashed or exhausted the stack before. */
template <typename Read>
void expectRefusals (const std::vector<Case>& cases, Read read)
{
    for (const auto& c : cases)
    {
        // EXPECT lets the loop go on after a failure, so the trace is what tells which case
        // failed.
        SCOPED_TRACE (c.what);
        const auto start = std::chrono::steady_clock::now();
        const auto refusal = read (c.bytes);
        const auto took = std::chrono::steady_clock::now() - start;
        // Compared as names, so a failure prints "tooDeep" rather than a bare number.
        EXPECT_STREQ (nameOf (refusal), nameOf (c.expected));
        // Checked only after the read returns: it catches a slow read, but a read that never ends
        // hangs the test here.
        EXPECT_LT (took, std::chrono::seconds (2));
    }
}

// A juce::String made straight from a char pointer expects plain ASCII, so text with multi-byte
// characters goes through the UTF-8 pointer type.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// These two keep only the refusal and drop the parsed result. The limits differ by format, and the
// "too large" JSON case depends on the telemetry one.
Refusal readXml (const std::string& s) { return xmlFromBytes (s.data(), s.size(), limits::session).refusal; }
Refusal readJson (const std::string& s) { return jsonFromBytes (s.data(), s.size(), limits::telemetryFile).refusal; }
} // namespace

TEST (HostileXml, ReproducersAndForeignConstructsAreRefusedBeforeParsing)
{
    // The explicit lengths matter for the NUL case: 10 counts "<a>x", the NUL and "y</a>". Without
    // it the string would end at the NUL and test an unclosed element instead.
    expectRefusals ({
        { "processing instruction inside an element (JUCE loops for ever)", "<HALVOCHAIN><?x?>b</HALVOCHAIN>", Refusal::foreignConstruct },
        { "processing instruction after the declaration", "<?xml version=\"1.0\"?><?style x?><a/>", Refusal::foreignConstruct },
        { "truncated UTF-8 at the end (JUCE reads past the buffer)", std::string ("<a>\xf7", 4), Refusal::notUtf8 },
        { "overlong UTF-8", std::string ("<a>\xc0\xaf</a>"), Refusal::notUtf8 },
        { "UTF-16 surrogate in UTF-8", std::string ("<a>\xed\xa0\x80</a>"), Refusal::notUtf8 },
        { "a NUL byte", std::string ("<a>x\0y</a>", 10), Refusal::notUtf8 },
        { "40000 nested elements (stack overflow in Release)", "<r>" + repeat ("<a>", 40000) + repeat ("</a>", 40000) + "</r>", Refusal::tooDeep },
        { "65 levels", repeat ("<a>", 65) + repeat ("</a>", 65), Refusal::tooDeep },
        { "DOCTYPE with an entity expanding to markup", "<!DOCTYPE x [<!ENTITY e \"<a>\">]><r>&e;</r>", Refusal::foreignConstruct },
        { "unknown entity", "<r>&e;</r>", Refusal::foreignConstruct },
        { "hex character reference cut off by the end", "<r a=\"&#x", Refusal::foreignConstruct },
        { "character reference to NUL", "<r>&#0;</r>", Refusal::foreignConstruct },
        { "character reference beyond Unicode", "<r>&#x110000;</r>", Refusal::foreignConstruct },
        { "markup inside a tag (JUCE skips it, hiding the tag's end)", "<r <!-- > --> a=\"1\"/>", Refusal::malformed },
        { "a quote where JUCE stops the tag and reads text", "<r><a \"<b><b>\"/></r>", Refusal::malformed },
        { "unquoted attribute", "<r a=1/>", Refusal::malformed },
        { "unclosed root", "<r><a/>", Refusal::malformed },
        { "unterminated comment", "<r><!-- </r>", Refusal::malformed },
        { "text before the root", "hello <r/>", Refusal::malformed },
        { "empty", "", Refusal::malformed },
    }, readXml);
}

TEST (HostileXml, EverythingJuceWritesIsReadBackUnchanged)
{
    juce::XmlElement root ("CindralSession");
    // Covers what the writer must escape: quotes, markup, whitespace controls and characters of
    // two, three and four UTF-8 bytes. XML 1.0 forbids U+0001 even as a reference, yet it must get
    // through here because JUCE writes it.
    root.setAttribute ("name", utf8 ("Pastor \"Joe\" & <band> 'live' \t\r\n\x01 \xc3\xa9\xe2\x98\xba\xf0\x9f\x8e\xb8"));
    root.setAttribute ("state", "12.AbCdEf+.09");
    auto* child = root.createNewChildElement ("Channel");
    child->setAttribute ("index", 3);
    // Text in an element of its own: JUCE's single-line writer crashes on
    // an element that follows text inside the same parent.
    root.createNewChildElement ("Note")->addTextElement (utf8 ("text & <more> \xc3\xa9"));
    // Root, Channel and 60 Level elements make 62 levels, which must be read, while the test above
    // has 65 refused. A lower depth limit would break this test.
    auto* deep = child;
    for (int i = 0; i < 60; ++i)
        deep = deep->createNewChildElement ("Level");

    // The three layouts are JUCE's default, lines wrapped at 60 with CRLF ends, and everything on
    // one line.
    juce::XmlElement::TextFormat formats[3];
    formats[1].lineWrapLength = 60;
    formats[1].newLineChars = "\r\n";
    formats[2] = juce::XmlElement::TextFormat().singleLine();

    for (const auto& format : formats)
    {
        const auto text = root.toString (format);
        const auto read = xmlFromText (text, limits::session);
        ASSERT_EQ (read.refusal, Refusal::none) << text.substring (0, 300);
        ASSERT_NE (read.element, nullptr);
        // The false makes the order of attributes count too, so a reader that reorders them fails.
        EXPECT_TRUE (read.element->isEquivalentTo (&root, false));
    }

    // Valid forms that JUCE's writer does not produce here: a byte order mark, single quotes,
    // spaces round the equals sign, CDATA, and an upper-case entity name. "<not markup>" would
    // leave an element open if CDATA were scanned as tags. A processing instruction is accepted
    // after the root, though it is refused before or inside it.
    const std::vector<std::string> accepted {
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<r a='1' b = \"2\"><![CDATA[<not markup>]]><!--x--></r>\n",
        "<r/>",
        "<r>&AMP;&#65;&#x42;</r>",
        "<r/><?trailing is ignored as JUCE ignores it?>",
    };
    for (const auto& s : accepted)
        EXPECT_EQ (xmlFromBytes (s.data(), s.size(), limits::session).refusal, Refusal::none) << s;
}

// JUCE's reader copied a value read so far at every reference in it, so a
// value full of them took time quadratic in its length (80000 took over 10 s
// under ASan), and settings refused such values: one the application had
// saved itself then cost the whole file at the next start. JUCE as built
// here reads them in linear time, so every such value is read.
TEST (HostileXml, ValuesFullOfReferencesAreReadInTimeLinearInTheirLength)
{
    auto readSettings = [] (const std::string& s) { return xmlFromBytes (s.data(), s.size(), limits::settings).refusal; };
    // Puts the text into an attribute as it stands, so callers pass it already escaped.
    auto value = [] (const std::string& text) { return "<PROPERTIES><VALUE name=\"x\" val=\"" + text + "\"/></PROPERTIES>"; };

    // The expected refusal is none throughout, so what the helper adds here is its two-second
    // limit on each read.
    expectRefusals ({
        { "a value of 40000 escaped levels of markup", value (repeat ("&lt;a&gt;", 40000) + repeat ("&lt;/a&gt;", 40000)), Refusal::none },
        { "a value of 60000 quotes", value (repeat ("&quot;", 60000)), Refusal::none },
        { "3000 accented characters", value (repeat ("&#233;", 3000)), Refusal::none },
    }, readSettings);

    // Judged against the same reading of an eighth as many: eight times the
    // references cost about eight times as long, not sixty-four.
    auto fastest = [&] (int references)
    {
        const auto text = value (repeat ("&#233;", references));
        // Starts above any real time, so the first run replaces it. The fastest of five runs is
        // kept because other load on the machine can only make a run slower.
        double best = 1.0e9;
        for (int i = 0; i < 5; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            const auto read = xmlFromBytes (text.data(), text.size(), limits::settings);
            best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            // Each "&#233;" becomes one character, so the length must equal the number of
            // references. This shows that the timed read did the whole work.
            EXPECT_EQ (read.element->getChildElement (0)->getStringAttribute ("val").length(), references);
        }
        return best;
    };
    const auto eighth = fastest (25000);
    const auto whole = fastest (200000);
    // 24 lies between the 8 of linear time and the 64 of quadratic time. If the eighth takes 10
    // ms, the whole may take up to 240 ms, where quadratic growth would need about 640.
    EXPECT_LT (whole, 24.0 * eighth) << "25000: " << eighth << " s, 200000: " << whole << " s";

    // The longest real values: a path as long as Linux allows, all two-byte
    // characters (JUCE writes each as a reference), and a list of such paths.
    juce::XmlElement longest ("PROPERTIES");
    // The slash and 2040 characters of two bytes come to 4081 bytes, just under Linux's path limit
    // of 4096.
    longest.createNewChildElement ("VALUE")->setAttribute ("val", "/" + juce::String::repeatedString (utf8 ("\xc3\xa9"), 2040));
    // Twenty lines of 107 characters each, counting the newline. The newlines have to survive
    // inside an attribute, where a plain one would be open to normalisation.
    longest.createNewChildElement ("VALUE")->setAttribute ("val", juce::String::repeatedString ("/home/" + juce::String::repeatedString (utf8 ("\xd0\xb4"), 100) + "\n", 20));
    const auto text = longest.toString();
    const auto read = xmlFromText (text, limits::settings);
    EXPECT_EQ (read.refusal, Refusal::none);
    ASSERT_NE (read.element, nullptr);
    EXPECT_TRUE (read.element->isEquivalentTo (&longest, false));

}

TEST (HostileXml, BinaryAttributesWithAForgedLengthAreDroppedBeforeValueTreeDecodesThem)
{
    const juce::MemoryBlock kept ("abc", 3);
    // The number before the dot is the decoded length. The forged ones are negative, far larger
    // than the four characters that follow, or too big for a 32-bit int. The kept one comes from
    // JUCE's own encoder and must survive.
    const auto text = "<CindralSession a=\"1\" base64:forged=\"-1.\" base64:huge=\"2147483647.AAAA\" base64:kept=\""
                      + kept.toBase64Encoding() + "\"><Channel base64:x=\"99999999999.\"/></CindralSession>";
    // A forged length does not refuse the document: the element is still returned, only without
    // those attributes.
    const auto read = xmlFromText (text, limits::session);
    ASSERT_NE (read.element, nullptr);

    const auto tree = juce::ValueTree::fromXml (*read.element);   // used to end the process
    // Only "a" and "kept" remain. ValueTree strips the "base64:" prefix when it decodes, hence the
    // plain name in the lookups below.
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree["a"].toString(), "1");
    ASSERT_NE (tree["kept"].getBinaryData(), nullptr);
    EXPECT_EQ (*tree["kept"].getBinaryData(), kept);
    // The child's forged attribute is gone as well, so the dropping reaches below the root.
    EXPECT_EQ (tree.getChild (0).getNumProperties(), 0);
}

TEST (HostileJson, ReproducersAreRefusedBeforeParsing)
{
    // The 19-digit integer would fit an int64, but the rule goes by the number of digits, and the
    // next test has 18 digits accepted. The last text is 1048580 bytes: 2^20 letters and four
    // characters around them.
    expectRefusals ({
        { "70000 levels (stack overflow)", "{\"a\":" + repeat ("[", 70000) + repeat ("]", 70000) + "}", Refusal::tooDeep },
        { "33 levels", repeat ("[", 33) + repeat ("]", 33), Refusal::tooDeep },
        { "brackets hidden from a scan that only knows double quotes", "['" + repeat ("[", 40) + "'" + repeat ("[", 40), Refusal::tooDeep },
        { "a minus sign before a quote (JUCE reads the quote as a digit)", "[- \"" + repeat ("[", 40) + "\"]", Refusal::malformed },
        { "integer of 19 digits (int64 overflow)", "[1234567890123456789]", Refusal::malformed },
        { "integer part of 400 digits before a fraction", "[" + repeat ("9", 400) + ".5]", Refusal::malformed },
        { "exponent of 10 digits (int overflow)", "[1e2147483648]", Refusal::malformed },
        { "unterminated string", "{\"a\":\"b", Refusal::malformed },
        { "more closing than opening", "[]]", Refusal::malformed },
        { "not UTF-8", std::string ("{\"a\":\"\xff\"}"), Refusal::notUtf8 },
        { "not JSON", "hello", Refusal::malformed },
        { "too large", "[\"" + repeat ("x", 1 << 20) + "\"]", Refusal::tooLarge },
    }, readJson);
}

TEST (HostileJson, EverythingJuceWritesIsReadBackUnchanged)
{
    // Reference counted and held by a raw pointer until the var made from it further down takes it
    // over. Nothing in between may return early, or the object leaks.
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("text", utf8 ("quote \" backslash \\ 'single' \xc3\xa9 \xf0\x9f\x8e\xb8 \n\t"));
    inner->setProperty ("big", (juce::int64) 999999999999999999);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    inner->setProperty ("small", -2147483647 - 1);
    inner->setProperty ("tiny", 1.0e-300);
    inner->setProperty ("huge", 1.0e300);
    inner->setProperty ("list", juce::Array<juce::var> { 1, 2.5, true, juce::var(), "x" });

    juce::var value (new juce::DynamicObject());
    // Copying a var that holds an object shares the object, so what is set through level appears
    // in the tree under value.
    juce::var level = value;
    // The outermost object and 29 more make 30 levels, inner is the 31st and its list the 32nd.
    // One more round would be refused as too deep.
    for (int i = 0; i < 29; ++i)   // with the list inside: 32 levels, the limit
    {
        juce::var next (new juce::DynamicObject());
        level.getDynamicObject()->setProperty ("n", next);
        level = next;
    }
    level.getDynamicObject()->setProperty ("inner", juce::var (inner));

    for (const bool oneLine : { true, false })
    {
        const auto text = juce::JSON::toString (value, oneLine);
        const auto read = jsonFromText (text, limits::consent);
        ASSERT_EQ (read.refusal, Refusal::none) << text;
        // Compared as text because two vars holding objects are equal only when they point at the
        // same object, which a parsed copy never does.
        EXPECT_EQ (juce::JSON::toString (read.value, true), juce::JSON::toString (value, true));
    }

    // The bracket inside the single quotes must not count as a closing one, or the text would seem
    // unbalanced.
    EXPECT_TRUE (isObject (jsonFromText ("{\"a\": ['x]', - 5]}", limits::consent).value)) << "JUCE reads single-quoted values and a spaced minus";
    EXPECT_FALSE (isObject (jsonFromText ("[1]", limits::consent).value));
}

TEST (HostileFiles, SizeIsCheckedBeforeReadingAndMissingFilesSaySo)
{
    // createTempFile only picks an unused name and creates nothing, so the folder is made in a
    // step of its own.
    const auto folder = juce::File::createTempFile ("reading");
    folder.createDirectory();
    const auto big = folder.getChildFile ("big.json");
    // 70004 bytes with the brackets and quotes: over the consent limit but within the telemetry
    // one, so the same file is refused or read depending on the limit passed.
    big.replaceWithText ("[\"" + juce::String::repeatedString ("x", 70000) + "\"]");
    const auto fine = folder.getChildFile ("fine.xml");
    fine.replaceWithText ("<r a=\"1\"/>");

    EXPECT_EQ (jsonFromFile (big, limits::consent).refusal, Refusal::tooLarge);
    EXPECT_EQ (jsonFromFile (big, limits::telemetryFile).refusal, Refusal::none);
    EXPECT_EQ (xmlFromFile (folder.getChildFile ("none.xml"), limits::session).refusal, Refusal::missing);
    EXPECT_EQ (xmlFromFile (folder, limits::session).refusal, Refusal::missing) << "a folder is not a file";
    const auto read = xmlFromFile (fine, limits::session);
    ASSERT_NE (read.element, nullptr);
    EXPECT_EQ (read.element->getIntAttribute ("a"), 1);
    folder.deleteRecursively();
}
