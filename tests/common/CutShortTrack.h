#pragma once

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
} // namespace testing_support
