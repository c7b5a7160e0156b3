/*
 * Turns times, latencies, levels and session figures into the short texts and numbers that the
 * start page shows. The current time is passed in, never read here, so equal inputs give equal
 * results. The functions keep no state.
 */
#include "ui/welcome/WelcomeText.h"

#include "ui/Theme.h"

#include <cmath>
#include <cstdint>

namespace cindral::welcome
{
namespace
{
    bool sameDay (juce::Time a, juce::Time b)
    {
        return a.getYear() == b.getYear() && a.getDayOfYear() == b.getDayOfYear();
    }

    juce::String separator()
    {
        return juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    }

    // Removes a single zero: "09:05 AM" becomes "9:05 AM", while "10:05 AM" stays.
    juce::String withoutLeadingZero (juce::String s)
    {
        return s.startsWithChar ('0') ? s.substring (1) : s;
    }
} // namespace

// The tests run from the nearest date to the farthest, and the first match wins. Time 0 means
// unknown and gives an empty text.
juce::String whenText (juce::Time when, juce::Time now)
{
    if (when.toMilliseconds() == 0)
        return {};

    if (sameDay (when, now))
        return "Today at " + withoutLeadingZero (when.formatted ("%I:%M %p"));

    // Compares calendar days, not hours: at 00:30, a file from 23:00 the evening before is already
    // "Yesterday".
    if (sameDay (when, now - juce::RelativeTime::milliseconds (86400000)))
        return "Yesterday";

    // Exactly 7 days no longer counts and falls through to the date.
    if (now.toMilliseconds() - when.toMilliseconds() < (juce::int64) 7 * 86400000)
        return when.formatted ("%A");

    if (when.getYear() == now.getYear())
        return withoutLeadingZero (when.formatted ("%d %b"));

    return when.formatted ("%b %Y");
}

juce::String timeOfDayWord (int hour)
{
    if (hour >= 5 && hour <= 11)
        return "MORNING";
    if (hour >= 12 && hour <= 16)
        return "AFTERNOON";
    if (hour >= 17 && hour <= 21)
        return "EVENING";
    // Covers 22 to 4, across midnight.
    return "NIGHT";
}

juce::String dateLine (juce::Time now)
{
    return now.formatted ("%A").toUpperCase() + " " + timeOfDayWord (now.getHours()) + separator()
           + withoutLeadingZero (now.formatted ("%d %B")).toUpperCase();
}

LatencyGrade gradeLatency (double latencyMs)
{
    // A limit belongs to the slower grade: 4.0 is level 1 and 8.0 is level 2.
    const int level = latencyMs < 4.0 ? 0 : latencyMs < 8.0 ? 1 : 2;
    // Must come before the next test, which would call 0 "great for live".
    if (latencyMs <= 0.0)
        return { level, "no audio device" };
    if (latencyMs < 4.0)
        return { level, "great for live" };
    if (latencyMs < 8.0)
        return { level, "fine for speech" };
    return { level, "too slow for in-ears" };
}

int channelsWithSound (const juce::Array<double>& lastSound, double nowMs)
{
    int n = 0;
    // Entries are times in milliseconds, and 0 stands for never heard.
    for (auto t : lastSound)
        if (t > 0.0 && nowMs - t < 1500.0)
            ++n;
    return n;
}

int nameHash (const juce::String& fileName)
{
    std::uint32_t s = 0; // unsigned so that the wrap is defined; read back as signed
    for (auto p = fileName.getCharPointer(); ! p.isEmpty(); ++p)
        s = 31u * s + (std::uint32_t) *p;
    // "ab" gives 31 * 97 + 98 = 3105, and 3105 % 97 = 1. The remainder keeps the sign, so results
    // run from -96 to 96.
    return (int) (std::int32_t) s % 97;
}

float levelPosition (float level)
{
    // Written as a negated comparison so that NaN also ends here, along with 0 and negative levels
    // that have no logarithm. The limit is -100 dB.
    if (! (level > 0.00001f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (float) theme::meterPos (20.0 * std::log10 ((double) level)));
}

juce::String sessionDetail (const juce::String& scene, int channels, int scenes,
                            juce::int64 modifiedMs, juce::Time now)
{
    juce::StringArray parts;
    if (scene.isNotEmpty())
        parts.add ("Scene: " + scene);
    // The channel count is always shown; the other parts drop out when empty or 0, as in "24
    // channels · 1 scene".
    parts.add (juce::String (channels) + (channels == 1 ? " channel" : " channels"));
    if (scenes > 0)
        parts.add (juce::String (scenes) + (scenes == 1 ? " scene" : " scenes"));
    auto text = parts.joinIntoString (separator());
    if (modifiedMs != 0)
        text << separator() << whenText (juce::Time (modifiedMs), now);
    return text;
}
} // namespace cindral::welcome
