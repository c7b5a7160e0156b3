#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The known-plug-in list in the order its plug-ins were found.

    The framework's list puts every plug-in it is given in front of those it
    holds: a scan of A to Z leaves it Z to A, and rebuilding it from its
    stored form turns the order round again, so it would change at every
    start. These two keep one order: first found, first. */
namespace cindral::pluginlist
{
/** The list's plug-ins, first found first. */
juce::Array<juce::PluginDescription> inOrderFound (const juce::KnownPluginList& list);

/** Rebuilds `list` from its stored form (the list's own `createXml`) so that
    it holds the plug-ins in the order they had when it was stored. */
void restore (juce::KnownPluginList& list, const juce::XmlElement& stored);
} // namespace cindral::pluginlist
