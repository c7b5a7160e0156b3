#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Where per-user application data lives: JUCE's user application data
    folder (~/.config unless XDG_CONFIG_HOME says otherwise). Settings and
    the maker-wide support folder are made inside it. */
juce::File applicationSupportFolder();

/** Where files shared with the maker's other applications live; on Linux
    the same folder as applicationSupportFolder(). */
juce::File libraryFolder();
} // namespace platform
