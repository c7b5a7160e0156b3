#pragma once

#include "recording/TrackNames.h"
#include "recording/WavFile.h"

#include <juce_core/juce_core.h>

namespace testing_support
{
/** A track the recorder opened and wrote `frames` mono 24-bit frames into,
    its header still saying it holds nothing (a take cut short). False when
    the file could not be written. */
inline bool writeCutShortTrack (const juce::File& file, int frames)
{
    halvo::WavInfo info;
    info.sampleRate = 48000;
    const auto header = halvo::buildWavHeader (info);
    juce::MemoryBlock bytes (header.data(), header.size());
    juce::MemoryBlock audio ((size_t) frames * 3, true);
    bytes.append (audio.getData(), audio.getSize());
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** A take cut short while recording `sources`: each track's file as the
    recorder names it, `frames` long, and the take's tracks index. False
    when a file could not be written. */
inline bool writeCutShortTake (const juce::File& folder, const std::vector<halvo::TakeSource>& sources, int frames)
{
    if (! folder.getChildFile (".parts").createDirectory())
        return false;
    const auto plan = halvo::planTake (folder.getFullPathName().toStdString(), sources, 128);
    for (const auto& name : plan.fileNames)
        if (! writeCutShortTrack (folder.getChildFile (juce::String (name)), frames))
            return false;
    halvo::TrackMap index;
    index.headers.push_back (halvo::trackMapHeader());
    index.lines = plan.lines;
    return halvo::writeTrackMapFile (folder.getChildFile (juce::String (halvo::trackMapFileName())).getFullPathName().toStdString(), index);
}
} // namespace testing_support
