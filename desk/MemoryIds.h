#pragma once

#include <juce_core/juce_core.h>

/** Types and properties of the record kept beside a desk's original routing
    in the user settings: a stored format. */
namespace cindral::deskmemory::ids
{
inline const juce::Identifier originalOf { "OriginalOf" };
inline const juce::Identifier set { "Set" };
inline const juce::Identifier sent { "Sent" };
inline const juce::Identifier other { "Other" };

inline const juce::Identifier ip { "ip" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier path { "path" };
inline const juce::Identifier type { "type" };
inline const juce::Identifier value { "value" };
} // namespace cindral::deskmemory::ids
