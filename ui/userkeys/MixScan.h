#pragma once

#include "ui/userkeys/Targets.h"

#include <juce_graphics/juce_graphics.h>

namespace cindral
{
class AudioEngine;
}

/** The mix as the user key editor lists it: channels that stand on their
    own, mixes in use and Main L/R, each with its plug-ins in slot order. */
namespace cindral::userkeys
{
struct PluginGroup
{
    int id = 0;                  ///< the chain id
    juce::String chainName;
    juce::Colour barColour;
    std::vector<PluginRef> items;
};

/** Every chain holding at least one slot; the slots are read one at a time
    under the chain's lock. */
std::vector<PluginGroup> pluginGroups (AudioEngine& engine);

/** The channels in use, without the right halves of stereo pairs. */
std::vector<int> standaloneChannels (const AudioEngine& engine);

/** Mixes in use, scenes and plug-ins, for the target list box. */
TargetSources targetSources (AudioEngine& engine);
} // namespace cindral::userkeys
