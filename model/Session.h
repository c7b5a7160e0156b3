#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
class AudioEngine;
class Bus;
class InsertChain;
}

/** The session document: the whole mix as one "CindralSession" tree, and its
    XML file. Stored files and the sibling application read this format, so
    its names and encodings never change. Message thread. */
namespace cindral::session
{
inline constexpr int formatVersion = 3;

/** The whole mix: session settings, the main bus, aux buses in use, all 128
    channels with their plug-ins, the scenes and the user keys. */
juce::ValueTree capture (AudioEngine& engine);

/** One "Channel" element; without inserts it carries no "fxOff" either. */
juce::ValueTree captureChannel (AudioEngine& engine, int index, bool withInserts);

/** Writes the tree as XML through a temporary file beside the target; false
    for an invalid tree or a write that did not complete (the old file stays). */
bool saveToFile (const juce::ValueTree& tree, const juce::File& file);

/** The parsed document, of whatever root type; invalid when the file cannot
    be read or parsed. */
juce::ValueTree loadFromFile (const juce::File& file);

/** Fills a "Main" or "Bus" element with a bus's settings and its chain. */
void captureBus (Bus& bus, juce::ValueTree& element);

/** Adds "fxOff" and one "Insert" per slot of a chain to an element. */
void captureInserts (InsertChain& chain, juce::ValueTree& element);
} // namespace cindral::session
