#pragma once

#include <juce_core/juce_core.h>

// What the reader and the writer of chain preset files share: the file's
// tags and extension, and the kind of chain a preset says it came from.
namespace cindral::chainpresets::format
{
inline const juce::String rootTag { "HALVOCHAIN" };
inline const juce::String pluginTag { "PLUGIN" };
inline const juce::String stateTag { "STATE" };
inline const juce::String extension { ".halvochain" };

/** "master", "bus" or "channel" for a chain id. */
juce::String chainKind (int chainId);
} // namespace cindral::chainpresets::format
