/*
 * Draws the remote's PIN from the system's random source, strips typed text to digits and compares
 * a sent PIN with the expected one. A failed draw gives an empty string, which the comparison
 * refuses.
 */
#include "remote/RemotePin.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>
#if __has_include(<sys/random.h>)
 #include <sys/random.h>
#endif

namespace cindral
{
namespace
{
    bool systemRandom (std::uint32_t& value) noexcept
    {
        return getentropy (&value, sizeof (value)) == 0;
    }
}

juce::String drawRemotePin()
{
    // The limit comes to 477218 * 9000 = 4294962000, so just the top 5296 of the 2^32 values are
    // drawn again.
    constexpr std::uint32_t span = 9000;
    // Values at or above the largest multiple of the span are drawn again, so
    // that every PIN is equally likely.
    constexpr std::uint32_t limit = (std::uint32_t) ((0x100000000ull / span) * span);

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        std::uint32_t value = 0;
        if (! systemRandom (value))
            return {};
        if (value < limit)
            return juce::String (1000 + (int) (value % span));
    }
    return {};
}

juce::String pinDigitsOnly (const juce::String& text)
{
    return text.retainCharacters ("0123456789");
}

bool remotePinMatches (const juce::String& sent, const juce::String& expected) noexcept
{
    const auto expectedBytes = expected.getNumBytesAsUTF8();
    if (expectedBytes == 0)
        return false;

    const auto sentBytes = sent.getNumBytesAsUTF8();
    const char* a = sent.toRawUTF8();
    const char* b = expected.toRawUTF8();

    // A wrong length sets a bit that the loop cannot clear: "12345" agrees with "1234" in all four
    // bytes compared, yet fails.
    unsigned difference = sentBytes == expectedBytes ? 0u : 1u;
    for (size_t i = 0; i < expectedBytes; ++i)
        difference |= (unsigned) (unsigned char) (i < sentBytes ? a[i] : 0) ^ (unsigned) (unsigned char) b[i];
    return difference == 0;
}
} // namespace cindral
