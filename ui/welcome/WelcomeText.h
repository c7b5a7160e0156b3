#pragma once

#include <juce_graphics/juce_graphics.h>

/** The words and numbers of the start page, kept apart from painting so that
    each rule can be checked as a table. */
namespace cindral::welcome
{
/** A session time as a short phrase: "Today at 9:05 AM", "Yesterday", a
    weekday within the week, "5 Mar" in the same year, else "Mar 2024";
    empty for the time 0. Days are local calendar days. */
juce::String whenText (juce::Time when, juce::Time now);

/** The word for the local hour: 5-11 "MORNING", 12-16 "AFTERNOON", 17-21
    "EVENING", else "NIGHT". */
juce::String timeOfDayWord (int hour);

/** The header's date line: weekday, time-of-day word, " · ", day and month,
    all in capitals and with no leading zero on the day. */
juce::String dateLine (juce::Time now);

/** How a round-trip latency grades: colour level 0 (below 4 ms), 1 (below
    8 ms) or 2, and the verdict. */
struct LatencyGrade
{
    int level = 0;
    juce::String verdict;
};
LatencyGrade gradeLatency (double latencyMs);

/** How many channels had sound less than 1.5 s before `nowMs` (entries above
    0 only: 0 means never). */
int channelsWithSound (const juce::Array<double>& lastSound, double nowMs);

/** The number a tile's waveform is drawn from: the name's characters folded
    as s = 31 s + c in wrapping 32-bit arithmetic, then s % 97 (negative for a
    negative s), 0 for an empty name. */
int nameHash (const juce::String& fileName);

/** The meter curve's position (0-1) of a linear level; 0 at or below 0.00001. */
float levelPosition (float level);

/** The last-session detail line: scene, channels, scenes and when. */
juce::String sessionDetail (const juce::String& scene, int channels, int scenes,
                            juce::int64 modifiedMs, juce::Time now);
} // namespace cindral::welcome
