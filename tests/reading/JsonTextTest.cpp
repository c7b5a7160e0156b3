#include "reading/JsonText.h"

#include "tests/reading/StrictJson.h"

#include <gtest/gtest.h>

#include <limits>

using cindral::reading::JsonLayout;
using cindral::reading::toJson;

namespace
{
juce::String character (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

/** Text made from bytes as a reader that trusts them would make it. */
juce::String fromBytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.c_str()));
}

juce::var object (const juce::String& key, const juce::var& value)
{
    auto* o = new juce::DynamicObject();
    o->setProperty (juce::Identifier (key.isEmpty() ? juce::String ("k") : key), value);
    return juce::var (o);
}
} // namespace

TEST (JsonText, EveryControlCharacterAndDelMakeValidJsonThatReadsBackTheSameText)
{
    std::vector<juce::String> documents;
    std::vector<std::string> expected;

    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        for (const auto& text : { character (c), "name" + character (c) + "end" })
            for (auto layout : { JsonLayout::oneLine, JsonLayout::indented })
            {
                // In a value, in a key, inside an array.
                juce::Array<juce::var> list { juce::var (text), juce::var (1.5) };
                documents.push_back (toJson (object ("key" + text, juce::var (list)), layout));
                expected.push_back ("ok " + strict_json::codePoints ("key" + text) + " | " + strict_json::codePoints (text));
            }

    for (const auto& text : { character (0x7f), juce::String ("quote \" backslash \\ slash /"),
                              juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4")) })
    {
        documents.push_back (toJson (object ("k", text)));
        expected.push_back ("ok " + strict_json::codePoints ("k") + " | " + strict_json::codePoints (text));
    }

    const auto results = strict_json::check (documents);
    ASSERT_EQ (results.size(), documents.size()) << "python3 did not run";
    for (size_t i = 0; i < documents.size(); ++i)
        EXPECT_EQ (results[i], expected[i]) << documents[i];

    // The framework's writer, for comparison: the bell as "\a".
    EXPECT_EQ (strict_json::check ({ juce::JSON::toString (object ("k", character (7)), true) })[0].substr (0, 3), "bad");
}

TEST (JsonText, TextThatIsNotUtf8StillMakesValidJson)
{
    // The framework decodes such bytes into something: a lone continuation
    // byte into U+0000, which would end the text early, a cut sequence into
    // a control character, others into surrogate halves or values beyond
    // Unicode. Those that are no character at all come out as U+FFFD.
    struct Case { std::string bytes; bool replaced; };
    const Case cases[] = {
        { "\x80", true }, { "a\x80" "b", true }, { "\xed\xa0\x80", true }, { "\xf4\x90\x80\x80", true },
        { "\xc3", false }, { "end \xe2\x82", false }, { "\xc0\xaf", false }, { "\xfe\xfe\xfe", false }, { "a\xff" "b", false },
    };
    std::vector<juce::String> documents;
    for (const auto& c : cases)
        documents.push_back (toJson (object ("k", fromBytes (c.bytes))));

    const auto results = strict_json::check (documents);
    ASSERT_EQ (results.size(), documents.size()) << "python3 did not run";
    for (size_t i = 0; i < documents.size(); ++i)
    {
        EXPECT_EQ (results[i].substr (0, 3), "ok ") << documents[i] << ": " << results[i];
        if (cases[i].replaced)
        {
            EXPECT_NE (results[i].find ("fffd"), std::string::npos) << documents[i] << ": " << results[i];
        }
    }
    EXPECT_NE (results[1].find ("61 fffd 62"), std::string::npos) << "the text after a stray byte is kept: " << results[1];
}

TEST (JsonText, ValuesJsonHasNoFormForAreNullAndTheLayoutIsTheFrameworks)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("void", juce::var());
    o->setProperty ("undefined", juce::var::undefined());
    o->setProperty ("nan", std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("infinite", std::numeric_limits<double>::infinity());
    o->setProperty ("binary", juce::var (juce::MemoryBlock (4, true)));
    o->setProperty ("method", juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })));
    const juce::var value (o);

    const auto text = toJson (value);
    EXPECT_EQ (text, "{\"void\": null, \"undefined\": null, \"nan\": null, \"infinite\": null, \"binary\": null, \"method\": null}");
    EXPECT_EQ (strict_json::check ({ text })[0], "ok 76 6f 69 64 | 75 6e 64 65 66 69 6e 65 64 | 6e 61 6e | 69 6e 66 69 6e 69 74 65 | 62 69 6e 61 72 79 | 6d 65 74 68 6f 64");

    // Ordinary documents come out exactly as the framework writes them, so
    // files and replies written before read and compare the same.
    auto* plain = new juce::DynamicObject();
    plain->setProperty ("name", "Pastor");
    plain->setProperty ("list", juce::Array<juce::var> { 1, 2.5, true, "x" });
    plain->setProperty ("empty", juce::Array<juce::var>());
    plain->setProperty ("inner", juce::var (new juce::DynamicObject()));
    plain->setProperty ("big", (juce::int64) 1234567890123);
    const juce::var ordinary (plain);
    EXPECT_EQ (toJson (ordinary), juce::JSON::toString (ordinary, true));
    EXPECT_EQ (toJson (ordinary, JsonLayout::indented), juce::JSON::toString (ordinary, false));
    EXPECT_EQ (toJson (ordinary, JsonLayout::oneLine, 3), juce::JSON::toString (ordinary, true, 3));
}
