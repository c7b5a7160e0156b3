/*
 * Turns plain figures into what a status display shows: elapsed time, latency, a routing summary,
 * a device tooltip, and whether a fault count rose. Nothing is kept between calls; the caller
 * holds the last fault count.
 */
#include "ui/main/StatusLine.h"

#include "engine/RoutingCodes.h"

namespace cindral::status
{
juce::String uptimeText (juce::uint32 elapsedMs)
{
    const auto seconds = elapsedMs / 1000u;
    auto two = [] (juce::uint32 n) { return juce::String (n).paddedLeft ('0', 2); };
    // 3,725,000 ms gives 01:02:05. Hours are not wrapped at 24 and may grow past two digits.
    return two (seconds / 3600u) + ":" + two ((seconds / 60u) % 60u) + ":" + two (seconds % 60u);
}

double latencyMs (int deviceInput, int deviceOutput, int compensation, bool compensationOn, double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 0.0;
    // 128 in, 128 out and 224 of compensation make 480 samples, or 10 ms at 48 kHz.
    const double samples = (double) deviceInput + (double) deviceOutput + (compensationOn ? (double) compensation : 0.0);
    return samples * 1000.0 / sampleRate;
}

Routing routingOf (const std::vector<ChannelRouting>& channels, int mainInput)
{
    int shown = 0, oneToOne = 0, mixed = 0;
    for (const auto& c : channels)
    {
        // The right half of a pair is left out, so a pair is judged once, by its left channel.
        if (c.pairedRight)
            continue;
        ++shown;
        if (! c.toMain && c.directOutPre && (c.directOut == c.index || c.directOut < 0))
            ++oneToOne;
        if (c.toMain && c.directOut < 0)
            ++mixed;
    }
    // Without the test for shown, an empty list would match as 0 of 0.
    if (shown > 0 && oneToOne == shown)
        return { juce::String::fromUTF8 ("1 to 1 \xc2\xb7 desk mixes"), true };
    if (shown > 0 && mixed == shown && mainInput == storedNumber (BusInput::sends))
        return { "Mixed in Pondera", false };
    return { "Custom", false };
}

bool faultsRose (int count, int& last) noexcept
{
    const bool rose = count > last;
    // Stored on a fall too: after 5 then 2, a count of 3 is a rise again.
    last = count;
    return rose;
}

juce::String tooltip (const juce::String& deviceName, double sampleRate, int blockSize,
                      bool compensationOn, int compensationSamples)
{
    auto text = deviceName + "  " + juce::String (sampleRate / 1000.0, 1) + " kHz, " + juce::String (blockSize) + " samples";
    const double compensation = sampleRate > 0.0 ? compensationSamples * 1000.0 / sampleRate : 0.0;
    if (compensationOn && compensation >= 10.0)
        text << "\nA plugin is adding " << juce::String (compensation, 1)
             << " ms and every channel is waiting for it. Look for the amber latency badge, "
                "or switch off Setup > Engine > Line up channels.";
    return text;
}
} // namespace cindral::status
