/*
 * Turns a PIN into hash text and checks typed PINs against it. Both the hash and the new-PIN check
 * trim their input, so surrounding spaces never count.
 */
#include "ui/main/VolunteerLock.h"

namespace cindral
{
juce::String pinHash (const juce::String& pin)
{
    const auto salted = "voduz-iviz:" + pin.trim();
    juce::uint64 h = 0;
    // Unsigned overflow wraps modulo 2^64, so a PIN of any length gives a repeatable value.
    for (auto p = salted.getCharPointer(); ! p.isEmpty();)
        h = h * 101u + (juce::uint64) p.getAndAdvance();

    static const char digits[] = "0123456789abcdef";
    char text[17] = {};
    int at = 16;
    // Digits are written from the end backwards, lowest four bits first: 0x1a3 gives 3, a, 1 and
    // reads "1a3". Testing after the step lets a zero hash still yield "0".
    do
    {
        text[--at] = digits[h & 15u];
        h >>= 4;
    } while (h != 0);
    return juce::String (text + at);
}

namespace volunteer
{
    juce::String acceptedNewPin (const juce::String& pin, const juce::String& again)
    {
        const auto first = pin.trim();
        if (first.length() < 4 || ! first.containsOnly ("0123456789") || first != again.trim())
            return {};
        return first;
    }

    bool pinMatches (const juce::String& typed, const juce::String& storedHash)
    {
        const auto a = pinHash (typed).toStdString();
        const auto b = storedHash.toStdString();
        if (b.empty())
            return false;
        // Length of a is public knowledge (at most 16 hex digits); walk b fully.
        unsigned difference = (unsigned) (a.size() ^ b.size());
        for (size_t i = 0; i < b.size(); ++i)
            difference |= (unsigned) (unsigned char) b[i] ^ (unsigned) (unsigned char) (i < a.size() ? a[i] : 0);
        return difference == 0;
    }
}
} // namespace cindral
