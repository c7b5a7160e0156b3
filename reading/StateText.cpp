#include "reading/StateText.h"

namespace cindral::reading
{
namespace
{
    bool isEncodingChar (juce::juce_wchar c) noexcept
    {
        // The alphabet of MemoryBlock::toBase64Encoding.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
    }

    bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

DecodedState decodeState (const juce::String& text, size_t maxBytes)
{
    DecodedState result;
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return result;

    const auto count = text.substring (0, dot).trim();
    if (count.isEmpty() || ! count.containsOnly ("0123456789") || count.length() > 12)
    {
        result.damaged = true;
        return result;
    }

    const auto bytes = (juce::uint64) count.getLargeIntValue();

    juce::uint64 characters = 0;
    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty(); ++p)
    {
        if (isEncodingChar (*p))
            ++characters;
        else if (! isSpace (*p))
            return { {}, true };
    }

    // Six bits per character: a count beyond what the text carries is a
    // damaged or forged prefix. Extra characters are ignored, as JUCE does.
    if (bytes > maxBytes || bytes * 8 > characters * 6)
    {
        result.damaged = true;
        return result;
    }

    // JUCE's decoder skips spaces and line ends itself.
    if (bytes > 0 && ! result.bytes.fromBase64Encoding (text))
        return { {}, true };
    return result;
}
} // namespace cindral::reading
