/*
 * Writes a small file when a run starts and deletes it when the run ends.
 */
#include "app/core/RunningMarker.h"

namespace cindral::shell
{
juce::String markerText (juce::Time startTime)
{
    return startTime.toISO8601 (true);
}

RunningMarker startRunningMarker (const juce::File& dataFolder, juce::Time startTime)
{
    RunningMarker marker;
    marker.file = dataFolder.getChildFile (markerFileName);
    // Looked up before the write below, which would otherwise make it true at the first start too.
    marker.existedAtStart = marker.file.existsAsFile();

    marker.file.getParentDirectory().createDirectory();
    marker.file.replaceWithText (markerText (startTime), false, false, nullptr);
    return marker;
}

void endRunningMarker (const RunningMarker& marker)
{
    // A default marker names no file, so there is nothing to delete.
    if (marker.file != juce::File())
        marker.file.deleteFile();
}
} // namespace cindral::shell
