#pragma once

#include "recording/WavFile.h"

#include <juce_core/juce_core.h>

/** The track files of a take, in every folder under it. */
inline juce::Array<juce::File> wavsIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.wav");
}

/** Every track file of the take is a WAV whose header matches what is in it. */
inline bool takeIsValid (const juce::File& take, juce::String& why)
{
    const auto files = wavsIn (take);
    if (files.size() < 2)
    {
        why = "only " + juce::String (files.size()) + " track files";
        return false;
    }
    for (const auto& file : files)
    {
        const auto parsed = halvo::parseWav (file.getFullPathName().toStdString());
        if (! parsed.ok || parsed.dataBytes == 0 || parsed.dataOffset + parsed.dataBytes > parsed.fileSize)
        {
            why = file.getFileName() + ": " + juce::String (parsed.error) + " data " + juce::String ((juce::int64) parsed.dataBytes)
                + " of " + juce::String ((juce::int64) parsed.fileSize);
            return false;
        }
    }
    return true;
}

/** Audio has reached every track file of the take: each has grown past its
    header. (The header's sizes follow only every two seconds.) A take that
    has just started may have none yet: the device's first block comes later
    on a busy machine, and a server stopped or killed before it leaves the
    take with nothing to keep. */
inline bool takeHoldsAudio (const juce::File& take)
{
    const auto files = wavsIn (take);
    for (const auto& file : files)
    {
        const auto parsed = halvo::parseWav (file.getFullPathName().toStdString());
        if (! parsed.ok || parsed.fileSize <= parsed.dataOffset)
            return false;
    }
    return ! files.isEmpty();
}
