// Stored plug-in states: what JUCE's encoder writes comes back byte for
// byte; a length prefix the text cannot carry is damage, found before any
// allocation ("-1." ended the application, "2147483647." cost 4.5 GB).

#include "reading/StateText.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace cindral::reading;

TEST (ReadStoredState, EveryBlockJuceEncodesDecodesToTheSameBytes)
{
    juce::Random random (7);
    for (const int size : { 0, 1, 2, 3, 4, 5, 6, 7, 255, 256, 4097, 100000 })
    {
        juce::MemoryBlock block ((size_t) size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        const auto decoded = decodeState (block.toBase64Encoding());
        EXPECT_FALSE (decoded.damaged) << size;
        EXPECT_EQ (decoded.bytes, block) << size;
    }

    juce::MemoryBlock block ("settings", 8);
    const auto text = block.toBase64Encoding();
    EXPECT_EQ (decodeState ("\n  " + text.substring (0, 5) + "\n  " + text.substring (5) + "\n").bytes, block)
        << "line breaks and indents are skipped";
}

TEST (ReadStoredState, ALengthTheTextCannotCarryIsDamageFoundBeforeAllocating)
{
    struct Case { const char* text; bool damaged; };
    const Case cases[] {
        { "-1.", true },
        { "2147483647.", true },
        { "2147483647.AAAA", true },
        { "4294967296.AAAA", true },
        { "99999999999999999999999.AAAA", true },
        { "4.AAAA", true },             // 4 characters carry 3 bytes
        { "+3.AAAA", true },
        { "3.AA!A", true },             // not in the encoding's alphabet
        { "", false },                  // absent
        { "no count at all", false },   // no length prefix: empty, as the format says
        { "0.", false },
        { "3.AAAA", false },
    };

    for (const auto& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto decoded = decodeState (c.text);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (500)) << c.text;
        EXPECT_EQ (decoded.damaged, c.damaged) << c.text;
        if (c.damaged)
        {
            EXPECT_TRUE (decoded.bytes.isEmpty()) << c.text;
        }
    }

    juce::MemoryBlock big (2000);
    EXPECT_FALSE (decodeState (big.toBase64Encoding(), 2000).damaged);
    EXPECT_TRUE (decodeState (big.toBase64Encoding(), 1999).damaged) << "the cap holds even for a well-formed state";
}
