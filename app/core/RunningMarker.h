#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** "running.marker" in the data folder exists exactly while an ordinary
    instance runs: finding it at start means the last run did not end
    cleanly, and the application starts in safe mode. */
struct RunningMarker
{
    juce::File file;

    /** The file was there when start-up looked: the safe-mode flag. The main
        window clears it when the user releases safe mode. */
    bool existedAtStart = false;
};

namespace shell
{
    /** The marker's text: the start time, local, in ISO 8601 with separators
        and milliseconds ("2026-12-15T06:28:21.123+01:00", "Z" at UTC). */
    juce::String markerText (juce::Time startTime);

    /** Notes whether the marker exists, then (re)writes it with the start
        time. A marker that cannot be written only costs the next start its
        safe-mode check. */
    RunningMarker startRunningMarker (const juce::File& dataFolder, juce::Time startTime);

    /** The clean end of a run: the marker goes. */
    void endRunningMarker (const RunningMarker& marker);

    inline constexpr const char* markerFileName = "running.marker";
} // namespace shell
} // namespace cindral
