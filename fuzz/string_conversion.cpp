// Bytes from outside as JUCE turns them into text: a file name from a folder
// listing or a command line, a reply copied as it came, a value in an XML
// file. Whichever way the String is made, it holds exactly the bytes with
// each ill-formed part repaired, and a reference in XML that names no
// character reads as U+FFFD.
// Input: any bytes; a NUL ends the text as it ends a name from the system.

#include "fuzz/FuzzSupport.h"

#include "reading/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void expectRepaired (const juce::String& text, const std::string& expected)
{
    const auto* bytes = text.toRawUTF8();
    if (std::strlen (bytes) != expected.size() || std::memcmp (bytes, expected.data(), expected.size()) != 0)
        std::abort();
    // Counted by characters and by bytes alike: what JUCE allocates by one
    // and copies by the other.
    if (text.getNumBytesAsUTF8() != expected.size())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const std::string input (reinterpret_cast<const char*> (data), size);
    const std::string toNul (input.c_str());
    const auto expected = cindral::reading::cleanUtf8 (toNul.data(), toNul.size());
    const auto* p = toNul.c_str();

    expectRepaired (juce::String (juce::CharPointer_UTF8 (p)), expected);
    expectRepaired (juce::String::fromUTF8 (p, -1), expected);
    expectRepaired (juce::String::fromUTF8 (p, (int) toNul.size()), expected);
    expectRepaired (juce::String (toNul), expected);
    expectRepaired (juce::String (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (p + toNul.size())), expected);
    expectRepaired (juce::String (juce::CharPointer_UTF8 (p), toNul.size() + 1), expected);
    juce::String appended ("x");
    appended += p;
    expectRepaired (appended.substring (1), expected);

    // JUCE's string functions on what came out stay within it.
    const juce::String made { juce::CharPointer_UTF8 (p) };
    (void) made.trim().toUpperCase().replace ("a", "bc").length();
    (void) made.substring (1, 7).getLastCharacter();

    // Four bytes as a number for a character: one that names none becomes U+FFFD.
    if (size >= 4)
    {
        juce::juce_wchar c;
        std::memcpy (&c, data, sizeof (c));
        const auto one = juce::String::charToString (c);
        if (! cindral::reading::isCleanUtf8 (one))
            std::abort();
    }

    // The bytes inside an XML attribute, as JUCE's reader gets them.
    if (toNul.find ('"') == std::string::npos && toNul.find ('<') == std::string::npos)
        if (auto xml = juce::parseXML ("<a v=\"" + juce::String (juce::CharPointer_UTF8 (p)) + "\"/>"))
            if (! cindral::reading::isCleanUtf8 (xml->getStringAttribute ("v")))
                std::abort();
    return 0;
}
