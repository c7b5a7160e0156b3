#pragma once

#include <juce_core/juce_core.h>

/** Types and properties of the "WingRouting" tree. The desk panel stores a
    copy of it in the settings as a desk's original routing, so these names
    are a stored format. */
namespace cindral::wing::ids
{
inline const juce::Identifier wingRouting { "WingRouting" };
inline const juce::Identifier ch { "Ch" };
inline const juce::Identifier main { "Main" };
inline const juce::Identifier alt { "Alt" };
inline const juce::Identifier usb { "Usb" };

inline const juce::Identifier altsw { "altsw" };
inline const juce::Identifier io { "io" };
inline const juce::Identifier n { "n" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier srcauto { "srcauto" };
inline const juce::Identifier altsrc { "altsrc" };
inline const juce::Identifier stereo { "stereo" };
inline const juce::Identifier sourceStereo { "sourceStereo" };
inline const juce::Identifier grp { "grp" };
inline const juce::Identifier in { "in" };
inline const juce::Identifier inMode { "inMode" };
} // namespace cindral::wing::ids
