#pragma once

#include "recording/Recording.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace cindral
{

namespace shell
{
    /** What the launch found of a take the last run was recording when it ended. */
    struct InterruptedTake
    {
        juce::File folder;            ///< the take; {} when no take was cut short
        /** Counted as the take is kept: the two halves of a stereo track
            are one file (the one they are joined into). */
        int filesLookedAt = 0;
        int filesRepaired = 0;
        double longestSeconds = 0.0;
        bool multitrack = true;       ///< the mode to record the next take in
        juce::String summary;         ///< for the user; empty when no file was looked at
        /** What the take recorded, from its tracks index, for the take that
            goes on after it; empty without an index. */
        std::vector<Recording::Source> recorded;
    };

    /** At launch: hands every take whose finishing was never confirmed to the
        recording's finishing work again, and when the last run was cut short
        while recording ("recording.active" left behind), makes its WAV files
        readable (the recording library's repair), has it finished and lists
        it as pending. "recording.active" is removed first, so a crash during
        the repair does not repeat it. Message thread. */
    InterruptedTake finishInterruptedRecordings (juce::PropertiesFile& settings, Recording& recording);

    /** Adds a take folder to "recording.pending" once, dropping blank lines. */
    void addPendingRecording (juce::PropertiesFile& settings, const juce::File& folder);

    /** "The recording in "<name>" was cut short and has been repaired: 2 of 3
        files, 12 min 05 s." */
    juce::String repairSummary (const juce::String& folderName, int repaired, int lookedAt, double longestSeconds);
} // namespace shell
} // namespace cindral
